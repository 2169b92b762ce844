// The group trees: codes, files, bad lines, the level and sibling caps, rename and
// delete with their follow-ups, filters, and the runtime's reading of AlmGroup.dat.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dict_fixture.h"
#include "nd/codepage.h"
#include "nd/files.h"
#include "nd/shell/names.h"
#include "nd/ui/msgbox.h"
#include "runtime_reader.h"

using namespace nd;
using fake::DictEnv;

namespace {

void WriteText(const std::string& path, const UString& text) {
    // The text is written as UTF-16LE with a byte order mark. The temporary stream is closed at
    // the end of the statement, so the file is complete before the next Load reads it.
    const std::string b = EncodeUtf16LeBom(text);
    std::ofstream(path, std::ios::binary).write(b.data(), std::streamsize(b.size()));
}

// prefix + number (built by appending: GCC 12 warns falsely about "lit" + temporary).
UString Numbered(const char16_t* prefix, size_t n) {
    // For example, Numbered(u"L", 3) gives "L3".
    UString s = prefix;
    s += FromUtf8(std::to_string(n));
    return s;
}

// Drops entry 0, which every list has before the named groups and which DisplayList shows as "".
// The vector must not be empty.
std::vector<UString> Tail(const std::vector<UString>& v) { return {v.begin() + 1, v.end()}; }

// The fixture members used below (dir, groups, reports, names, alarms, view, log, dict, Add) come
// from DictEnv.
class GroupTest : public ::testing::Test, public DictEnv {};

TEST_F(GroupTest, VarGroupFileOfTheExampleLoadsAndWritesBack) {
    // A round trip: the sample file is loaded, then deleted, then saved anew. The new file must
    // match the sample byte for byte.
    std::filesystem::copy_file(fake::Golden("VarGroup.Dat"), dir.File("VarGroup.Dat"));
    ASSERT_TRUE(groups->Load());
    EXPECT_EQ(Tail(groups->Names()), (std::vector<UString>{u"系统变量组", u"A", u"B"}));
    EXPECT_EQ(Tail(groups->Codes()), (std::vector<UString>{u"01", u"02", u"0201"}));
    // Display texts indent one blank per level below the top. B is A's child, so it shows as " B".
    EXPECT_EQ(groups->DisplayList(), (std::vector<UString>{u"", u"系统变量组", u"A", u" B"}));
    std::filesystem::remove(dir.File("VarGroup.Dat"));
    ASSERT_TRUE(groups->Save());
    EXPECT_EQ(fake::ReadFile(dir.File("VarGroup.Dat")), fake::ReadFile(fake::Golden("VarGroup.Dat")));
    EXPECT_TRUE(reports.got.empty());
}

TEST_F(GroupTest, BadLinesAreSkippedWithAWarningAndTheRestIsRead) {
    // Each case gives a file text, the display list expected after Load, and the count of warnings
    // expected. In the first case "   X" is two levels below A and "    Y" hangs from it. Both are
    // dropped, one warning each, and C is read at the top again.
    const struct { const char16_t* text; std::vector<UString> display; size_t warnings; } cases[] = {
        // two levels deeper than the line before: skipped, and its own child with it
        {u"\r\nA\r\n   X\r\n    Y\r\n B\r\nC\r\n", {u"", u"系统变量组", u"A", u" B", u"C"}, 2},
        // a name that differs only in letter case
        {u"\r\nA\r\n B\r\na\r\nD\r\n", {u"", u"系统变量组", u"A", u" B", u"D"}, 1},
        // tabs indent as blanks do; the built-in line and empty lines are skipped silently
        {u"\r\n系统变量组\r\nA\r\n\tB\r\n\r\n  C\r\n", {u"", u"系统变量组", u"A", u" B", u"  C"}, 0},
        // below the built-in group a first line may go one level deeper, not two
        {u"\r\n B\r\n  C\r\nA\r\n", {u"", u"系统变量组", u" B", u"  C", u"A"}, 0},
        {u"\r\n  B\r\nA\r\n", {u"", u"系统变量组", u"A"}, 1},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the warning count covers only the file of that case.
        reports.got.clear();
        WriteText(dir.File("VarGroup.Dat"), c.text);
        ASSERT_TRUE(groups->Load());
        EXPECT_EQ(groups->DisplayList(), c.display) << ToUtf8(c.text);
        EXPECT_EQ(reports.Count(ReportKind::Warning), c.warnings) << ToUtf8(c.text);
    }
}

// The path of the Excel import: groups added one by one after a reset.
TEST_F(GroupTest, AddLoadedGroupAnswersWhetherTheGroupWasAdded) {
    // Clear followed by ResetLoadState starts an empty load, with no built-in group. The first
    // added group therefore gets code 01 here, while in the other tests the built-in group takes
    // 01.
    groups->Clear();
    groups->ResetLoadState();
    // A trace of the steps. A goes in at depth 1. " B " is trimmed and goes under A. C at depth 4
    // is two levels below B and is refused. C at depth 3 goes under B. D at depth 0 goes to the
    // top level, like depth 1. "a" repeats A apart from letter case. "  " is empty once trimmed. E
    // goes under D and F goes to the top.
    const struct { int depth; const char16_t* name; bool added; } steps[] = {
        {1, u"A", true}, {2, u" B ", true}, {4, u"C", false}, {3, u"C", true}, {0, u"D", true},
        {1, u"a", false}, {1, u"  ", false}, {2, u"E", true}, {1, u"F", true},
    };
    for (const auto& s : steps) EXPECT_EQ(groups->AddLoadedGroup(s.depth, s.name), s.added) << ToUtf8(s.name);
    // Names and codes are only read after Rebuild, which follows the one-by-one adds.
    groups->Rebuild();
    EXPECT_EQ(Tail(groups->Names()), (std::vector<UString>{u"A", u"B", u"C", u"D", u"E", u"F"}));
    EXPECT_EQ(Tail(groups->Codes()), (std::vector<UString>{u"01", u"0101", u"010101", u"02", u"0201", u"03"}));
    // IndexOf trims and ignores letter case, so " b " finds B at index 2. The empty name is index
    // 0, and an unknown name answers -1.
    EXPECT_EQ(groups->IndexOf(u" b "), 2);
    EXPECT_EQ(groups->IndexOf(u""), 0);
    EXPECT_EQ(groups->IndexOf(u"X"), -1);
    EXPECT_EQ(groups->GetCode(u"*"), u"");
}

TEST_F(GroupTest, NewGroupsStopAtTheEighthLevelAnd255Siblings) {
    GroupNode* parent = nullptr;
    // Builds the chain L1 > L2 > ... > L9. Each new group is made a child of the one made before
    // it.
    for (int level = 1; level <= 9; ++level) {
        ASSERT_TRUE(groups->NewGroup(parent, Numbered(u"L", size_t(level))));
        parent = groups->FindNode(Numbered(u"L", size_t(level)));
        ASSERT_NE(parent, nullptr);
    }
    EXPECT_EQ(groups->FindNode(u"L8")->Level(), 8);
    EXPECT_EQ(groups->FindNode(u"L9")->Level(), 8);       // a sibling, not a ninth level
    // The built-in group holds 01, so L1 is 02. Each level below adds two hex digits, so the code
    // for eight levels has 16 digits, and L9 ends in 02 as L8's second sibling.
    EXPECT_EQ(groups->GetCode(u"L9"), u"0201010101010102");

    GroupNode* top = groups->FindNode(u"L1");
    // Fills L1 up to kMaxGroupSiblings children. L2 is already child 1, so the loop starts at 1.
    // S254 is child 255 and gets the last two-digit code, FF, which gives "02FF".
    for (size_t i = top->children.size(); i < kMaxGroupSiblings; ++i)
        ASSERT_TRUE(groups->NewGroup(top, Numbered(u"S", size_t(i))));
    EXPECT_EQ(groups->GetCode(u"S254"), u"02FF");
    reports.got.clear();
    EXPECT_FALSE(groups->NewGroup(top, u"S255"));
    EXPECT_EQ(reports.Count(ReportKind::Warning), 1u);
    EXPECT_EQ(groups->IndexOf(u"S255"), -1);
    // The same cap when a file holds a 256th sibling.
    UString text = u"\r\n";
    for (int i = 0; i < 256; ++i) text += Numbered(u"G", size_t(i)) + u"\r\n";
    WriteText(dir.File("AlmGroup.Dat"), text);
    TAlmGroupMgr alm(dir.Path(), &names, &alarms);
    ASSERT_TRUE(alm.Load());
    EXPECT_EQ(alm.Names().size(), 256u);
    EXPECT_EQ(alm.IndexOf(u"G255"), -1);
}

TEST_F(GroupTest, NamesAreCheckedTrimmedAndUniqueIgnoringCase) {
    // "Pump" counts as taken for the name check. The group " A " is created after trimming, so it
    // is stored as "A".
    names.taken = {u"Pump"};
    ASSERT_TRUE(groups->NewGroup(nullptr, u" A "));
    // In order, these are: an empty name, a name used elsewhere in the project, A again in other
    // letter case, the built-in group's name, and a free name.
    const struct { const char16_t* name; bool ok; } cases[] = {
        {u"", false}, {u"Pump", false}, {u"a", false}, {u"系统变量组", false}, {u"B", true},
    };
    for (const auto& c : cases) EXPECT_EQ(groups->NewGroup(nullptr, c.name), c.ok) << ToUtf8(c.name);
    EXPECT_EQ(Tail(groups->Names()), (std::vector<UString>{u"系统变量组", u"A", u"B"}));
}

TEST_F(GroupTest, RenameReplacesTheGroupOfEveryVariable) {
    ASSERT_TRUE(groups->NewGroup(nullptr, u"A"));
    ASSERT_TRUE(groups->NewGroup(groups->FindNode(u"A"), u"A1"));
    DictVar* x = Add(u"x", VarKind::Int, u"A");
    // Set to a value other than 0 so the test can show that the rename resets VarGrp.
    x->VarGrp = 2;
    DictVar* y = Add(u"y", VarKind::Int, u"A1");
    view.filter = u"A";
    log.calls.clear();
    ASSERT_TRUE(groups->RenameGroup(groups->FindNode(u"A"), u"Boiler"));
    EXPECT_EQ(x->VarGrpName, u"Boiler");
    EXPECT_EQ(x->VarGrp, 0);
    // y belongs to A1, which is a child of A. Its group name stays, so only variables directly in
    // the renamed group change.
    EXPECT_EQ(y->VarGrpName, u"A1");
    EXPECT_EQ(view.filter, u"Boiler");
    // The code does not change, because codes follow position, not name.
    EXPECT_EQ(groups->GetCode(u"Boiler"), u"02");
    EXPECT_EQ(log.calls.back(), "view.refresh");
    // Renaming to the current name succeeds. The built-in group cannot be renamed. A name equal to
    // an existing group apart from letter case is refused.
    EXPECT_TRUE(groups->RenameGroup(groups->FindNode(u"Boiler"), u"Boiler"));
    EXPECT_FALSE(groups->RenameGroup(groups->FindNode(u"系统变量组"), u"Sys"));
    EXPECT_FALSE(groups->RenameGroup(groups->FindNode(u"A1"), u"boiler"));
    EXPECT_EQ(Tail(groups->DisplayList()), (std::vector<UString>{u"系统变量组", u"Boiler", u" A1"}));
}

TEST_F(GroupTest, DeleteClearsTheWholeSubtreeOnly) {
    // Builds A > A1 > A11, then B and A2x. A2x starts with "A" but is not in A's subtree, so it
    // shows that deletion goes by tree, not by name prefix.
    for (const auto& [parent, name] : std::vector<std::pair<const char16_t*, const char16_t*>>{
             {nullptr, u"A"}, {u"A", u"A1"}, {u"A1", u"A11"}, {nullptr, u"B"}, {nullptr, u"A2x"}}) {
        ASSERT_TRUE(groups->NewGroup(parent ? groups->FindNode(parent) : nullptr, name));
    }
    const struct { const char16_t* var; const char16_t* group; bool cleared; } vars[] = {
        {u"a", u"A", true}, {u"a1", u"A1", true}, {u"a11", u"A11", true}, {u"b", u"B", false},
        {u"sys", u"系统变量组", false}, {u"none", u"", false}, {u"c", u"A2x", false},
    };
    for (const auto& v : vars) Add(v.var, VarKind::Int, v.group);
    // The filter names a group inside the deleted subtree, so it must fall back to "" (all
    // groups).
    view.filter = u"A11";
    ASSERT_TRUE(groups->DeleteGroup(groups->FindNode(u"A")));
    for (const auto& v : vars)
        EXPECT_EQ(dict->FindItem(v.var)->VarGrpName, v.cleared ? u"" : v.group) << ToUtf8(v.var);
    EXPECT_EQ(view.filter, u"");
    EXPECT_EQ(Tail(groups->Names()), (std::vector<UString>{u"系统变量组", u"B", u"A2x"}));
    // Before the delete the codes were: built-in 01, A 02, B 03, A2x 04. With A gone, A2x moves up
    // to 03.
    EXPECT_EQ(groups->GetCode(u"A2x"), u"03");
    // Deleting the node that Branch() returns is refused.
    EXPECT_FALSE(groups->DeleteGroup(groups->Branch()));
    // DeleteGroup saved the file by itself. The size is a 2-byte BOM plus 2 bytes for each UTF-16
    // unit: CRLF of the leading empty line (2), the built-in name with CRLF (7), "B" with CRLF (3)
    // and "A2x" with CRLF (5). That gives 2 + 2·17 = 36 bytes.
    EXPECT_EQ(fake::ReadFile(dir.File("VarGroup.Dat")).size(), 2 + 2 * (2 + 7 + 3 + 5u));
}

TEST_F(GroupTest, FiltersSelectAGroupWithItsSubtree) {
    ASSERT_TRUE(groups->NewGroup(nullptr, u"A"));
    ASSERT_TRUE(groups->NewGroup(groups->FindNode(u"A"), u"A1"));
    ASSERT_TRUE(groups->NewGroup(nullptr, u"B"));
    // A group filter takes in its own subtree only. An item with no group fails a named filter.
    // The filters "*" and "" take in every item, and so does a filter naming no group. Filter
    // names ignore letter case. The built-in group's filter does not take in A.
    const struct { const char16_t* filter; const char16_t* item; bool in; } cases[] = {
        {u"A", u"A", true}, {u"A", u"A1", true}, {u"A1", u"A", false}, {u"A", u"B", false},
        {u"A", u"", false}, {u"*", u"", true}, {u"", u"B", true}, {u"Nope", u"A1", true},
        {u"a", u"A1", true}, {u"系统变量组", u"A", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InGroupFilter(*groups, c.filter, c.item), c.in) << ToUtf8(c.filter) << " / " << ToUtf8(c.item);
    // A plain prefix test on code text that respects letter case, so "0A" does not match "0a01".
    // The empty prefix matches everything.
    const struct { const char16_t* prefix; const char16_t* code; bool in; } codes[] = {
        {u"", u"", true}, {u"01", u"0102", true}, {u"0102", u"01", false}, {u"0A", u"0a01", false},
    };
    for (const auto& c : codes) EXPECT_EQ(StartsWithGroupCode(c.prefix, c.code), c.in);
}

TEST_F(GroupTest, MissingOrUnwritableGroupFilesAreReported) {
    // Nothing has written VarGroup.Dat yet, so Load fails and reports one error.
    EXPECT_FALSE(groups->Load());
    EXPECT_EQ(reports.Count(ReportKind::Error), 1u);
    TVarGroupMgr ro(dir.File("no/such"), &names, dict.get());
    ro.BeginLoad();
    ro.Rebuild();
    // Three errors in total means NewGroup answered true although its own save failed. That is why
    // Save runs as well, after the `&&`.
    EXPECT_FALSE(ro.NewGroup(nullptr, u"A") && ro.Save());
    EXPECT_EQ(reports.Count(ReportKind::Error), 3u);   // Load, and the save of NewGroup and Save
    fake::Msgs cm;
    TAlmGroupMgr alm(dir.File("no/such"), &names, &alarms);
    alm.Rebuild();
    // Writing into a folder that does not exist fails and adds one compile message of level 3.
    EXPECT_FALSE(alm.WriteCompiled(dir.File("no/such/RunTime"), &cm));
    ASSERT_EQ(cm.Count(3), 1);
}

// The alarm groups: the project file, the compiled file, and what the runtime reads.
TEST_F(GroupTest, AlarmGroupFilesAndTheRuntimeTree) {
    std::filesystem::copy_file(fake::Golden("AlmGroup.Dat"), dir.File("AlmGroup.Dat"));
    // The project file copied in above is also the expected compiled file, so the compiled output
    // must be byte-identical to its source.
    TAlmGroupMgr alm(dir.Path(), &names, &alarms);
    ASSERT_TRUE(alm.Load());
    // Editor codes follow position in the tree: 0101 is the first child of 01.
    EXPECT_EQ(Tail(alm.Codes()), (std::vector<UString>{u"01", u"0101", u"010101", u"0102", u"02"}));
    const std::string rt = dir.File("RunTime");
    std::filesystem::create_directory(rt);
    fake::Msgs cm;
    ASSERT_TRUE(alm.WriteCompiled(rt, &cm));
    const auto compiled = fake::ReadFile(rt + "/AlmGroup.dat");
    EXPECT_EQ(compiled, fake::ReadFile(fake::Golden("AlmGroup.Dat")));

    std::vector<rt::Group> tree;
    // A result of 0 is success. The tree holds entry 0 plus five groups.
    ASSERT_EQ(rt::LoadAlmGroups(compiled, tree), 0);
    ASSERT_EQ(tree.size(), 6u);
    // Runtime codes differ from editor codes. Each level's two digits are that group's own number,
    // so 一号炉, number 3 under 锅炉 (number 2) under 全厂 (number 1), gets 010203. The numbers are also
    // the editor's IndexOf values.
    const struct { int number; const char16_t* name; const char16_t* code; int parent; } expect[] = {
        {1, u"全厂", u"01", 0}, {2, u"锅炉", u"0102", 1}, {3, u"一号炉", u"010203", 2}, {4, u"水泵", u"0104", 1},
        {5, u"办公", u"05", 0},
    };
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(tree[i + 1].number, expect[i].number);
        EXPECT_EQ(tree[i + 1].name, expect[i].name);
        EXPECT_EQ(tree[i + 1].code, expect[i].code);
        // parent indexes into tree. Top-level groups point to entry 0, whose number is 0.
        EXPECT_EQ(tree[size_t(tree[i + 1].parent)].number, expect[i].parent);
        EXPECT_EQ(alm.IndexOf(expect[i].name), expect[i].number);   // the same numbering
    }

    // Rename and delete reach the alarms.
    log.calls.clear();
    ASSERT_TRUE(alm.RenameGroup(alm.FindNode(u"水泵"), u"泵房"));
    ASSERT_TRUE(alm.DeleteGroup(alm.FindNode(u"锅炉")));
    // A rename reports the old and new group and then refills the alarm grid. Deleting 锅炉 reports
    // a replacement with an empty name and no refill. 锅炉's child 一号炉 goes with it.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"alarm.group 水泵->泵房", "alarm.fill", "alarm.group 锅炉->"}));
    EXPECT_EQ(Tail(alm.DisplayList()), (std::vector<UString>{u"全厂", u" 泵房", u"办公"}));
}

TEST_F(GroupTest, CompiledAlarmGroupsWithoutGroups) {
    TAlmGroupMgr alm(dir.Path(), &names, &alarms);
    alm.Rebuild();
    const std::string rt = dir.File("RunTime");
    std::filesystem::create_directory(rt);
    // A null message list is accepted when nothing fails.
    ASSERT_TRUE(alm.WriteCompiled(rt, nullptr));
    const auto f = fake::ReadFile(rt + "/AlmGroup.dat");
    EXPECT_EQ(f, fake::ReadFile(fake::Golden("AlmGroup_empty.dat")));
    std::vector<rt::Group> tree;
    EXPECT_EQ(rt::LoadAlmGroups(f, tree), 0);
    EXPECT_EQ(tree.size(), 1u);
}

TEST(RuntimeAlmGroups, TabsAndBlanksBothIndent) {
    // The runtime reader treats one tab like one blank. Each line's number is its position among
    // the group lines, so D, the fourth line, is 04. In case 3, "\tA" has no parent and is not
    // added, but it still takes number 1, so B is 02. In case 4 an empty line between groups gives
    // 6002, and only A is read.
    const struct { const char16_t* text; int result; std::vector<UString> codes; } cases[] = {
        {u"\r\nA\r\n\tB\r\n\tC\r\nD\r\n", 0, {u"01", u"0102", u"0103", u"04"}},
        {u"\r\nA\r\n B\r\n C\r\nD\r\n", 0, {u"01", u"0102", u"0103", u"04"}},
        {u"\r\n\tA\r\nB\r\n", 0, {u"02"}},               // no parent: not added, number used up
        {u"\r\nA\r\n\r\nB\r\n", 6002, {u"01"}},
    };
    for (const auto& c : cases) {
        const std::string b = EncodeUtf16LeBom(c.text);
        std::vector<rt::Group> tree;
        EXPECT_EQ(rt::LoadAlmGroups(std::vector<uint8_t>(b.begin(), b.end()), tree), c.result);
        std::vector<UString> codes;
        for (size_t i = 1; i < tree.size(); ++i) codes.push_back(tree[i].code);
        EXPECT_EQ(codes, c.codes) << ToUtf8(c.text);
    }
}

// What the open project's name sources answer for the shell's check.
struct ProjectNames final : shell::IDataNames {
    // The project offers no alarm groups, one variable group named Tank, and two variables named
    // Pump and Pump1.
    int AlarmGroupIndexOf(UStringView) const override { return -1; }
    int VarGroupIndexOf(UStringView n) const override { return n == u"Tank" ? 1 : -1; }
    bool DictVariableExists(UStringView n) const override { return n == u"Pump" || n == u"Pump1"; }
};

// Managers given no name service still check every name through the shell, whatever
// MaxSysVar says: badly formed names and names of other project items are refused with
// the shell's message, and copies get the next free name of the series.
TEST(ShellNames, ManagersWithoutANameServiceUseTheShellsCheck) {
    ProjectNames data;
    // Only the second name source is set. The call with {} at the end clears them all again for
    // later tests.
    shell::SetNameSources({nullptr, &data, nullptr, nullptr});
    std::vector<UString> shown;
    // Records each message text instead of showing a box, and answers OK. The previous handler is
    // put back at the end.
    auto previous = ui::SetMsgBoxHandler([&](int, const UString& t) {
        shown.push_back(t);
        return ui::mrOk;
    });
    for (const char16_t* maxSysVar : {u"", u"0", u"40"}) {
        SCOPED_TRACE(ToUtf8(maxSysVar));
        // A fresh folder for each MaxSysVar value, so no group file from one round affects the
        // next.
        fake::TempDir dir;
        fake::Settings settings;
        settings.text = maxSysVar;
        DictContext ctx;
        ctx.projectFolder = dir.Path();
        ctx.settings = &settings;
        TDictMgr dict(ctx);
        TVarGroupMgr groups(dir.Path(), nullptr, &dict);
        TAlmGroupMgr alarms(dir.Path(), nullptr, nullptr);
        for (TGroupMgrBase* g : std::initializer_list<TGroupMgrBase*>{&groups, &alarms}) {
            g->BeginLoad();
            g->Rebuild();
            const struct { const char16_t* name; bool ok; } cases[] = {
                {u"1st", false}, {u"Pump", false}, {u"Tank", false}, {u"a.b", false}, {u"Mixer", true},
            };
            for (const auto& c : cases) {
                shown.clear();
                EXPECT_EQ(g->NewGroup(nullptr, c.name), c.ok) << ToUtf8(c.name);
                // Each refusal shows exactly one message, the shell's own. An accepted name shows
                // none.
                EXPECT_EQ(shown.size(), c.ok ? 0u : 1u) << ToUtf8(c.name);  // the shell's own message
            }
        }
        auto pump = fake::MakeVar(u"Pump", VarKind::Int);
        const DictVar* copy = dict.CopyNew(*pump);
        ASSERT_NE(copy, nullptr);
        // The shell reports Pump and Pump1 as existing variables, so the copy takes the next free
        // name in the series, Pump2.
        EXPECT_EQ(copy->Name, u"Pump2");
    }
    ui::SetMsgBoxHandler(previous);
    shell::SetNameSources({});
}

// The open project's alarm group index by name, for the alarm windows of compiled pictures.
TEST_F(GroupTest, FindAlmGroupIndexAnswersForTheOpenProject) {
    TAlmGroupMgr alm(dir.Path(), &names, &alarms);
    alm.BeginLoad();
    alm.Rebuild();
    ASSERT_TRUE(alm.NewGroup(nullptr, u"Boiler"));
    ASSERT_TRUE(alm.NewGroup(alm.FindNode(u"Boiler"), u"Burner"));
    // While the manager is set as the project's, names are trimmed and letter case is ignored, so
    // " burner " finds Burner. Blank names answer 0 either way. With no project set, every named
    // lookup answers -1.
    const struct { const char16_t* name; int open; int closed; } cases[] = {
        {u"", 0, 0},           {u"  ", 0, 0},         {u"Boiler", alm.IndexOf(u"Boiler"), -1},
        {u" burner ", alm.IndexOf(u"Burner"), -1}, {u"Nothing", -1, -1},
    };
    // Makes sure the expected indexes in the table are real ones. Otherwise a -1 there would hide
    // a failure behind the answer for a closed project.
    ASSERT_GT(alm.IndexOf(u"Burner"), 0);
    SetProjectAlmGroupMgr(&alm);
    for (const auto& c : cases) EXPECT_EQ(FindAlmGroupIndex(c.name), c.open) << ToUtf8(c.name);
    SetProjectAlmGroupMgr(nullptr);
    for (const auto& c : cases) EXPECT_EQ(FindAlmGroupIndex(c.name), c.closed) << ToUtf8(c.name);
}

}  // namespace
