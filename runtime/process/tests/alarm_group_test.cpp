// The alarm group tree read from AlmGroup.dat: numbers in line order, depth from leading
// blanks and tabs, path codes from group numbers, containment by parents, the editor's
// files read back, and the load's failures.
#include <gtest/gtest.h>

#include <fstream>

#include "nd/GroupMgr.h"
#include "nd/codepage.h"
#include "nd/process/AlmGroup.h"
#include "nd/test/tempdir.h"

namespace {

using nd::UString;
using nd::rt::CAlarmGroupTree;

// The text is written as UTF-16LE with a byte-order mark, in binary mode so each \r\n pair reaches
// the file byte for byte and no stream newline translation can alter it.
void WriteText(const std::string& path, const UString& text) {
    const std::string b = nd::EncodeUtf16LeBom(text);
    std::ofstream(path, std::ios::binary).write(b.data(), std::streamsize(b.size()));
}

// One group reduced to what the cases compare: its number, name, path code and the number of its
// parent, which is 0 for a group at the top level.
struct Group {
    int number;
    UString name, code;
    int parent;
};

// Numbers run from 1 because 0 is the root that top-level groups name as their parent; numbers
// with no node are skipped, so the tab-led case yields only {2, A} and never a group numbered 1.
std::vector<Group> Groups(const CAlarmGroupTree& t) {
    std::vector<Group> out;
    for (int i = 1; i < t.Size(); ++i)
        if (const CAlarmGroupTree::Node* n = t.Find(i)) out.push_back({n->number, n->name, n->code, n->parent->number});
    return out;
}

// EXPECT_EQ on two vectors of Group needs this; it is found by argument lookup because Group sits
// in the same namespace.
bool operator==(const Group& a, const Group& b) {
    return a.number == b.number && a.name == b.name && a.code == b.code && a.parent == b.parent;
}
// gtest's print hook, so a failed comparison shows names and codes as UTF-8 text rather than raw
// bytes.
void PrintTo(const Group& g, std::ostream* os) {
    *os << g.number << " " << nd::ToUtf8(g.name) << " " << nd::ToUtf8(g.code) << " <" << g.parent;
}

// The first line of the file is a heading and never a group, so "head" and the lone "groups" add
// nothing. Each leading blank or tab adds one level, so "\t C" is at depth 2. A code is the
// parent's code followed by the group's number in two digits: C under B under A gives "01" + "02"
// + "03".
TEST(AlarmGroups, LinesBecomeNumberedGroupsUnderTheirParents) {
    const struct {
        const char* name;
        const char16_t* text;
        std::vector<Group> groups;
    } cases[] = {
        {"tabs", u"head\r\nA\r\n\tB\r\n\tC\r\nD\r\n",
         {{1, u"A", u"01", 0}, {2, u"B", u"0102", 1}, {3, u"C", u"0103", 1}, {4, u"D", u"04", 0}}},
        {"blanks as the editor writes them", u"\r\nA\r\n B\r\n  C\r\n D\r\n",
         {{1, u"A", u"01", 0}, {2, u"B", u"0102", 1}, {3, u"C", u"010203", 2}, {4, u"D", u"0104", 1}}},
        {"blanks and tabs mixed", u"\r\nA\r\n B\r\n\t C\r\n",
         {{1, u"A", u"01", 0}, {2, u"B", u"0102", 1}, {3, u"C", u"010203", 2}}},
        // nothing at depth 0 to hang on: dropped, its number used up
        {"tab-led first group", u"\r\n\tX\r\nA\r\n", {{2, u"A", u"02", 0}}},
        {"inner blanks are part of the name", u"\r\nPump  1\r\n", {{1, u"Pump  1", u"01", 0}}},
        {"only the first line", u"groups\r\n", {}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh directory, so no case reads a file left by another.
        nd::test::TempDir dir("almgrp");
        WriteText(dir.File("AlmGroup.dat"), c.text);
        CAlarmGroupTree t;
        EXPECT_EQ(t.Load(dir.Path()), 0) << c.name;
        EXPECT_EQ(Groups(t), c.groups) << c.name;
    }
}

// With no file Load returns 6000. The third line holds only a blank with no name after it, and the
// load returns 6002 there, so B on the following line is never read.
TEST(AlarmGroups, AFileThatCannotBeReadWhole) {
    nd::test::TempDir dir("almgrp");
    CAlarmGroupTree t;
    EXPECT_EQ(t.Load(dir.Path()), 6000);
    WriteText(dir.File("AlmGroup.dat"), u"\r\nA\r\n \r\nB\r\n");
    EXPECT_EQ(t.Load(dir.Path()), 6002);
    EXPECT_EQ(t.FindByName(u"A"), 1);  // what was read before stays
    EXPECT_EQ(t.FindByName(u"B"), -1);
}

TEST(AlarmGroups, ContainsFollowsParentsAndKnowsOnlyGroupsWithNodes) {
    CAlarmGroupTree t;
    // The lines give A=1, B=2 and C=3 under A, E=4 under C (depth 2), and D=5 at the top; the
    // empty first line is the heading.
    ASSERT_EQ(t.LoadLines({u"", u"A", u"\tB", u"\tC", u"\t\tE", u"D"}), 0);
    // Containment follows parent links, so A holds E through C. A group contains itself, and 0,
    // the root, contains every group with a node, including itself.
    const struct { int outer, inner, in; } cases[] = {
        {1, 3, 1}, {3, 1, 0}, {1, 1, 1}, {1, 4, 1}, {3, 4, 1}, {2, 4, 0}, {5, 1, 0},
        {0, 1, 1}, {0, 5, 1}, {0, 0, 1},
        // numbers without a node, as a damaged definition or rule may carry them
        {0, 6, 0}, {0, -1, 0}, {0, 65535, 0}, {6, 1, 0}, {-1, 1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(t.Contains(c.outer, c.inner), c.in) << c.outer << " " << c.inner;
    // The root answers to the empty name. Names match case for case, so "e" does not find E, and
    // an unknown number has an empty name.
    EXPECT_EQ(t.FindByName(u""), 0);
    EXPECT_EQ(t.FindByName(u"E"), 4);
    EXPECT_EQ(t.FindByName(u"e"), -1);
    EXPECT_EQ(t.Name(3), u"C");
    EXPECT_EQ(t.Name(99), u"");
}

TEST(AlarmGroups, NumbersFrom256TakeThreeDigitsInTheCode) {
    std::vector<UString> lines{u"", u"Top"};
    // G0 through G254 sit at depth 1 under Top and take numbers 2 through 256.
    for (int i = 0; i < 255; ++i) lines.push_back(u" G" + nd::FromUtf8(std::to_string(i)));
    // Two blanks put Deep under the last depth-1 group, G254, so it gets number 257. Its code is
    // 256's code "01100" followed by "101".
    lines.push_back(u"  Deep");
    CAlarmGroupTree t;
    ASSERT_EQ(t.LoadLines(lines), 0);
    EXPECT_EQ(t.Find(256)->code, u"01100");
    EXPECT_EQ(t.Find(257)->code, u"01100101");
    EXPECT_EQ(t.Contains(1, 257), 1);
    // Group 2 is G0, a sibling of 256 under Top, so it is not on 257's parent chain.
    EXPECT_EQ(t.Contains(2, 257), 0);  // "0102" is no parent of "01100101"
}

// The editor's golden files and its writer: every group by the editor's number, and
// containment as the editor's own codes give it.
TEST(AlarmGroups, TheEditorsFilesReadBackGroupForGroup) {
    const struct {
        const char* file;
        std::vector<Group> groups;
    } golden[] = {
        {"AlmGroup.Dat",
         {{1, u"全厂", u"01", 0}, {2, u"锅炉", u"0102", 1}, {3, u"一号炉", u"010203", 2}, {4, u"水泵", u"0104", 1},
          {5, u"办公", u"05", 0}}},
        {"AlmGroup_empty.dat", {}},
    };
    for (const auto& g : golden) {
        nd::test::TempDir dir("almgrp");
        std::ifstream in(std::string(ND_DATA_GOLDEN_DIR) + "/" + g.file, std::ios::binary);
        // The golden file is copied under the name AlmGroup.dat because Load looks for that name
        // in the directory it is given, and one golden file is spelled "AlmGroup.Dat".
        std::ofstream(dir.File("AlmGroup.dat"), std::ios::binary) << in.rdbuf();
        CAlarmGroupTree t;
        EXPECT_EQ(t.Load(dir.Path()), 0) << g.file;
        EXPECT_EQ(Groups(t), g.groups) << g.file;
    }
    nd::test::TempDir dir("almgrp");
    nd::TAlmGroupMgr editor(dir.Path(), nullptr, nullptr);
    // The editor's load state is cleared before groups are added one by one. Its depths start at 1
    // where the file's start at 0.
    editor.ResetLoadState();
    const std::pair<int, const char16_t*> tree[] = {{1, u"全厂"}, {2, u"锅炉"}, {3, u"一号炉"}, {3, u"二号炉"},
                                                    {2, u"水泵"}, {1, u"动力"}, {2, u"配电"}};
    for (const auto& [depth, name] : tree) ASSERT_TRUE(editor.AddLoadedGroup(depth, name));
    // Rebuild runs after the last group is added and before the write, and before Names and Codes
    // are read below.
    editor.Rebuild();
    ASSERT_TRUE(editor.WriteCompiled(dir.Path(), nullptr));
    CAlarmGroupTree t;
    ASSERT_EQ(t.Load(dir.Path()), 0);
    const auto& names = editor.Names();
    const auto& codes = editor.Codes();
    // The editor's Names hold slot 0 just as Size counts the root, so both loops start at 1.
    ASSERT_EQ(size_t(t.Size()), names.size());
    for (size_t i = 1; i < names.size(); ++i) {
        EXPECT_EQ(t.FindByName(names[i]), editor.IndexOf(names[i]));
        for (size_t j = 1; j < names.size(); ++j)
            EXPECT_EQ(t.Contains(int(i), int(j)) == 1, codes[j].compare(0, codes[i].size(), codes[i]) == 0)
                << nd::ToUtf8(names[i]) << " " << nd::ToUtf8(names[j]);
    }
}

}  // namespace
