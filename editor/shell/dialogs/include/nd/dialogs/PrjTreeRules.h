// The project tree without widgets: its twelve branches, what a node's kind offers in
// its context menu, and what a double click, a rename or a tree action does on it,
// carried out through the managers of the branches.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "nd/ustring.h"

namespace nd::dialogs {

// Branch codes (the image code of a top-level node).
enum PrjBranch : int {
    pbPictures = 0, pbScripts = 4, pbUsers = 5, pbDict = 6, pbDevices = 7, pbAlmGroups = 8,
    pbRecipes = 9, pbVarLogs = 10, pbNlt = 26, pbAlmSend = 28, pbSchedule = 31, pbLanguages = 22,
};

// Image codes of children.
enum PrjImage : int {
    piPicClosed = 1, piPicOpen = 2, piItem = 3, piSerialPort = 11, piOtherPort = 12, piDevice = 13,
    piVarGroup = 14, piAlmGroup = 15, piUser = 16, piSecGroup = 17, piUsersFolder = 18,
    piSecGroupsFolder = 19, piScriptFolder = 20, piOpcPort = 25, piSMS = 29, piMail = 30,
};

struct PrjBranchDef {
    int Code;
    const char16_t* Caption;
};
// The twelve branches in tree order.
const std::vector<PrjBranchDef>& PrjBranches();

// What the rules need to know of a node.
struct PrjNode {
    int Branch = 0;       // code of the top-level node it sits under
    int Image = 0;        // its own image code
    UString Text;
    intptr_t Data = 0;    // the branch manager's reference
    int ParentImage = -1; // image code of its parent, -1 for a top-level node
    bool IsBranch() const { return Image == Branch; }
    bool IsPort() const { return Image == piSerialPort || Image == piOtherPort || Image == piOpcPort; }
};

inline constexpr int kSuperAdminGroupId = 1;
inline constexpr const char16_t* kSysVarGroupName = u"系统变量组";

// One entry of a context menu: an action name (or "-" for a separator) and its state.
struct MenuEntry {
    const char* Action;
    bool Visible = true;
    bool Enabled = true;
};
struct PrjMenu {
    const char* Name = nullptr;  // none: the node has no menu
    std::vector<MenuEntry> Entries;
};

// The context menu of a node; `superGroup` tells a security group node that it is the
// built-in super-administrator group.
PrjMenu ContextMenuFor(const PrjNode& n, bool superGroup = false);

// The captions of the tree's actions and menu items.
const char16_t* PrjActionCaption(std::string_view action);
// Every action the tree carries.
const std::vector<const char*>& PrjActions();

// The managers of the branches and the main window, as the tree calls them. The
// defaults do nothing; managers not built yet stay at them.
class IPrjTreeServices {
public:
    virtual ~IPrjTreeServices() = default;
    // A main-window action by name (actPicNew, actPicClose, actPicProp, ...).
    virtual void RunMainAction(std::string_view /*name*/) {}
    // Pictures by name.
    virtual bool PictureOpen(const UString& /*name*/) { return false; }
    virtual void OpenPicture(const UString& /*name*/) {}      // open its editor unless open, activate
    virtual void ActivatePicture(const UString& /*name*/) {}
    virtual void DeletePicture(const UString& /*name*/) {}    // asks itself
    virtual void CopyActivePicture() {}
    // Scripts: the item is the node's data.
    virtual void EditScriptCode(intptr_t /*item*/) {}
    virtual void EditScriptProps(intptr_t /*item*/) {}
    virtual void NewScript(int /*kind*/) {}
    virtual void DeleteScript(intptr_t /*item*/) {}
    virtual UString ScriptCode(intptr_t /*item*/) { return {}; }
    // Recipes by name; Rename false when the recipe refused the name.
    virtual void NewRecipe() {}
    virtual void EditRecipe(const UString& /*name*/) {}
    virtual void DeleteRecipe(const UString& /*name*/) {}
    virtual bool RenameRecipe(const UString& /*old*/, const UString& /*name*/) { return false; }
    // Variable groups, under the group named `parent` (empty: the branch).
    virtual bool NewVarGroup(const UString& /*parent*/, const UString& /*name*/) { return false; }
    virtual bool RenameVarGroup(const UString& /*old*/, const UString& /*name*/) { return false; }
    virtual bool DeleteVarGroup(const UString& /*name*/) { return false; }
    virtual void ShowDictPage() {}
    virtual UString DictGroupFilter() { return {}; }
    virtual void SetDictGroupFilter(const UString& /*group*/) {}
    // Non-linear tables and data records by name.
    virtual void NewNlt() {}
    virtual void EditNlt(const UString& /*name*/) {}
    virtual void DeleteNlt(const UString& /*name*/) {}
    virtual void NewVarLog() {}
    virtual void EditVarLog(intptr_t /*record*/) {}
    virtual void DeleteVarLog(intptr_t /*record*/) {}
    // Ports and devices: node data.
    virtual void NewPortWizard() {}
    virtual void AddDevice(intptr_t /*port*/) {}
    virtual intptr_t PortOfDevice(intptr_t /*device*/) { return 0; }
    virtual void DeletePort(intptr_t /*port*/) {}
    virtual void DeleteDevice(intptr_t /*device*/) {}
    virtual void EditPort(intptr_t /*port*/) {}
    virtual void EditDevice(intptr_t /*device*/) {}
    virtual void ShowIOVarPage() {}
    virtual UString DeviceFilter() { return {}; }
    virtual void SetDeviceFilter(const UString& /*device*/) {}
    // Alarms and alarm groups.
    virtual void NewAlarm() {}
    virtual void EditSelectedAlarm() {}
    virtual void DuplicateSelectedAlarm() {}
    virtual void NewAlarmFromDictRow() {}
    virtual void DeleteSelectedAlarm() {}
    virtual UString SelectedAlarmName() { return {}; }
    virtual void FillAlarmGrid() {}
    virtual bool NewAlmGroup(const UString& /*parent*/, const UString& /*name*/) { return false; }
    virtual bool RenameAlmGroup(const UString& /*old*/, const UString& /*name*/) { return false; }
    virtual bool DeleteAlmGroup(const UString& /*name*/) { return false; }
    virtual void ShowAlarmPage() {}
    virtual UString AlarmGroupFilter() { return {}; }
    virtual void SetAlarmGroupFilter(const UString& /*group*/) {}
    virtual void ShowAlmSMSEditor() {}
    // Users and security groups: node data; a group's id through GroupId.
    virtual void AddUser() {}
    virtual void AddGroup() {}
    virtual void DeleteUser(intptr_t /*user*/) {}
    virtual void DeleteGroup(intptr_t /*group*/) {}
    virtual void EditUser(intptr_t /*user*/) {}
    virtual void EditGroup(intptr_t /*group*/) {}
    virtual int GroupId(intptr_t /*group*/) { return 0; }
    // Schedule, languages and the project options at a page.
    virtual void StartSchdEditor() {}
    virtual void ShowLangEditor() {}
    virtual void ShowOptions(int /*page*/) {}
};

// Pages of the project options dialog the tree opens.
enum PrjOptPage : int { popLanguages = 3, popAlarms = 5, popVarLog = 6 };

// The node operations of HandleNode.
enum PrjNodeOp : int { opMenu = 0, opOpen = 1, opRenamed = 2, opMayRename = 3 };

// The texts a tree action asks for and the questions it puts; tests answer them.
class IPrjTreeAsk {
public:
    virtual ~IPrjTreeAsk() = default;
    virtual bool InputText(const UString& prompt, UString& value) = 0;
    virtual bool Confirm(const UString& question) = 0;
    virtual void Warn(const UString& text) = 0;
};

// The message boxes and the input box of the widget kit (in the window library).
IPrjTreeAsk& KitAsk();

inline constexpr const char16_t* kAskDelete = u"删除后不可撤销，请确认是否删除!";
inline constexpr const char16_t* kAskGroupName = u"请输入新的组名";
inline constexpr const char16_t* kAskNewName = u"请输入新的名称";
inline constexpr const char16_t* kSuperGroupWarn = u"您不能删除内建的超级管理员组";

// Carries out the tree's operations and actions through the services.
class TPrjTreeRules {
public:
    TPrjTreeRules(IPrjTreeServices& s, IPrjTreeAsk& ask) : s_(s), ask_(ask) {}

    // Operation 1 (open) and 3 (may rename); 2 (rename done) with the text in-out.
    void Open(const PrjNode& n);
    bool MayRename(const PrjNode& n) const;
    void Renamed(const PrjNode& n, const UString& oldText, UString& text);
    // An action on the selected node (none: no selection). False when the node is not
    // of the action's kind or the action is not the tree's.
    bool Execute(std::string_view action, const PrjNode* n);

private:
    void ToggleFilter(UString (IPrjTreeServices::*get)(), void (IPrjTreeServices::*set)(const UString&),
                      const PrjNode& n, int groupImage);
    IPrjTreeServices& s_;
    IPrjTreeAsk& ask_;
};

// A node is of the given item kind: by image, and for image 3 also by branch.
bool IsItemOf(const PrjNode* n, int branch, int image = piItem);

}  // namespace nd::dialogs
