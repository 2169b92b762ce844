// The project's recipes: the list Recps.xml, each recipe's table N.CSV in the project
// folder, the compiled table RunTimeData/N.RCP the runtime reads and rewrites, the
// table checks, the compile step, renames and variable replacement.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nd/alarms/RecpCsv.h"
#include "nd/shell/PrjServices.h"

namespace nd {
class TDictMgr;
struct DictVar;
}  // namespace nd

namespace nd::alarms {

class TRecpMgr;

inline constexpr const char16_t* kRecpVarHeader = u"变量名";
inline constexpr const char16_t* kRecpTypeHeader = u"类型";
inline constexpr int kRecpTreeImage = 3;

class TRecpFile {
public:
    TRecpFile(TRecpMgr& mgr, UString name) : Name(std::move(name)), mgr_(&mgr) {}
    // Renames the recipe and its files: the new files are written before the old ones
    // go, and the rename is refused (false) when the name is not a good project and file
    // name, a file of the new name exists, or a file cannot be written.
    bool Rename(const UString& newName);

    UString Name;

private:
    TRecpMgr* mgr_;
};

// The recipe editor as the manager runs it (a window of the editor program).
class IRecpEditor {
public:
    virtual ~IRecpEditor() = default;
    // The recipe when the table was saved or left unchanged; none when the changes were
    // discarded (a new recipe is then deleted by the editor).
    virtual TRecpFile* Execute(TRecpMgr& mgr, TRecpFile* recipe) = 0;
    virtual bool IsOpenOn(const TRecpFile* recipe) const = 0;
    // Saves the open table under the recipe's current name; false when the save was
    // refused (the table stays modified).
    virtual bool SaveAsRenamed() = 0;
};

class TRecpMgr : public shell::IPrjManager {
public:
    // The project folder ends in a separator.
    explicit TRecpMgr(std::string folder = {});
    ~TRecpMgr() override;

    void SetFolder(std::string folder) { folder_ = std::move(folder); }
    const std::string& Folder() const { return folder_; }
    // The dictionary the checks read; none: the open project's.
    void SetDictionary(TDictMgr* dict) { dict_ = dict; }
    TDictMgr* Dictionary() const;
    void SetEditor(IRecpEditor* editor) { editor_ = editor; }
    IRecpEditor* Editor() const { return editor_; }
    // Refills the project tree's recipe branch from the list.
    std::function<void(const TRecpMgr&)> ShowTree;

    // IPrjManager: every change is saved as it is made, so closing writes nothing.
    bool Load() override;
    bool Save() override { return SaveToFile(ListPath()); }
    void Clear() override;
    bool Close(bool) override {
        Clear();
        return true;
    }

    bool LoadFromFile(const std::string& path);
    bool SaveToFile(const std::string& path);

    void New();
    void Edit(TRecpFile* recipe);
    void Delete(TRecpFile* recipe);
    TRecpFile* Find(UStringView name) const;
    // Takes a recipe made by the editor into the list.
    TRecpFile* Append(UString name);
    // Frees a recipe the editor made and discarded; true when it was one of the list.
    bool Discard(TRecpFile* recipe);
    void RefreshTree();
    const std::vector<std::unique_ptr<TRecpFile>>& Items() const { return items_; }

    std::string ListPath() const { return folder_ + "Recps.xml"; }
    std::string CsvPath(UStringView name) const;
    std::string RcpPath(UStringView name) const;

    // The work grid holds the table the manager reads, checks and writes.
    TStrGrid& WorkGrid() { return work_; }
    bool LoadCsv(const TRecpFile& recipe);
    // Writes the work grid as N.RCP, then as N.CSV.
    bool SaveRecp(const TRecpFile& recipe);
    void ResetWorkGrid();
    static bool ReadCsv(const std::string& path, TStrGrid& g);
    static bool WriteCsv(const std::string& path, const TStrGrid& g);

    // The first format problem of a table, "" when there is none.
    static UString CheckFormat(const TStrGrid& g);
    // Checks a value against a variable, corrects it in place; the problem, "" when good.
    static UString CheckValue(UString& value, const DictVar& var);
    // The compiled table of a grid; cell 1 of each row becomes its type's name. Raises
    // shell::ConvertError for a value that is not a number of its type; none for a grid
    // without rows. Types come from the lookup (0 for an unknown variable).
    using TypeLookup = std::function<int(const UString& name)>;
    static std::optional<std::vector<uint8_t>> RcpBytes(TStrGrid& g, const TypeLookup& type);
    bool WriteRcp(TStrGrid& g, const std::string& path);

    // The compile step: checks every table, writes the compiled tables with their
    // corrections; the project's tables stay as the engineer wrote them.
    bool Compile();
    // Replaces a variable name in column 0 of every table; the number of cells replaced.
    // A recipe whose values do not fit the new variable keeps its old compiled table and
    // is reported; the others go on.
    int ReplaceVar(const UString& oldName, const UString& newName);
    // Recipes that ReplaceVar reported, from its last run.
    const std::vector<UString>& ReplaceProblems() const { return replaceProblems_; }

private:
    friend class TRecpFile;
    int TypeOf(const UString& name) const;
    std::string folder_;
    TDictMgr* dict_ = nullptr;
    IRecpEditor* editor_ = nullptr;
    std::vector<std::unique_ptr<TRecpFile>> items_;
    TStrGrid work_;
    std::vector<UString> replaceProblems_;
};

}  // namespace nd::alarms
