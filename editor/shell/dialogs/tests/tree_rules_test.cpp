// The project tree's rules: what each node kind's menu offers, which nodes rename, how a
// double click toggles a filter, and which manager each action reaches.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "nd/dialogs/PrjTreeRules.h"

using namespace nd::dialogs;
using nd::UString;

namespace {

// Converts a UString to UTF-8 so that the fakes' records and the trace labels compare as plain
// std::string values.
std::string U8(const UString& s) { return nd::ToUtf8(s); }

// Every manager call written down as "Name(arg)".
struct FakeServices : IPrjTreeServices {
    // Every recorded call, in order. The tests compare the whole vector, so the order and the
    // number of calls both matter. The filter getters and setters add nothing here.
    std::vector<std::string> calls;
    // The three filters are kept as state rather than recorded: each Set override stores its value
    // and each getter returns it. One instance can therefore show a filter being set, cleared and
    // set again across several Open calls.
    UString dictFilter, almFilter, devFilter;
    // The value the three Rename overrides return. The rename test sets it to false to exercise
    // the refusal path.
    bool renameOk = true;
    // The value GroupId answers for any node data. With this default, deleting group 3 in the
    // action table goes through. The super-administrator test replaces it with kSuperAdminGroupId.
    int groupId = 2;
    void Add(const std::string& s) { calls.push_back(s); }
    // Actions handed to the main window are written with the prefix "Main". For example, actPicNew
    // on the picture branch becomes "Main(actPicNew)".
    void RunMainAction(std::string_view n) override { Add("Main(" + std::string(n) + ")"); }
    void OpenPicture(const UString& n) override { Add("OpenPicture(" + U8(n) + ")"); }
    void DeletePicture(const UString& n) override { Add("DeletePicture(" + U8(n) + ")"); }
    void CopyActivePicture() override { Add("CopyActivePicture()"); }
    // Node data is printed in decimal, so a script node with data 5 records "EditScriptCode(5)".
    void EditScriptCode(intptr_t i) override { Add("EditScriptCode(" + std::to_string(i) + ")"); }
    void EditScriptProps(intptr_t i) override { Add("EditScriptProps(" + std::to_string(i) + ")"); }
    void NewScript(int k) override { Add("NewScript(" + std::to_string(k) + ")"); }
    void DeleteScript(intptr_t i) override { Add("DeleteScript(" + std::to_string(i) + ")"); }
    void NewRecipe() override { Add("NewRecipe()"); }
    void EditRecipe(const UString& n) override { Add("EditRecipe(" + U8(n) + ")"); }
    void DeleteRecipe(const UString& n) override { Add("DeleteRecipe(" + U8(n) + ")"); }
    // The call is recorded before the answer, so a refused rename still appears in calls.
    bool RenameRecipe(const UString& o, const UString& n) override {
        Add("RenameRecipe(" + U8(o) + "," + U8(n) + ")");
        return renameOk;
    }
    // Always accepts. An empty parent name prints as "NewVarGroup(,Pumps)", which is how the tests
    // tell a group made on the branch from one made under a group.
    bool NewVarGroup(const UString& p, const UString& n) override {
        Add("NewVarGroup(" + U8(p) + "," + U8(n) + ")");
        return true;
    }
    bool RenameVarGroup(const UString& o, const UString& n) override {
        Add("RenameVarGroup(" + U8(o) + "," + U8(n) + ")");
        return renameOk;
    }
    bool DeleteVarGroup(const UString& n) override {
        Add("DeleteVarGroup(" + U8(n) + ")");
        return true;
    }
    void ShowDictPage() override { Add("ShowDictPage()"); }
    // Not recorded: the double-click test reads dictFilter directly instead.
    UString DictGroupFilter() override { return dictFilter; }
    void SetDictGroupFilter(const UString& g) override { dictFilter = g; }
    void NewNlt() override { Add("NewNlt()"); }
    void EditNlt(const UString& n) override { Add("EditNlt(" + U8(n) + ")"); }
    void DeleteNlt(const UString& n) override { Add("DeleteNlt(" + U8(n) + ")"); }
    void NewVarLog() override { Add("NewVarLog()"); }
    void EditVarLog(intptr_t r) override { Add("EditVarLog(" + std::to_string(r) + ")"); }
    void DeleteVarLog(intptr_t r) override { Add("DeleteVarLog(" + std::to_string(r) + ")"); }
    void NewPortWizard() override { Add("NewPortWizard()"); }
    void AddDevice(intptr_t p) override { Add("AddDevice(" + std::to_string(p) + ")"); }
    // Maps a device's data to ten times that value. A device with data 4 belongs to port 40, so
    // "AddDevice(40)" proves the device's port was used rather than the device's own data.
    intptr_t PortOfDevice(intptr_t d) override { return d * 10; }
    void DeletePort(intptr_t p) override { Add("DeletePort(" + std::to_string(p) + ")"); }
    void DeleteDevice(intptr_t d) override { Add("DeleteDevice(" + std::to_string(d) + ")"); }
    void EditPort(intptr_t p) override { Add("EditPort(" + std::to_string(p) + ")"); }
    void EditDevice(intptr_t d) override { Add("EditDevice(" + std::to_string(d) + ")"); }
    void ShowIOVarPage() override { Add("ShowIOVarPage()"); }
    UString DeviceFilter() override { return devFilter; }
    void SetDeviceFilter(const UString& d) override { devFilter = d; }
    void NewAlarm() override { Add("NewAlarm()"); }
    void DeleteSelectedAlarm() override { Add("DeleteSelectedAlarm()"); }
    // A fixed name, not recorded.
    UString SelectedAlarmName() override { return u"Tank"; }
    void FillAlarmGrid() override { Add("FillAlarmGrid()"); }
    bool NewAlmGroup(const UString& p, const UString& n) override {
        Add("NewAlmGroup(" + U8(p) + "," + U8(n) + ")");
        return true;
    }
    bool RenameAlmGroup(const UString& o, const UString& n) override {
        Add("RenameAlmGroup(" + U8(o) + "," + U8(n) + ")");
        return renameOk;
    }
    bool DeleteAlmGroup(const UString& n) override {
        Add("DeleteAlmGroup(" + U8(n) + ")");
        return true;
    }
    void ShowAlarmPage() override { Add("ShowAlarmPage()"); }
    UString AlarmGroupFilter() override { return almFilter; }
    void SetAlarmGroupFilter(const UString& g) override { almFilter = g; }
    void ShowAlmSMSEditor() override { Add("ShowAlmSMSEditor()"); }
    void AddUser() override { Add("AddUser()"); }
    void AddGroup() override { Add("AddGroup()"); }
    void DeleteUser(intptr_t u) override { Add("DeleteUser(" + std::to_string(u) + ")"); }
    void DeleteGroup(intptr_t g) override { Add("DeleteGroup(" + std::to_string(g) + ")"); }
    void EditUser(intptr_t u) override { Add("EditUser(" + std::to_string(u) + ")"); }
    void EditGroup(intptr_t g) override { Add("EditGroup(" + std::to_string(g) + ")"); }
    // Ignores which node it is asked about and answers groupId.
    int GroupId(intptr_t) override { return groupId; }
    void StartSchdEditor() override { Add("StartSchdEditor()"); }
    void ShowLangEditor() override { Add("ShowLangEditor()"); }
    // The page number is part of the record. The action table expects 5 for alarm settings, 6 for
    // record settings and 3 for language settings.
    void ShowOptions(int page) override { Add("ShowOptions(" + std::to_string(page) + ")"); }
};

// Scripts the user's answers and records every question asked, so the tests can check both what
// was asked and what followed.
struct FakeAsk : IPrjTreeAsk {
    // Answers for Confirm, taken from the front, one per question.
    std::deque<bool> confirms;
    UString typed;          // empty: the input box is cancelled
    // Each entry starts with "input:", "confirm:" or "warn:", followed by the prompt; input
    // entries also carry the value the box opened with.
    std::vector<std::string> asked;
    // Records the prompt and the starting value first. An empty typed answer cancels, returns
    // false and leaves value as it was.
    bool InputText(const UString& prompt, UString& value) override {
        asked.push_back("input:" + U8(prompt) + ":" + U8(value));
        if (typed.empty()) return false;
        value = typed;
        return true;
    }
    bool Confirm(const UString& q) override {
        asked.push_back("confirm:" + U8(q));
        // An exhausted queue answers No. A delete with no scripted answer is therefore refused,
        // and a confirm that should not happen still shows up in asked.
        const bool a = confirms.empty() ? false : confirms.front();
        if (!confirms.empty()) confirms.pop_front();
        return a;
    }
    // Only recorded; a warning has no answer.
    void Warn(const UString& t) override { asked.push_back("warn:" + U8(t)); }
};

// A top-level node: branch and image are both the code, text is empty, data is 0, and the parent
// image is -1 for no parent.
PrjNode Branch(int code) { return {code, code, u"", 0, -1}; }
// The default -2 means "the branch itself is the parent", which suits direct children. Nested
// nodes pass their parent's image, for example a script item under piScriptFolder or a device
// under piSerialPort.
PrjNode Child(int branch, int image, const UString& text, intptr_t data = 0, int parentImage = -2) {
    return {branch, image, text, data, parentImage == -2 ? branch : parentImage};
}

// "action" visible, "!action" hidden, "~action" visible but disabled.
std::vector<std::string> Show(const PrjMenu& m) {
    // One string per entry, in menu order, so the expected lists also fix the order.
    std::vector<std::string> out;
    for (const MenuEntry& e : m.Entries) {
        // An action starting with '-' is a separator and always shows as "-". For other entries,
        // hidden is checked before disabled, so an entry that is both hidden and disabled shows as
        // "!".
        if (e.Action[0] == '-') out.emplace_back("-");
        else out.push_back(std::string(!e.Visible ? "!" : !e.Enabled ? "~" : "") + e.Action);
    }
    return out;
}

// One node kind and its expected menu. A null menu means the node has no menu, and entries is then
// empty; superGroup is passed straight to ContextMenuFor.
struct MenuCase {
    const char* what;
    PrjNode node;
    bool superGroup;
    const char* menu;
    std::vector<std::string> entries;
};

// Covers every node kind. The super-administrator group case differs from the plain group case
// only in superGroup, which disables group delete.
TEST(PrjTreeMenus, EveryNodeKindOffersItsEntries) {
    const MenuCase cases[] = {
        {"picture branch", Branch(pbPictures), false, "popPrjMgr1",
         {"~actPicOpen", "actPicNew", "~actPicClose", "~actPicDel", "~actPicProp", "~actPicCopy", "actPicCloseAllPic"}},
        {"closed picture", Child(pbPictures, piPicClosed, u"P1"), false, "popPrjMgr1",
         {"actPicOpen", "actPicNew", "~actPicClose", "~actPicDel", "~actPicProp", "~actPicCopy", "actPicCloseAllPic"}},
        {"open picture", Child(pbPictures, piPicOpen, u"P1"), false, "popPrjMgr1",
         {"!actPicOpen", "actPicNew", "actPicClose", "actPicDel", "actPicProp", "actPicCopy", "actPicCloseAllPic"}},
        {"script branch", Branch(pbScripts), false, nullptr, {}},
        {"script folder", Child(pbScripts, piScriptFolder, u"k", 3), false, "popAppScr",
         {"!actAppScrEditItem", "!actAppScrEditProp", "!actAppScrDel", "actAppScrNewItem"}},
        {"script item", Child(pbScripts, piItem, u"s", 7, piScriptFolder), false, "popAppScr",
         {"actAppScrEditItem", "actAppScrEditProp", "actAppScrDel", "!actAppScrNewItem"}},
        {"start script", Child(pbScripts, piItem, u"start", 7), false, "popAppScr",
         {"actAppScrEditItem", "!actAppScrEditProp", "!actAppScrDel", "!actAppScrNewItem"}},
        {"recipe branch", Branch(pbRecipes), false, "popRecp", {"actRecpNew", "!actRecpDel", "!actRecpRename"}},
        {"recipe", Child(pbRecipes, piItem, u"R"), false, "popRecp", {"actRecpNew", "actRecpDel", "actRecpRename"}},
        {"dictionary branch", Branch(pbDict), false, "popVarGroup",
         {"actVarGrpNew", "!actVarGrpDel", "!actVarGrpRename", "-", "actVarGrpFilter", "actVarGrpUnFilter"}},
        {"system group", Child(pbDict, piVarGroup, kSysVarGroupName), false, "popVarGroup",
         {"!actVarGrpNew", "!actVarGrpDel", "!actVarGrpRename", "-", "actVarGrpFilter", "actVarGrpUnFilter"}},
        {"variable group", Child(pbDict, piVarGroup, u"G"), false, "popVarGroup",
         {"actVarGrpNew", "actVarGrpDel", "actVarGrpRename", "-", "actVarGrpFilter", "actVarGrpUnFilter"}},
        {"table branch", Branch(pbNlt), false, "popNlt", {"actNltNew", "~actNltEdit", "~actNltDel"}},
        {"table", Child(pbNlt, piItem, u"T"), false, "popNlt", {"actNltNew", "actNltEdit", "actNltDel"}},
        {"record branch", Branch(pbVarLogs), false, "popVarLog", {"actLogNew", "!actLogDel", "actLogSetting"}},
        {"record", Child(pbVarLogs, piItem, u"L"), false, "popVarLog", {"actLogNew", "actLogDel", "actLogSetting"}},
        {"device branch", Branch(pbDevices), false, "popConn_t",
         {"actConNewWiz", "~actConAddDevice", "-", "~actConDelPort", "~actConPortProp", "-", "~actConDelDevice",
          "~actConDeviceProp"}},
        {"port", Child(pbDevices, piOpcPort, u"COM"), false, "popConn_t",
         {"actConNewWiz", "actConAddDevice", "-", "actConDelPort", "actConPortProp", "-", "~actConDelDevice",
          "~actConDeviceProp"}},
        {"device", Child(pbDevices, piDevice, u"D", 0, piSerialPort), false, "popConn_t",
         {"actConNewWiz", "~actConAddDevice", "-", "~actConDelPort", "~actConPortProp", "-", "actConDelDevice",
          "actConDeviceProp"}},
        {"alarm group branch", Branch(pbAlmGroups), false, "popAlmGroup",
         {"actAlmGrpNew", "!actAlmGrpDel", "!actAlmGrpRename", "actAlarmSetting", "-", "actAlmGrpFilter",
          "actAlmGrpUnFilter"}},
        {"alarm group", Child(pbAlmGroups, piAlmGroup, u"A"), false, "popAlmGroup",
         {"actAlmGrpNew", "actAlmGrpDel", "actAlmGrpRename", "actAlarmSetting", "-", "actAlmGrpFilter",
          "actAlmGrpUnFilter"}},
        {"alarm sending branch", Branch(pbAlmSend), false, nullptr, {}},
        {"short messages", Child(pbAlmSend, piSMS, u"短信提醒"), false, "popAlmSMS", {"muAlarmSMS"}},
        {"users branch", Branch(pbUsers), false, "popUserGrp",
         {"actUsrAddUser", "actUsrAddGroup", "~actUsrDelUser", "~actUsrDelGroup"}},
        {"users folder", Child(pbUsers, piUsersFolder, u"用户"), false, "popUserGrp",
         {"actUsrAddUser", "~actUsrAddGroup", "~actUsrDelUser", "~actUsrDelGroup"}},
        {"groups folder", Child(pbUsers, piSecGroupsFolder, u"安全组"), false, "popUserGrp",
         {"~actUsrAddUser", "actUsrAddGroup", "~actUsrDelUser", "~actUsrDelGroup"}},
        {"user", Child(pbUsers, piUser, u"u", 0, piUsersFolder), false, "popUserGrp",
         {"actUsrAddUser", "~actUsrAddGroup", "actUsrDelUser", "~actUsrDelGroup"}},
        {"group", Child(pbUsers, piSecGroup, u"g", 0, piSecGroupsFolder), false, "popUserGrp",
         {"~actUsrAddUser", "actUsrAddGroup", "~actUsrDelUser", "actUsrDelGroup"}},
        {"super-administrator group", Child(pbUsers, piSecGroup, u"g", 0, piSecGroupsFolder), true, "popUserGrp",
         {"~actUsrAddUser", "actUsrAddGroup", "~actUsrDelUser", "~actUsrDelGroup"}},
        {"schedule", Branch(pbSchedule), false, "popSchd", {"muEditSchd"}},
        {"languages", Branch(pbLanguages), false, "popMulLang", {"actLangTable", "actLangSetting"}},
    };
    // Each case builds its menu independently; SCOPED_TRACE names the failing node kind.
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PrjMenu m = ContextMenuFor(c.node, c.superGroup);
        // A null Name and a null expected menu both become "" before comparing, so the no-menu
        // cases pass when ContextMenuFor gives no name.
        EXPECT_EQ(m.Name ? std::string(m.Name) : "", c.menu ? std::string(c.menu) : "");
        EXPECT_EQ(Show(m), c.entries);
        // Every entry apart from separators must have a non-empty caption, whether it is hidden or
        // disabled.
        for (const MenuEntry& e : m.Entries) {
            if (e.Action[0] == '-') continue;
            EXPECT_FALSE(std::u16string_view(PrjActionCaption(e.Action)).empty()) << e.Action;
        }
    }
}

// Only recipes, user variable groups and alarm groups may be renamed. Branches, the system group,
// pictures and tables may not.
TEST(PrjTreeRename, OnlyRecipesAndGroupsRenameAndARefusalRestoresTheText) {
    // may is the expected MayRename answer. call is the single manager call expected when Renamed
    // runs.
    struct Case {
        PrjNode node;
        bool may;
        const char* call;   // with renameOk; "" none
    } cases[] = {
        {Child(pbRecipes, piItem, u"R"), true, "RenameRecipe(R,N)"},
        {Child(pbDict, piVarGroup, u"R"), true, "RenameVarGroup(R,N)"},
        {Child(pbDict, piVarGroup, kSysVarGroupName), false, ""},
        {Child(pbAlmGroups, piAlmGroup, u"R"), true, "RenameAlmGroup(R,N)"},
        {Branch(pbRecipes), false, ""},
        {Branch(pbDict), false, ""},
        {Child(pbPictures, piPicOpen, u"R"), false, ""},
        {Child(pbNlt, piItem, u"R"), false, ""},
    };
    // Each node is tried with the manager accepting and then refusing, each time with fresh fakes
    // so no calls carry over.
    for (const Case& c : cases) {
        for (bool ok : {true, false}) {
            SCOPED_TRACE(U8(c.node.Text) + " image " + std::to_string(c.node.Image) + (ok ? " accepted" : " refused"));
            FakeServices s;
            FakeAsk a;
            s.renameOk = ok;
            TPrjTreeRules r(s, a);
            EXPECT_EQ(r.MayRename(c.node), c.may);
            // The edited text starts as "N"; Renamed gets the old text and may overwrite this one.
            UString text = u"N";
            r.Renamed(c.node, c.node.Text, text);
            // The same call is expected whether the manager accepts or refuses. Nodes that may not
            // be renamed reach no manager at all.
            EXPECT_EQ(s.calls, *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
            // The text goes back to the old name only when the rename was allowed and then
            // refused: recipe R refused ends as "R", accepted stays "N". Nodes that may not be
            // renamed keep "N" in both runs.
            EXPECT_EQ(U8(text), c.may && !ok ? U8(c.node.Text) : "N");
        }
    }
}

// One rules object and one set of fakes run through every step, so each step starts from the
// filters the step before left behind.
TEST(PrjTreeOpen, DoubleClickTogglesTheFilterOfAGroupAndTheBranchClearsIt) {
    FakeServices s;
    FakeAsk a;
    TPrjTreeRules r(s, a);
    // The dictionary, alarm and device filters expected after opening the step's node.
    struct Step {
        PrjNode node;
        const char* dict;
        const char* alarm;
        const char* device;
    } steps[] = {
        {Child(pbDict, piVarGroup, u"G"), "G", "", ""},
        {Child(pbDict, piVarGroup, u"G"), "", "", ""},
        {Child(pbDict, piVarGroup, u"G"), "G", "", ""},
        {Branch(pbDict), "", "", ""},
        {Branch(pbDict), "", "", ""},
        {Child(pbAlmGroups, piAlmGroup, u"A"), "", "A", ""},
        {Child(pbAlmGroups, piAlmGroup, u"B"), "", "B", ""},
        {Child(pbAlmGroups, piAlmGroup, u"B"), "", "", ""},
        {Child(pbDevices, piDevice, u"D", 0, piSerialPort), "", "", "D"},
        {Child(pbDevices, piDevice, u"D", 0, piSerialPort), "", "", ""},
        {Child(pbDevices, piDevice, u"D", 0, piSerialPort), "", "", "D"},
        {Branch(pbDevices), "", "", ""},
    };
    // Opening G sets the dictionary filter, again clears it, and again sets it; the branch clears
    // it and a second branch open leaves it clear. Alarm group B after A replaces the filter
    // instead of clearing it, and B again clears it. The device steps follow the same toggle, and
    // the device branch clears.
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        // Open changes only the filter of the node's own branch; the other two are checked to stay
        // as they were.
        r.Open(steps[i].node);
        EXPECT_EQ(U8(s.dictFilter), steps[i].dict);
        EXPECT_EQ(U8(s.almFilter), steps[i].alarm);
        EXPECT_EQ(U8(s.devFilter), steps[i].device);
    }
}

// Double clicking reaches the manager of each node kind with the node's text or data. A script
// folder reaches nothing.
TEST(PrjTreeOpen, EachKindOpensWithItsManager) {
    struct Case {
        PrjNode node;
        std::vector<std::string> calls;
    } cases[] = {
        {Child(pbPictures, piPicClosed, u"P"), {"OpenPicture(P)"}},
        {Child(pbScripts, piItem, u"s", 5, piScriptFolder), {"EditScriptCode(5)"}},
        {Child(pbScripts, piScriptFolder, u"k", 3), {}},
        {Child(pbRecipes, piItem, u"R"), {"EditRecipe(R)"}},
        {Child(pbNlt, piItem, u"T"), {"EditNlt(T)"}},
        {Child(pbVarLogs, piItem, u"L", 9), {"EditVarLog(9)"}},
        {Child(pbDevices, piSerialPort, u"COM1", 4), {"EditPort(4)"}},
        {Child(pbAlmGroups, piAlmGroup, u"A"), {"ShowAlarmPage()", "FillAlarmGrid()"}},
        {Child(pbAlmSend, piSMS, u"短信提醒"), {"ShowAlmSMSEditor()"}},
        {Child(pbUsers, piUser, u"u", 2, piUsersFolder), {"EditUser(2)"}},
        {Child(pbUsers, piSecGroup, u"g", 3, piSecGroupsFolder), {"EditGroup(3)"}},
        {Branch(pbSchedule), {"StartSchdEditor()"}},
        {Branch(pbLanguages), {"ShowLangEditor()"}},
    };
    // Fresh fakes per case, so calls holds only what this one Open did.
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.node.Text) + " image " + std::to_string(c.node.Image));
        FakeServices s;
        FakeAsk a;
        // A temporary rules object is enough: everything observable ends up in the fakes.
        TPrjTreeRules(s, a).Open(c.node);
        EXPECT_EQ(s.calls, c.calls);
    }
}

// confirms are the answers given in order, calls are the expected manager calls, and asked are the
// expected questions.
struct ActionCase {
    const char* action;
    PrjNode node;
    std::deque<bool> confirms;
    std::vector<std::string> calls;
    std::vector<std::string> asked;
};

// Besides reaching the right manager, each delete asks once and does nothing on No. Actions on the
// wrong kind of node do nothing and ask nothing: opening the picture branch, deleting the system
// group or deleting a port on a device node.
TEST(PrjTreeActions, EachActionReachesItsManagerAndDeletesAskFirst) {
    // Every delete question uses the same kAskDelete text, so one expected record serves them all.
    const std::string del = "confirm:" + U8(kAskDelete);
    const ActionCase cases[] = {
        {"actPicNew", Branch(pbPictures), {}, {"Main(actPicNew)"}, {}},
        {"actPicOpen", Child(pbPictures, piPicClosed, u"P"), {}, {"OpenPicture(P)"}, {}},
        {"actPicOpen", Branch(pbPictures), {}, {}, {}},
        {"actPicDel", Child(pbPictures, piPicOpen, u"P"), {}, {"DeletePicture(P)"}, {}},
        {"actPicCopy", Child(pbPictures, piPicOpen, u"P"), {}, {"CopyActivePicture()"}, {}},
        {"actAlmNew", Branch(pbAlmGroups), {}, {"NewAlarm()", "FillAlarmGrid()"}, {}},
        {"actAlarmSetting", Branch(pbAlmGroups), {}, {"ShowOptions(5)"}, {}},
        {"actLogSetting", Branch(pbVarLogs), {}, {"ShowOptions(6)"}, {}},
        {"actLangSetting", Branch(pbLanguages), {}, {"ShowOptions(3)"}, {}},
        // Every delete asks; No keeps the item.
        {"actAlmDel", Branch(pbAlmGroups), {true}, {"DeleteSelectedAlarm()", "FillAlarmGrid()"}, {del}},
        {"actAlmDel", Branch(pbAlmGroups), {false}, {}, {del}},
        {"actAlmGrpDel", Child(pbAlmGroups, piAlmGroup, u"A"), {true}, {"DeleteAlmGroup(A)", "FillAlarmGrid()"}, {del}},
        {"actAlmGrpDel", Child(pbAlmGroups, piAlmGroup, u"A"), {false}, {}, {del}},
        {"actRecpDel", Child(pbRecipes, piItem, u"R"), {true}, {"DeleteRecipe(R)"}, {del}},
        {"actRecpDel", Child(pbRecipes, piItem, u"R"), {false}, {}, {del}},
        {"actNltDel", Child(pbNlt, piItem, u"T"), {true}, {"DeleteNlt(T)"}, {del}},
        {"actNltDel", Child(pbNlt, piItem, u"T"), {false}, {}, {del}},
        {"actAppScrDel", Child(pbScripts, piItem, u"s", 5, piScriptFolder), {true}, {"DeleteScript(5)"}, {del}},
        {"actAppScrDel", Child(pbScripts, piItem, u"s", 5, piScriptFolder), {false}, {}, {del}},
        {"actVarGrpDel", Child(pbDict, piVarGroup, u"G"), {true}, {"DeleteVarGroup(G)"}, {del}},
        {"actVarGrpDel", Child(pbDict, piVarGroup, kSysVarGroupName), {true}, {}, {}},
        {"actLogDel", Child(pbVarLogs, piItem, u"L", 9), {true}, {"DeleteVarLog(9)"}, {del}},
        {"actConDelPort", Child(pbDevices, piOtherPort, u"P", 4), {true}, {"DeletePort(4)"}, {del}},
        {"actConDelPort", Child(pbDevices, piDevice, u"D", 4), {true}, {}, {}},
        {"actConDelDevice", Child(pbDevices, piDevice, u"D", 4), {false}, {}, {del}},
        {"actUsrDelUser", Child(pbUsers, piUser, u"u", 2), {true}, {"DeleteUser(2)"}, {del}},
        {"actUsrDelGroup", Child(pbUsers, piSecGroup, u"g", 3), {true}, {"DeleteGroup(3)"}, {del}},
        // The device's own port gets the new device.
        {"actConAddDevice", Child(pbDevices, piDevice, u"D", 4), {}, {"AddDevice(40)"}, {}},
        {"actConAddDevice", Child(pbDevices, piSerialPort, u"P", 4), {}, {"AddDevice(4)"}, {}},
        {"actConPortProp", Child(pbDevices, piSerialPort, u"P", 4), {}, {"EditPort(4)"}, {}},
        {"actConDeviceProp", Child(pbDevices, piDevice, u"D", 4), {}, {"EditDevice(4)"}, {}},
        {"actAppScrNewItem", Child(pbScripts, piScriptFolder, u"k", 6), {}, {"NewScript(6)"}, {}},
        {"actAppScrNewItem", Child(pbScripts, piItem, u"s", 6, piScriptFolder), {}, {}, {}},
        {"actAppScrEditProp", Child(pbScripts, piItem, u"s", 5, piScriptFolder), {}, {"EditScriptProps(5)"}, {}},
        {"actNltEdit", Child(pbNlt, piItem, u"T"), {}, {"EditNlt(T)"}, {}},
        {"actNltEdit", Child(pbRecipes, piItem, u"T"), {}, {}, {}},
        {"actRecpNew", Branch(pbRecipes), {}, {"NewRecipe()"}, {}},
        {"actLogNew", Branch(pbVarLogs), {}, {"NewVarLog()"}, {}},
        {"actLogEdit", Child(pbVarLogs, piItem, u"L", 9), {}, {"EditVarLog(9)"}, {}},
        {"actNltNew", Branch(pbNlt), {}, {"NewNlt()"}, {}},
        {"actConNewWiz", Branch(pbDevices), {}, {"NewPortWizard()"}, {}},
        {"actUsrAddUser", Branch(pbUsers), {}, {"AddUser()"}, {}},
        {"actUsrAddGroup", Branch(pbUsers), {}, {"AddGroup()"}, {}},
        {"actLangTable", Branch(pbLanguages), {}, {"ShowLangEditor()"}, {}},
        {"muEditSchd", Branch(pbSchedule), {}, {"StartSchdEditor()"}, {}},
        {"muAlarmSMS", Child(pbAlmSend, piSMS, u"短信提醒"), {}, {"ShowAlmSMSEditor()"}, {}},
    };
    // Each case gets its own fakes, so a scripted answer left unused cannot leak into the next
    // case.
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " on image " + std::to_string(c.node.Image));
        FakeServices s;
        FakeAsk a;
        // Copies the case's answers in; Confirm consumes them.
        a.confirms = c.confirms;
        // The node is passed by address; the null-node test shows that nullptr stands for no
        // selection.
        TPrjTreeRules(s, a).Execute(c.action, &c.node);
        EXPECT_EQ(s.calls, c.calls);
        EXPECT_EQ(a.asked, c.asked);
    }
}

// When GroupId answers kSuperAdminGroupId, deleting the group only warns with kSuperGroupWarn. It
// never asks for confirmation, so the queued Yes goes unused, and no manager is called.
TEST(PrjTreeActions, TheSuperAdministratorGroupIsKept) {
    FakeServices s;
    FakeAsk a;
    a.confirms = {true};
    s.groupId = kSuperAdminGroupId;
    const PrjNode g = Child(pbUsers, piSecGroup, u"g", 1, piSecGroupsFolder);
    TPrjTreeRules(s, a).Execute("actUsrDelGroup", &g);
    EXPECT_TRUE(s.calls.empty());
    EXPECT_EQ(a.asked, std::vector<std::string>{"warn:" + U8(kSuperGroupWarn)});
}

// With no node selected, each action answers false and neither calls a manager nor asks anything.
// This holds even for actions such as actVarGrpNew that could work from a branch.
TEST(PrjTreeActions, NoSelectionDoesNothing) {
    FakeServices s;
    FakeAsk a;
    TPrjTreeRules r(s, a);
    // The list mixes opens, deletes, edits, creates and a rename, so every kind of action is
    // checked against a null node.
    for (const char* act : {"actPicOpen", "actPicDel", "actRecpDel", "actVarGrpNew", "actConAddDevice", "actUsrDelUser",
                            "actAppScrEditItem", "actLogEdit", "actAlmGrpRename"})
        EXPECT_FALSE(r.Execute(act, nullptr)) << act;
    EXPECT_TRUE(s.calls.empty());
    EXPECT_TRUE(a.asked.empty());
}

// New and rename take the name typed into the input box; the parent of a new group is the group it
// was made under, or empty on the branch.
TEST(PrjTreeActions, NewAndRenameGroupsTakeTheTypedName) {
    // typed is what the input box answers; an empty string cancels it.
    struct Case {
        const char* action;
        PrjNode node;
        const char16_t* typed;
        std::vector<std::string> calls;
    } cases[] = {
        {"actVarGrpNew", Branch(pbDict), u"Pumps", {"NewVarGroup(,Pumps)"}},
        {"actVarGrpNew", Child(pbDict, piVarGroup, u"G"), u"Sub", {"NewVarGroup(G,Sub)"}},
        {"actVarGrpNew", Child(pbDict, piVarGroup, kSysVarGroupName), u"Sub", {}},
        {"actVarGrpNew", Branch(pbDict), u"", {}},
        {"actAlmGrpNew", Child(pbAlmGroups, piAlmGroup, u"A"), u"B", {"NewAlmGroup(A,B)"}},
        {"actVarGrpRename", Child(pbDict, piVarGroup, u"G"), u"H", {"RenameVarGroup(G,H)"}},
        {"actVarGrpRename", Child(pbDict, piVarGroup, u"G"), u"G", {}},
        {"actAlmGrpRename", Child(pbAlmGroups, piAlmGroup, u"A"), u"B", {"RenameAlmGroup(A,B)", "FillAlarmGrid()"}},
        {"actRecpRename", Child(pbRecipes, piItem, u"R"), u"S", {"RenameRecipe(R,S)"}},
    };
    // Cases that expect no calls: cancelling the box, typing the unchanged name for a rename, and
    // making a group under the system group.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + U8(c.typed));
        FakeServices s;
        FakeAsk a;
        // An empty typed name makes InputText answer false, so actVarGrpNew with u"" records
        // nothing.
        a.typed = c.typed;
        TPrjTreeRules(s, a).Execute(c.action, &c.node);
        // A renamed alarm group refills the alarm grid after the rename; a renamed variable group
        // or recipe is followed by no second call.
        EXPECT_EQ(s.calls, c.calls);
    }
}

}  // namespace
