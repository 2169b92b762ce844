// The variable dictionary of the open project: the variable list with its system
// variables, lookups by name, changes with their follow-ups in the alarms and the IO
// variables, the project file VarDB.xml and the compiled VarDB.dat.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nd/CNdObjAr.h"
#include "nd/DataServices.h"
#include "nd/DictScript.h"
#include "nd/DictVar.h"

namespace nd {

inline constexpr int kDefaultMaxSysVar = 17;
inline constexpr int kMaxMaxSysVar = 1024;
// The compile step and the runtime give the first 17 variables no texts.
inline constexpr int kFixedSysVarCount = 17;
inline constexpr int kCompileCatDict = 2;

// Sys/MaxSysVar: a whole number from 0 to kMaxMaxSysVar; an empty text gives the
// default 17, any other text a warning and 17.
int ValidateMaxSysVar(const UString& text);

// The archive wrapper of one variable; owns nothing.
class TDictItem : public CNdLoadStoreAble {
public:
    explicit TDictItem(DictVar* v) : var_(v) {}
    // Loading raises ArchiveError for an empty Type text.
    void LoadStore(CNdObjAr& ar) override;
private:
    DictVar* var_;
};

// The neighbours of the dictionary; any may be none.
struct DictContext {
    std::string projectFolder;          // UTF-8 path of the project folder
    IDataSettings* settings = nullptr;
    IPrjNames* names = nullptr;
    IAlarmService* alarms = nullptr;
    IIOLinks* io = nullptr;
    IDictView* view = nullptr;
    IVarEditor* editor = nullptr;
    IGroupCodes* groups = nullptr;
    ILanguageTable* lang = nullptr;
    ICompileMsgs* msgs = nullptr;
};

class TDictMgr {
public:
    explicit TDictMgr(DictContext ctx);
    ~TDictMgr();
    TDictMgr(const TDictMgr&) = delete;
    TDictMgr& operator=(const TDictMgr&) = delete;

    // Project life cycle. Load reports a bad VarDB.xml and answers false; the editor
    // goes on running and the project is not opened.
    bool Load();
    bool Save();
    void Close();
    bool LoadFromFile(const std::string& path);   // appends
    // A VarDB.xml that declares more variables is damaged, not a dictionary.
    inline static int MaxVarsInFile = 2'000'000;
    bool SaveToFile(const std::string& path);
    void Clear();

    // Lookup.
    int GetCount() const { return int(vars_.size()); }
    DictVar* GetItem(int index) const;
    DictVar* FindItem(const UString& name);
    int IndexOfName(const UString& name) const;
    int MaxSysVar() const { return maxSysVar_; }
    bool IsSystemVar(const DictVar* v) const;
    bool RefuseSystemVar(const UString& name) const;
    bool HasIOLink(const DictVar& v) const;
    bool HasAlarm(const DictVar& v) const;

    // Changes.
    bool AddNew(const UString& groupName);
    bool EditItem(const UString& name);
    DictVar* CopyNew(const DictVar& v);
    int Append(std::unique_ptr<DictVar> v);
    // False (with a warning) for a name longer than 31 units; renaming to the own name
    // changes nothing.
    bool RenameItem(DictVar& v, const UString& newName);
    void DeleteByName(const UString& name);
    void DeleteItem(int index);
    // Every checked variable after the system ones, with DeleteItem's follow-ups, in one pass.
    void DeleteChecked();
    void ReplaceGroup(const UString& oldName, const UString& newName);
    void SetModified(bool on);
    bool IsModified() const { return modified_; }
    void SetBatchMode(bool on);
    bool GetBatchMode() const { return batchMode_; }
    void SetBulkMode(bool on) { bulkMode_ = on; }
    bool GetBulkMode() const { return bulkMode_; }
    const UString& DefaultGroup() const { return defaultGroup_; }

    // Properties of variables in expressions.
    const TVarPropInfo* FindVarProperty(const UString& varName, UStringView key);
    // (key, id) of every property the variable offers, appended in list order.
    int ListVarProperties(const UString& varName, std::vector<std::pair<UString, int>>& out);

    // Compilation: the first step settles groups and texts, the last one saves
    // VarDB.xml and writes VarDB.dat into the runtime folder. False when a file could
    // not be written (reported as a compile error).
    bool CompileBegin();
    bool CompileEnd(const std::string& runtimeFolder);
    bool WriteCompiled(const std::string& path);

    const std::vector<std::unique_ptr<DictVar>>& Items() const { return vars_; }
    // The dictionary as the script checker's dictionary.
    script::ScriptDictionary& AsScriptDictionary() { return scriptView_; }
    void SetGroups(IGroupCodes* groups) { ctx_.groups = groups; }
    // The compiler's message list and the language table, for the compile steps only.
    void SetCompileMsgs(ICompileMsgs* msgs) { ctx_.msgs = msgs; }
    void SetLanguageTable(ILanguageTable* lang) { ctx_.lang = lang; }
    // Neighbours that exist only once the project's other managers are loaded; none puts
    // back the default that does nothing.
    void SetEditor(IVarEditor* editor);
    void SetIOLinks(IIOLinks* io);
    IGroupCodes* Groups() const { return ctx_.groups; }
    // The grid frame comes after the manager; none puts the silent view back.
    void SetView(IDictView* view);
    // The alarm definitions, known once their manager has loaded; none for no alarms.
    void SetAlarms(IAlarmService* alarms);
    void RefreshGrid() { ctx_.view->RefreshGrid(); }
    void InvalidateGrid() { ctx_.view->InvalidateGrid(); }

private:
    void RebuildNameIndex() const;
    void PostMsg(int level, const UString& text, const DictVar* v = nullptr, int index = -1);

    DictContext ctx_;
    UString defaultGroup_;
    bool bulkMode_ = false;
    bool modified_ = false;
    bool batchMode_ = false;
    std::vector<std::unique_ptr<DictVar>> vars_;
    // Position of each name's first variable; emptied by every change, rebuilt on demand.
    mutable std::unordered_map<UString, int> index_;
    int maxSysVar_ = kDefaultMaxSysVar;
    TDictScriptView scriptView_{*this};
};

}  // namespace nd
