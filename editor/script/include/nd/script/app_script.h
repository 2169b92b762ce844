// System scripts: the project's start, stop, timer, data-change, hot-key, event and user
// scripts, kept by TAppScriptMgr, stored in AppScript.xml, listed by name in
// ScriptList.txt for the schedule and compiled into AppScript.dat for the runtime.
// No widgets: dialogs, the variable picker and the project tree are reached through
// AppScriptUi and AppScriptTree.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nd/CNdEvent.h"
#include "nd/script/compile_msg.h"
#include "nd/script/expchk.h"
#include "nd/shell/PrjServices.h"
#include "nd/shell/names.h"

namespace nd::script {

enum AppScrKind : int32_t {
    SCR_NULL = 0, SCR_START = 1, SCR_STOP = 2, SCR_TIMER = 3, SCR_VARCHANGE = 4, SCR_HOTKEY = 5,
    SCR_EVENT = 6, SCR_USER = 7, SCR_SCRIPTMAX = 8,
};
enum ScrTrigger : int32_t { strTrue = 1, strFalse = 2, strKeepTrue = 3, strKeepFalse = 4, strChange = 5 };

// "" outside 1..7 and 1..5.
UString GetAppScrKindName(int32_t kind);
UString GetScrTriggerName(int32_t trigger);

class CNdAppScrptItem : public CNdEvent {
public:
    ~CNdAppScrptItem() override;
    void LoadStore(nd::CNdObjAr& ar) override;

    int32_t ScrType = 0;
    UString PropStr;
    int32_t PropTime = 0;
    int32_t PropInt = 0;
};

UString GetAppScriptTitle(const CNdAppScrptItem& item);

// Script texts are kept with CR LF line ends (the checker counts two per line end);
// widgets, imported files and generated code give LF or mixed ends.
UString ToCrLf(UStringView text);
UString ToLf(UStringView text);

// A name the schedule can find again: one that the GBK script list holds unchanged.
bool FitsScriptList(UStringView name);

// The windows the commands open.
class AppScriptUi {
public:
    virtual ~AppScriptUi() = default;
    virtual bool InputText(const UString& prompt, UString& value) = 0;
    virtual bool InputNewText(const UString& prompt, const UString& initial, UString& result) = 0;
    // The picked variable name, "" when nothing was picked.
    virtual UString SelectVarName(int typeFilter, int option, const UString& initial) = 0;
    // The item on OK (a new one when none was given, owned by the caller), none on cancel.
    virtual CNdAppScrptItem* EditHotkeyScriptItem(CNdAppScrptItem* item) = 0;
    virtual CNdAppScrptItem* EditEventScriptItem(CNdAppScrptItem* item) = 0;
    // True on OK with the edited text.
    virtual bool EditScriptText(const UString& title, UString& text) = 0;
};

// The system-script branch of the project tree.
struct AppScriptTreeNode {
    UString Text;
    int32_t Kind = 0;                 // group nodes: the kind; script nodes: the item's kind
    CNdAppScrptItem* Item = nullptr;  // none on group nodes
    int32_t Image = 3;
    std::vector<AppScriptTreeNode> Children;
};
class AppScriptTree {
public:
    virtual ~AppScriptTree() = default;
    // Replaces every child of the branch and expands it.
    virtual void ShowSystemScripts(const std::vector<AppScriptTreeNode>& nodes) = 0;
};

struct AppScriptContext {
    std::string ProjectFolder;  // ends with a separator
    AppScriptUi* Ui = nullptr;
    AppScriptTree* Tree = nullptr;
    const ScriptDictionary* Dict = nullptr;
    TExpChk* Checker = nullptr;     // none: the global checker
    TCompileMgr* Compiler = nullptr;
    // Whether a security group id exists; none: every group does.
    std::function<bool(int32_t)> SecurityGroupExists;
    // The project's name check (shows its own message); none: nd::shell::CheckPrjName.
    std::function<int(UStringView)> CheckPrjName;
};

class TAppScriptMgr : public nd::shell::IPrjManager, public nd::shell::IScriptNames {
public:
    explicit TAppScriptMgr(AppScriptContext ctx = {});
    ~TAppScriptMgr() override;
    TAppScriptMgr(const TAppScriptMgr&) = delete;
    TAppScriptMgr& operator=(const TAppScriptMgr&) = delete;

    AppScriptContext& Context() { return ctx_; }

    // The project's open and close steps.
    bool Load() override { return LoadFromProject(); }
    bool Save() override { return SaveToProject(); }
    void Clear() override { ClearAll(); }
    bool AppScriptExists(UStringView name) const override;

    bool LoadFromProject();
    bool SaveToProject();
    bool LoadXml(const UString& path);
    bool LoadLegacyXml(const UString& path);
    bool SaveXml(const UString& path);
    bool WriteScriptList(const std::string& path) const;
    void ClearAll();

    void NewScript(int32_t kind);
    void EditScriptProps(CNdAppScrptItem* item);
    void EditScriptCode(CNdAppScrptItem* item);
    void DeleteScript(CNdAppScrptItem* item);
    int IndexOfScript(int32_t kind, int32_t interval, UStringView name, int32_t trigger) const;
    // The hot-key script with that code, -1 when none.
    int IndexOfHotKey(uint16_t code) const;
    int RenameVar(const UString& oldName, const UString& newName);
    void JumpToScript(int32_t index, int32_t kind);
    void RefreshTree();

    // The compile step; writes AppScript.dat into the output folder (none: the
    // compiler's OutputDir).
    bool Compile(const std::string& outputFolder = {});
    bool WriteCompiled(const std::string& path) const;
    std::vector<uint8_t> CompiledBytes() const;

    CNdAppScrptItem& StartItem() { return start_; }
    CNdAppScrptItem& StopItem() { return stop_; }
    // The list of a kind (3..7), none for other kinds.
    std::vector<std::unique_ptr<CNdAppScrptItem>>* List(int32_t kind);
    const std::vector<std::unique_ptr<CNdAppScrptItem>>* List(int32_t kind) const;
    // The item at an index of a kind (1 and 2 ignore the index), none when absent.
    CNdAppScrptItem* ItemAt(int32_t kind, int32_t index);

private:
    TExpChk& Checker() const;
    int CheckName(UStringView name) const;
    bool UserNameUsable(const UString& name) const;
    bool ReadTimerInterval(const UString& answer, int32_t& interval) const;
    void Append(std::unique_ptr<CNdAppScrptItem> item);
    void CheckScript(CNdAppScrptItem& item, int32_t kind, int32_t index, const UString& owner, bool& ok);

    AppScriptContext ctx_;
    CNdAppScrptItem start_;
    CNdAppScrptItem stop_;
    std::vector<std::unique_ptr<CNdAppScrptItem>> timers_, varChanges_, hotkeys_, users_, events_;
};

// The user script whose name equals the text exactly, none when absent.
CNdAppScrptItem* FindAppScriptByName(TAppScriptMgr& mgr, UStringView name);

}  // namespace nd::script
