// The variable group tree and the alarm group tree: hierarchical codes, new, rename
// and delete with the follow-ups in the items, group filters, the group files
// VarGroup.Dat and AlmGroup.Dat and the compiled AlmGroup.dat.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nd/DataServices.h"
#include "nd/ustring.h"

namespace nd {

class TDictMgr;

inline constexpr int kMaxGroupDepth = 8;
// Codes take two hex digits per level: a 256th sibling ("…100") would begin with the
// code of the first ("…10").
inline constexpr size_t kMaxGroupSiblings = 255;

// True when the prefix is empty or the code begins with it.
bool StartsWithGroupCode(UStringView prefix, UStringView code);
// An item of the given group belongs to the filter (a group name, "*" or empty).
bool InGroupFilter(const IGroupCodes& groups, const UString& filter, const UString& itemGroup);

// A node of a group tree: the branch node (level 0) or a group.
struct GroupNode {
    UString text;
    int image = 0;
    int data = 0;
    bool expanded = false;
    GroupNode* parent = nullptr;
    std::vector<std::unique_ptr<GroupNode>> children;
    int Level() const;
};

class TGroupMgrBase : public IGroupCodes {
public:
    struct Config {
        const char* fileName;   // the project's group file
        int branchImage;
        int branchData;         // the project-tree kind code of the branch
        int groupImage;
        bool builtinSysGroup;   // "系统变量组" is always the first group
    };
    TGroupMgrBase(const Config& cfg, std::string projectFolder, IPrjNames* names);
    ~TGroupMgrBase() override;

    // Project open: a missing group file is reported and answers false.
    bool Load();
    // Reads a group file; a bad line is skipped with a warning. True when every line was taken.
    bool LoadFromFile(const std::string& path);
    bool LoadFromText(UStringView text, const UString& source);
    bool AddLoadedGroup(int depth, const UString& name);
    void BeginLoad();
    void ResetLoadState();
    // Loading goes on below an existing group, as if it had just been loaded; false when
    // no group bears the name.
    bool MoveLoadPosition(const UString& name);
    // Writes the group file; a failure is reported and answers false.
    bool Save();
    bool SaveToFile(const std::string& path) const;
    // The file content: BOM, then every display entry ended by CR LF.
    std::vector<uint8_t> FileBytes() const;
    void Clear();
    void Close() { Clear(); }
    void Rebuild();

    int IndexOf(const UString& name) const override;
    UString GetCode(const UString& name) const override;

    bool NewGroup(GroupNode* parent, const UString& name);
    bool RenameGroup(GroupNode* node, const UString& newName);
    bool DeleteGroup(GroupNode* node);

    GroupNode* Branch() { return &branch_; }
    GroupNode* FindNode(const UString& name);
    const std::vector<UString>& Codes() const { return codes_; }
    const std::vector<UString>& Names() const { return names_; }
    const std::vector<int>& Depths() const { return depths_; }
    const std::vector<UString>& DisplayList() const { return display_; }

protected:
    virtual void ReplaceInItems(const UString& oldName, const UString& newName) = 0;
    virtual void AfterNew() {}
    virtual void AfterRename() {}

private:
    enum class AddResult { Added, Empty, Duplicate, TooDeep, TooManySiblings };
    AddResult AddLoaded(int depth, const UString& name);
    void BuildCodes(const GroupNode& node, const UString& parentCode);
    bool NameInUse(const UString& name, const GroupNode* except) const;
    bool CheckNewName(const UString& name, const GroupNode* except, UString& trimmed) const;

    Config cfg_;
    std::string folder_;
    IPrjNames* names_i_;
    GroupNode branch_;
    int loadDepth_ = 0;
    GroupNode* loadLast_ = nullptr;
    std::vector<UString> codes_;
    std::vector<UString> names_;
    std::vector<int> depths_;
    std::vector<UString> display_;
};

class TVarGroupMgr : public TGroupMgrBase {
public:
    TVarGroupMgr(std::string projectFolder, IPrjNames* names, TDictMgr* dict);
    void SetDict(TDictMgr* dict) { dict_ = dict; }
protected:
    void ReplaceInItems(const UString& oldName, const UString& newName) override;
    void AfterNew() override;
    void AfterRename() override;
private:
    TDictMgr* dict_;
};

class TAlmGroupMgr;

// The alarm group manager of the open project (none while no project is open), for
// FindAlmGroupIndex.
void SetProjectAlmGroupMgr(const TAlmGroupMgr* mgr);
// The index of the trimmed name among the open project's alarm groups: 0 for an empty
// name, -1 when no group bears it (and for any other name while no project is open).
int FindAlmGroupIndex(const UString& name);

class TAlmGroupMgr : public TGroupMgrBase {
public:
    TAlmGroupMgr(std::string projectFolder, IPrjNames* names, IAlarmService* alarms);
    // The alarm definitions, known once their manager has loaded; none for no alarms.
    void SetAlarms(IAlarmService* alarms);
    // The compiled AlmGroup.dat in the runtime folder; a write failure is a compile error.
    bool WriteCompiled(const std::string& runtimeFolder, ICompileMsgs* msgs) const;
protected:
    void ReplaceInItems(const UString& oldName, const UString& newName) override;
    void AfterRename() override;
private:
    IAlarmService* alarms_;
};

}  // namespace nd
