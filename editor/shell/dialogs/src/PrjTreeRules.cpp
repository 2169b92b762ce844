/*
 * Defines the project tree's twelve branches, a caption for each action name, and the logic behind
 * context menus, double clicks, renames and actions. ContextMenuFor decides, branch by branch,
 * which entries show and which are enabled, from the node's image, its parent's image and whether
 * it is the branch itself. TPrjTreeRules turns opens, renames and actions into calls on
 * IPrjTreeServices, and asks IPrjTreeAsk for names and confirmations first. Execute checks the
 * node's kind before any service call and returns false when the node does not fit or the action
 * is unknown. A true result covers both a handled action and one the user cancelled.
 */
#include "nd/dialogs/PrjTreeRules.h"

#include <map>
#include <string>

#include "nd/shell/names.h"

namespace nd::dialogs {

const std::vector<PrjBranchDef>& PrjBranches() {
    // The list is in tree order, not in branch-code order.
    static const std::vector<PrjBranchDef> b = {
        {pbPictures, u"画面"}, {pbScripts, u"脚本"}, {pbRecipes, u"配方"}, {pbDict, u"数据词典"},
        {pbNlt, u"非线性表"}, {pbVarLogs, u"数据记录"}, {pbDevices, u"IO设备连接"}, {pbAlmGroups, u"报警组"},
        {pbAlmSend, u"报警提醒"}, {pbUsers, u"用户和组"}, {pbSchedule, u"排程"}, {pbLanguages, u"多语言"},
    };
    return b;
}

namespace {

const std::map<std::string, const char16_t*, std::less<>>& Captions() {
    // std::less<> lets find take a string_view without building a std::string. The keys also serve
    // as the list that PrjActions returns.
    static const std::map<std::string, const char16_t*, std::less<>> c = {
        {"actPicNew", u"新建画面"}, {"actPicOpen", u"打开画面"}, {"actPicClose", u"关闭画面"},
        {"actPicDel", u"删除画面"}, {"actPicProp", u"画面属性"}, {"actPicSave", u"保存画面"},
        {"actPicCopy", u"复制画面"}, {"actPicCloseAllPic", u"关闭全部画面"},
        {"actAlmNew", u"新建报警"}, {"actAlmEdit", u"编辑报警"}, {"actAlmDup", u"复制新建报警"},
        {"actAlmNewFromVar", u"从变量新建报警"}, {"actAlmDel", u"删除报警"}, {"actAlarmSetting", u"报警设置"},
        {"actAlmGrpNew", u"新建报警组"}, {"actAlmGrpDel", u"删除报警组"}, {"actAlmGrpRename", u"报警组改名"},
        {"actAlmGrpFilter", u"过滤显示"}, {"actAlmGrpUnFilter", u"取消过滤报警组"},
        {"actVarGrpNew", u"新建变量组"}, {"actVarGrpRename", u"变量组改名"}, {"actVarGrpDel", u"删除变量组"},
        {"actVarGrpFilter", u"过滤显示"}, {"actVarGrpUnFilter", u"取消过滤变量组"},
        {"actConNewWiz", u"新建通讯连接向导"}, {"actConAddDevice", u"添加新设备"},
        {"actConDelPort", u"删除通讯端口"}, {"actConDelDevice", u"删除通讯设备"},
        {"actConPortProp", u"通讯端口属性"}, {"actConDeviceProp", u"通讯设备属性"},
        {"actUsrAddUser", u"新建用户"}, {"actUsrAddGroup", u"新建安全组"}, {"actUsrDelUser", u"删除用户"},
        {"actUsrDelGroup", u"删除安全组"}, {"actLogNew", u"新建数据记录"}, {"actLogEdit", u"修改数据记录"},
        {"actLogDel", u"删除数据记录"}, {"actLogSetting", u"数据记录设置"}, {"actRecpNew", u"新建配方"},
        {"actRecpDel", u"删除配方"}, {"actRecpRename", u"配方改名"}, {"actAppScrEditItem", u"编辑脚本内容"},
        {"actAppScrEditProp", u"编辑脚本名称/属性"}, {"actAppScrNewItem", u"新建脚本"},
        {"actAppScrDel", u"删除脚本"}, {"actNltNew", u"新建非线性表"}, {"actNltEdit", u"编辑非线性表"},
        {"actNltDel", u"删除非线性表"}, {"actLangTable", u"多语言字符串编辑器"},
        {"actLangSetting", u"多语言设置"}, {"muEditSchd", u"编辑排程"}, {"muAlarmSMS", u"编辑"},
    };
    return c;
}

}  // namespace

const char16_t* PrjActionCaption(std::string_view action) {
    auto it = Captions().find(action);
    // An unknown action gives an empty caption, never a null pointer.
    return it == Captions().end() ? u"" : it->second;
}

const std::vector<const char*>& PrjActions() {
    // The list is built once from the map keys, so it is in the keys' sorted order. The c_str
    // pointers refer into the static map and stay valid for as long as that map lives.
    static const std::vector<const char*> names = [] {
        std::vector<const char*> v;
        for (auto& [k, c] : Captions()) v.push_back(k.c_str());
        return v;
    }();
    return names;
}

bool IsItemOf(const PrjNode* n, int branch, int image) {
    // A branch node has Image equal to its Branch code and is always excluded. The branch is
    // compared only for piItem, since image 3 is shared by several branches. For example, image 3
    // under pbRecipes, tested against pbScripts, gives false.
    return n && n->Image == image && (image != piItem || n->Branch == branch) && !n->IsBranch();
}

PrjMenu ContextMenuFor(const PrjNode& n, bool superGroup) {
    // br is true only for the top-level node itself.
    const bool br = n.IsBranch();
    switch (n.Branch) {
        case pbPictures: {
            // Entries are {action, visible, enabled}, and any omitted field stays true.
            const bool open = n.Image == piPicOpen;
            return {"popPrjMgr1",
                    {{"actPicOpen", !open, !br}, {"actPicNew"}, {"actPicClose", true, open}, {"actPicDel", true, open},
                     {"actPicProp", true, open}, {"actPicCopy", true, open}, {"actPicCloseAllPic"}}};
        }
        case pbScripts: {
            // The scripts branch node itself gets no menu.
            if (br) return {};
            // A folder offers only New. A fixed item, as the following comment describes, offers
            // only Edit content.
            const bool folder = n.Image == piScriptFolder;
            // The start and stop items sit directly under the branch.
            const bool fixed = !folder && n.ParentImage == pbScripts;
            return {"popAppScr",
                    {{"actAppScrEditItem", !folder}, {"actAppScrEditProp", !folder && !fixed},
                     {"actAppScrDel", !folder && !fixed}, {"actAppScrNewItem", folder}}};
        }
        case pbRecipes:
            return {"popRecp", {{"actRecpNew"}, {"actRecpDel", !br}, {"actRecpRename", !br}}};
        case pbDict: {
            // The system variable group hides New, Delete and Rename, but keeps both filter
            // entries.
            const bool sys = n.Text == kSysVarGroupName;
            return {"popVarGroup",
                    {{"actVarGrpNew", !sys}, {"actVarGrpDel", !br && !sys}, {"actVarGrpRename", !br && !sys}, {"-"},
                     {"actVarGrpFilter"}, {"actVarGrpUnFilter"}}};
        }
        case pbNlt:
            return {"popNlt", {{"actNltNew"}, {"actNltEdit", true, !br}, {"actNltDel", true, !br}}};
        case pbVarLogs:
            return {"popVarLog", {{"actLogNew"}, {"actLogDel", !br}, {"actLogSetting"}}};
        case pbDevices: {
            // port covers serial, other and OPC ports.
            const bool port = n.IsPort(), dev = n.Image == piDevice;
            return {"popConn_t",
                    {{"actConNewWiz"}, {"actConAddDevice", true, port}, {"-"}, {"actConDelPort", true, port},
                     {"actConPortProp", true, port}, {"-"}, {"actConDelDevice", true, dev},
                     {"actConDeviceProp", true, dev}}};
        }
        case pbAlmGroups:
            return {"popAlmGroup",
                    {{"actAlmGrpNew"}, {"actAlmGrpDel", !br}, {"actAlmGrpRename", !br}, {"actAlarmSetting"}, {"-"},
                     {"actAlmGrpFilter"}, {"actAlmGrpUnFilter"}}};
        case pbAlmSend:
            // Only the SMS node has a menu; the mail node and the branch get none.
            if (n.Image != piSMS) return {};
            return {"popAlmSMS", {{"muAlarmSMS"}}};
        case pbUsers: {
            const bool user = n.Image == piUser, grp = n.Image == piSecGroup;
            // Adding is enabled on the branch, on the matching folder, or on a node of that kind.
            // Deleting a group is disabled for the super-administrator group.
            return {"popUserGrp",
                    {{"actUsrAddUser", true, br || n.Image == piUsersFolder || user},
                     {"actUsrAddGroup", true, br || n.Image == piSecGroupsFolder || grp},
                     {"actUsrDelUser", true, user}, {"actUsrDelGroup", true, grp && !superGroup}}};
        }
        case pbSchedule: return {"popSchd", {{"muEditSchd"}}};
        case pbLanguages: return {"popMulLang", {{"actLangTable"}, {"actLangSetting"}}};
        // Unknown branch codes leave Name null, which means no menu.
        default: return {};
    }
}

void TPrjTreeRules::ToggleFilter(UString (IPrjTreeServices::*get)(), void (IPrjTreeServices::*set)(const UString&),
                                 const PrjNode& n, int groupImage) {
    // On the branch node the filter is cleared. On a group node it toggles: with the filter at
    // "A", opening A clears it and opening B sets "B". Any other node leaves the filter unchanged.
    if (n.IsBranch()) (s_.*set)(UString());
    else if (n.Image == groupImage) (s_.*set)((s_.*get)() == n.Text ? UString() : n.Text);
}

void TPrjTreeRules::Open(const PrjNode& n) {
    switch (n.Branch) {
        case pbPictures:
            if (n.Image == piPicClosed || n.Image == piPicOpen) s_.OpenPicture(n.Text);
            break;
        case pbScripts:
            // IsItemOf rejects script folders, so only script items open the code editor.
            if (IsItemOf(&n, pbScripts)) s_.EditScriptCode(n.Data);
            break;
        case pbRecipes:
            if (IsItemOf(&n, pbRecipes)) s_.EditRecipe(n.Text);
            break;
        case pbDict:
            // The page is shown for every node in the branch, including the branch node and the
            // system group, before the filter toggles.
            s_.ShowDictPage();
            ToggleFilter(&IPrjTreeServices::DictGroupFilter, &IPrjTreeServices::SetDictGroupFilter, n, piVarGroup);
            break;
        // A double click here reuses the edit action, which ignores anything that is not a table
        // item.
        case pbNlt: Execute("actNltEdit", &n); break;
        case pbVarLogs:
            if (IsItemOf(&n, pbVarLogs)) s_.EditVarLog(n.Data);
            break;
        case pbDevices:
            // A port opens its properties. A device or the branch toggles the device filter, and
            // any other node only shows the page.
            if (n.IsPort()) {
                s_.EditPort(n.Data);
                break;
            }
            s_.ShowIOVarPage();
            ToggleFilter(&IPrjTreeServices::DeviceFilter, &IPrjTreeServices::SetDeviceFilter, n, piDevice);
            break;
        case pbAlmGroups:
            s_.ShowAlarmPage();
            ToggleFilter(&IPrjTreeServices::AlarmGroupFilter, &IPrjTreeServices::SetAlarmGroupFilter, n, piAlmGroup);
            // The grid is refilled after the filter may have changed.
            s_.FillAlarmGrid();
            break;
        case pbAlmSend:
            if (n.Image == piSMS) s_.ShowAlmSMSEditor();
            break;
        case pbUsers:
            if (n.Image == piUser) s_.EditUser(n.Data);
            else if (n.Image == piSecGroup) s_.EditGroup(n.Data);
            break;
        case pbSchedule: s_.StartSchdEditor(); break;
        case pbLanguages: s_.ShowLangEditor(); break;
        default: break;
    }
}

bool TPrjTreeRules::MayRename(const PrjNode& n) const {
    if (n.IsBranch()) return false;
    switch (n.Branch) {
        case pbRecipes: return n.Image == piItem;
        // The system variable group can never be renamed.
        case pbDict: return n.Image == piVarGroup && n.Text != kSysVarGroupName;
        case pbAlmGroups: return n.Image == piAlmGroup;
        default: return false;
    }
}

void TPrjTreeRules::Renamed(const PrjNode& n, const UString& oldText, UString& text) {
    // A node that cannot be renamed, or unchanged text, makes no service call and leaves the text
    // as it is.
    if (!MayRename(n) || text == oldText) return;
    bool ok = false;
    if (n.Branch == pbRecipes) ok = s_.RenameRecipe(oldText, text);
    else if (n.Branch == pbDict) ok = s_.RenameVarGroup(oldText, text);
    else if (n.Branch == pbAlmGroups) ok = s_.RenameAlmGroup(oldText, text);
    // A refused rename restores the old text, so the tree keeps the name the manager holds.
    if (!ok) text = oldText;
}

bool TPrjTreeRules::Execute(std::string_view a, const PrjNode* n) {
    // These flags are computed up front and are false when n is null, so the actions that test
    // them return false when nothing is selected.
    const bool pic = n && (n->Image == piPicClosed || n->Image == piPicOpen) && n->Branch == pbPictures;
    const bool varGrp = n && n->Branch == pbDict && n->Image == piVarGroup && n->Text != kSysVarGroupName;
    const bool almGrp = n && n->Branch == pbAlmGroups && n->Image == piAlmGroup;
    const bool port = n && n->Branch == pbDevices && n->IsPort();
    const bool dev = n && n->Branch == pbDevices && n->Image == piDevice;
    auto confirmDelete = [this] { return ask_.Confirm(kAskDelete); };

    if (a == "actPicNew" || a == "actPicClose" || a == "actPicProp" || a == "actPicSave" || a == "actPicCloseAllPic") {
        // These are passed by name to the main window and need no selection.
        s_.RunMainAction(a);
    } else if (a == "actPicOpen") {
        if (!pic) return false;
        s_.OpenPicture(n->Text);
    } else if (a == "actPicDel") {
        if (!pic) return false;
        s_.DeletePicture(n->Text);
    } else if (a == "actPicCopy") {
        s_.CopyActivePicture();
    } else if (a == "actAlmNew") {
        s_.NewAlarm(), s_.FillAlarmGrid();
    } else if (a == "actAlmEdit") {
        s_.EditSelectedAlarm(), s_.FillAlarmGrid();
    } else if (a == "actAlmDup") {
        s_.DuplicateSelectedAlarm(), s_.FillAlarmGrid();
    } else if (a == "actAlmNewFromVar") {
        s_.NewAlarmFromDictRow(), s_.FillAlarmGrid();
    } else if (a == "actAlmDel") {
        // With no selected alarm the action is reported as not handled.
        if (s_.SelectedAlarmName().empty()) return false;
        // Every other delete asks first; an alarm is no different.
        if (!confirmDelete()) return true;
        s_.DeleteSelectedAlarm(), s_.FillAlarmGrid();
    } else if (a == "actAlarmSetting") {
        s_.ShowOptions(popAlarms);
    } else if (a == "actLogSetting") {
        s_.ShowOptions(popVarLog);
    } else if (a == "actLangSetting") {
        s_.ShowOptions(popLanguages);
    } else if (a == "actAlmGrpNew" || a == "actVarGrpNew") {
        const bool alm = a == "actAlmGrpNew";
        // A new group needs the branch node or any node within the matching branch. The parent is
        // empty when the node is the branch itself.
        if (!n || n->Branch != (alm ? pbAlmGroups : pbDict)) return false;
        // The system variable group cannot receive subgroups.
        if (!alm && n->Text == kSysVarGroupName) return false;
        // MakeUniqueName proposes the starting text. Cancelling still counts as handled, and the
        // service's result is ignored.
        UString name = shell::MakeUniqueName(alm ? u"报警组" : u"变量组");
        if (!ask_.InputText(kAskGroupName, name)) return true;
        const UString parent = n->IsBranch() ? UString() : n->Text;
        if (alm) s_.NewAlmGroup(parent, name);
        else s_.NewVarGroup(parent, name);
    } else if (a == "actAlmGrpDel") {
        if (!almGrp) return false;
        if (!confirmDelete()) return true;
        s_.DeleteAlmGroup(n->Text), s_.FillAlarmGrid();
    } else if (a == "actAlmGrpRename" || a == "actVarGrpRename") {
        const bool alm = a == "actAlmGrpRename";
        if (!(alm ? almGrp : varGrp)) return false;
        UString name = n->Text;
        // Cancelling or keeping the same name is handled without any service call.
        if (!ask_.InputText(kAskGroupName, name) || name == n->Text) return true;
        if (alm) s_.RenameAlmGroup(n->Text, name), s_.FillAlarmGrid();
        else s_.RenameVarGroup(n->Text, name);
    } else if (a == "actAlmGrpFilter" || a == "actAlmGrpUnFilter") {
        if (!almGrp) return false;
        // Both filter and unfilter need an alarm group node; unfilter sets an empty filter.
        s_.SetAlarmGroupFilter(a == "actAlmGrpFilter" ? n->Text : UString());
        s_.FillAlarmGrid();
    } else if (a == "actVarGrpDel") {
        if (!varGrp) return false;
        if (confirmDelete()) s_.DeleteVarGroup(n->Text);
    } else if (a == "actVarGrpFilter") {
        // Unlike varGrp, this also accepts the system variable group.
        if (!(n && n->Branch == pbDict && n->Image == piVarGroup)) return false;
        s_.SetDictGroupFilter(n->Text);
    } else if (a == "actVarGrpUnFilter") {
        // Any node in the dictionary branch, including the branch itself, may clear the filter.
        if (!n || n->Branch != pbDict) return false;
        s_.SetDictGroupFilter(UString());
    } else if (a == "actConNewWiz") {
        s_.NewPortWizard();
    } else if (a == "actConAddDevice") {
        if (!port && !dev) return false;
        // On a device, the new device goes to the port that owns it, found through PortOfDevice.
        s_.AddDevice(port ? n->Data : s_.PortOfDevice(n->Data));
    } else if (a == "actConDelPort" || a == "actConDelDevice") {
        const bool p = a == "actConDelPort";
        if (!(p ? port : dev)) return false;
        if (!ask_.Confirm(kAskDelete)) return true;
        if (p) s_.DeletePort(n->Data);
        else s_.DeleteDevice(n->Data);
    } else if (a == "actConPortProp") {
        if (!port) return false;
        s_.EditPort(n->Data);
    } else if (a == "actConDeviceProp") {
        if (!dev) return false;
        s_.EditDevice(n->Data);
    } else if (a == "actUsrAddUser") {
        s_.AddUser();
    } else if (a == "actUsrAddGroup") {
        s_.AddGroup();
    } else if (a == "actUsrDelUser" || a == "actUsrDelGroup") {
        if (!n || n->Branch != pbUsers) return false;
        if (n->Image == piUser) {
            if (confirmDelete()) s_.DeleteUser(n->Data);
        } else if (n->Image == piSecGroup) {
            // The super-administrator group only gets a warning, without any confirmation or
            // delete call.
            if (s_.GroupId(n->Data) == kSuperAdminGroupId) ask_.Warn(kSuperGroupWarn);
            else if (confirmDelete()) s_.DeleteGroup(n->Data);
        } else {
            // Folders and the branch node in the users branch are refused.
            return false;
        }
    } else if (a == "actLogNew") {
        s_.NewVarLog();
    } else if (a == "actLogEdit" || a == "actLogDel") {
        if (!IsItemOf(n, pbVarLogs)) return false;
        if (a == "actLogEdit") s_.EditVarLog(n->Data);
        else if (confirmDelete()) s_.DeleteVarLog(n->Data);
    } else if (a == "actRecpNew") {
        s_.NewRecipe();
    } else if (a == "actRecpDel") {
        if (!IsItemOf(n, pbRecipes)) return false;
        if (confirmDelete()) s_.DeleteRecipe(n->Text);
    } else if (a == "actRecpRename") {
        if (!IsItemOf(n, pbRecipes)) return false;
        UString name = n->Text;
        // The recipe is renamed only when the user confirms a different name; RenameRecipe's
        // result is ignored here.
        if (ask_.InputText(kAskNewName, name) && name != n->Text) s_.RenameRecipe(n->Text, name);
    } else if (a == "actAppScrEditItem" || a == "actAppScrEditProp" || a == "actAppScrDel") {
        if (!IsItemOf(n, pbScripts)) return false;
        if (a == "actAppScrEditItem") s_.EditScriptCode(n->Data);
        else if (a == "actAppScrEditProp") s_.EditScriptProps(n->Data);
        else if (confirmDelete()) s_.DeleteScript(n->Data);
    } else if (a == "actAppScrNewItem") {
        if (!IsItemOf(n, pbScripts, piScriptFolder)) return false;
        // The folder's data is passed as the script kind.
        s_.NewScript(int(n->Data));
    } else if (a == "actNltNew") {
        s_.NewNlt();
    } else if (a == "actNltEdit" || a == "actNltDel") {
        if (!IsItemOf(n, pbNlt)) return false;
        if (a == "actNltEdit") s_.EditNlt(n->Text);
        else if (confirmDelete()) s_.DeleteNlt(n->Text);
    } else if (a == "actLangTable") {
        s_.ShowLangEditor();
    } else if (a == "muEditSchd") {
        s_.StartSchdEditor();
    } else if (a == "muAlarmSMS") {
        s_.ShowAlmSMSEditor();
    } else {
        // Action names this method does not know are refused.
        return false;
    }
    // Every matched action returns true, even when the user cancelled a prompt.
    return true;
}

}  // namespace nd::dialogs
