// The editor's decisions without windows: command line, settings, recent projects,
// delayed calls, the help list and the wizard's checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../tests/project_fixture.h"
#include "nd/maker/DelayedCalls.h"
#include "nd/maker/EnvOption.h"
#include "nd/maker/HelpList.h"
#include "nd/maker/MruColors.h"
#include "nd/maker/NewPrjCheck.h"
#include "nd/maker/Startup.h"
#include "nd/shell/EditorIni.h"

namespace fs = std::filesystem;
using namespace nd::maker;
using nd::UString;

namespace {

// One command-line case: its arguments, the action expected and whether a project file is expected
// back.
struct ArgCase {
    const char* label;
    std::vector<std::string> args;  // "@" stands for an existing project file
    StartAction action;
    bool opensProject;
};

class CommandLine : public ::testing::TestWithParam<ArgCase> {};

TEST_P(CommandLine, Decides) {
    prjtest::Scratch s;
    s.MakeTemplateProject();
    std::vector<std::string> args;
    for (std::string a : GetParam().args) {
        // Only the first '@' in an argument is replaced, by the scratch project's path, so "  @  "
        // keeps its blanks. The blanks_around case still expects the bare path back.
        if (auto at = a.find('@'); at != std::string::npos) a.replace(at, 1, s.PrjFile());
        args.push_back(a);
    }
    const StartupArgs r = ParseCommandLine(args);
    EXPECT_EQ(r.action, GetParam().action);
    // Whether a project opens is judged by a non-empty projectFile; when one is expected, the path
    // must match exactly.
    EXPECT_EQ(!r.projectFile.empty(), GetParam().opensProject);
    if (GetParam().opensProject) {
        EXPECT_EQ(r.projectFile, s.PrjFile());
    }
}

// One argument naming an existing project opens it, and a second argument cancels that. -r and -R
// both register, and /u unregisters. An unknown switch or a missing file gives a normal start
// without a project.
INSTANTIATE_TEST_SUITE_P(Table, CommandLine,
                         ::testing::Values(ArgCase{"none", {}, StartAction::Normal, false},
                                           ArgCase{"project", {"@"}, StartAction::Normal, true},
                                           ArgCase{"two_arguments", {"@", "x"}, StartAction::Normal, false},
                                           ArgCase{"lower_r", {"-r"}, StartAction::Register, false},
                                           ArgCase{"upper_R", {"-R"}, StartAction::Register, false},
                                           ArgCase{"slash_u", {"/u"}, StartAction::Unregister, false},
                                           ArgCase{"unknown_switch", {"-X"}, StartAction::Normal, false},
                                           ArgCase{"blanks_around", {"  @  "}, StartAction::Normal, true},
                                           ArgCase{"missing_file", {"/nonexistent/Project.ndeprj"},
                                                   StartAction::Normal, false}),
                         [](const auto& i) { return std::string(i.param.label); });

// The scratch installation has no settings file, so every value read must be the built-in default.
TEST(StartupSettings, FreshFileGivesTheDefaults) {
    prjtest::Scratch s;
    const StartupSettings st = ReadStartupSettings(nd::shell::EditorIni());
    EXPECT_EQ(st.SkinName, u"");
    EXPECT_EQ(st.ShowAsIcon, 0);
    EXPECT_EQ(st.MaxSysVar, 17);
    EXPECT_EQ(st.SimulatorDir, u"");
    TEnvOption& o = EnvOption();
    // GridSize is set to 99 first, so the check shows that Load really wrote the default 10 over
    // it.
    o.GridSize = 99;
    o.Load();
    EXPECT_EQ(o.GridSize, 10);
    EXPECT_EQ(o.AlignGridSize, 5);
    EXPECT_EQ(o.FillColor, 16777215);
    EXPECT_EQ(o.PenStyle, 1);
    EXPECT_EQ(o.GridType, 0);
    EXPECT_TRUE(o.isShowGrid && o.isAlignGrid && o.isStartEffect && o.isKeepRatio && o.isScaleRound);
    EXPECT_FALSE(o.isTrans);
    EXPECT_EQ(o.RecentPRJNum, 0);
    EXPECT_TRUE(RecentPrjFiles().empty());
    // Loading defaults must not create the settings file.
    EXPECT_FALSE(fs::exists(nd::shell::IniFileName())) << "reading writes nothing";
}

// Twenty adds put the newest at the head: index 0 holds /p/19 and index 14 holds n5 (19 - 14).
// Save writes the count 20 but only 15 entries. Load then fills 20 positions from the count, and
// the last five stay empty.
TEST(RecentProjects, TwentyWrittenAsFifteenAndReadBack) {
    prjtest::Scratch s;
    // The options and recent lists are process-wide, so they are reset before this test uses them.
    EnvOption() = TEnvOption{};
    RecentPrjFiles().clear();
    RecentPrjNames().clear();
    for (int i = 0; i < 20; ++i) AddRecentProject(nd::FromUtf8("/p/" + std::to_string(i) + "/Project.ndeprj"),
                                                  nd::FromUtf8("n" + std::to_string(i)));
    ASSERT_TRUE(EnvOption().Save());
    nd::IniFile disk(nd::shell::IniFileName());
    EXPECT_EQ(disk.ReadInteger(u"EnvOption", u"RecentPRJNum", 0), 20);
    EXPECT_EQ(disk.ReadSection(u"RecentPRJ_Dir").size(), 15u);
    EnvOption().Load();
    ASSERT_EQ(RecentPrjFiles().size(), 20u);
    EXPECT_EQ(RecentPrjFiles()[0], u"/p/19/Project.ndeprj");
    EXPECT_EQ(RecentPrjNames()[14], u"n5");
    for (size_t i = 15; i < 20; ++i) EXPECT_TRUE(RecentPrjFiles()[i].empty()) << "entries past 15 read as empty";
}

// Re-adding a path moves it to the head without a duplicate. Paths that differ only in letter case
// are separate entries, with the newest first.
TEST(RecentProjects, PathsComparedExactly) {
    struct Case {
        std::vector<const char16_t*> added;
        std::vector<const char16_t*> expected;  // head first
    };
    const Case cases[] = {
        {{u"/a/Project.ndeprj", u"/b/Project.ndeprj", u"/a/Project.ndeprj"}, {u"/a/Project.ndeprj", u"/b/Project.ndeprj"}},
        {{u"/a/Project.ndeprj", u"/A/Project.ndeprj"}, {u"/A/Project.ndeprj", u"/a/Project.ndeprj"}},
    };
    for (const Case& c : cases) {
        RecentPrjFiles().clear();
        RecentPrjNames().clear();
        // The count is reset too, since each case checks that RecentPRJNum equals the list length.
        EnvOption().RecentPRJNum = 0;
        for (const char16_t* p : c.added) AddRecentProject(p, u"n");
        std::vector<UString> want(c.expected.begin(), c.expected.end());
        EXPECT_EQ(RecentPrjFiles(), want);
        EXPECT_EQ(EnvOption().RecentPRJNum, int(want.size()));
    }
}

TEST(EnvOptionsWrite, FailureIsReported) {
    prjtest::Scratch s;
    // A folder where the settings file should be: nothing can be written there.
    fs::create_directories(nd::shell::IniFileName());
    std::string why;
    EXPECT_FALSE(EnvOption().ReadWrite(nd::shell::EditorIni(), false, &why));
    EXPECT_FALSE(why.empty());
}

// These are globals because the queued function takes only an int32_t and Record must reach both
// the output and the queue.
std::vector<int> gCalls;
DelayedCallQueue* gQueue = nullptr;
void Record(int32_t v) {
    gCalls.push_back(v);
    // A call added while the queue is running must still run in that same Run, after the calls
    // already queued.
    if (v == 1) gQueue->Add(Record, 100);  // queued during the walk
}

// With a project open the calls run as 1, 2, 3 and then 100, the one added during the walk. With
// none, nothing runs, so 100 is never added. Either way the queue ends empty, and a second Run
// repeats nothing.
TEST(DelayedCalls, OrderOnceAndDroppedWithoutProject) {
    struct Case {
        bool projectOpen;
        std::vector<int> expected;
    };
    for (const Case& c : {Case{true, {1, 2, 3, 100}}, Case{false, {}}}) {
        DelayedCallQueue q;
        gQueue = &q;
        gCalls.clear();
        for (int v : {1, 2, 3}) q.Add(Record, v);
        q.Run(c.projectOpen);
        EXPECT_EQ(gCalls, c.expected);
        EXPECT_TRUE(q.Empty());
        q.Run(true);
        EXPECT_EQ(gCalls, c.expected) << "each call runs once";
    }
}

TEST(HelpList, OnlyExistingDocumentsInListOrder) {
    prjtest::Scratch s;
    // Without HelpList.INIT, Found is false.
    fs::remove(s.root / "app" / "IDATA" / "HelpList.INIT");
    EXPECT_FALSE(ReadHelpList(s.App()).Found);
    fs::create_directories(s.root / "app" / "Help");
    for (const char* f : {"b.html", "a.html"}) std::ofstream(s.root / "app" / "Help" / f) << "x";
    // Of six entries only two are listed: gone.html does not exist, ../x reaches outside Help,
    // File5 is empty, and entry 6 after it is not listed.
    std::ofstream(s.root / "app" / "IDATA" / "HelpList.INIT")
        << "File1=b.html\nName1=B\nFile2=gone.html\nName2=G\nFile3=a.html\nName3=A\nFile4=../x\nName4=X\n"
           "File5=\nName5=E\nFile6=a.html\nName6=after the end\n";
    const HelpList l = ReadHelpList(s.App());
    ASSERT_TRUE(l.Found);
    ASSERT_EQ(l.Entries.size(), 2u);
    EXPECT_EQ(l.Entries[0].Name, u"B");
    EXPECT_EQ(l.Entries[1].File, "a.html");
}

struct NameCase {
    const char16_t* name;
    bool accepted;
};
class PrjName : public ::testing::TestWithParam<NameCase> {};
// A name is accepted when CheckPrjName returns an empty message.
TEST_P(PrjName, Check) { EXPECT_EQ(CheckPrjName(GetParam().name).empty(), GetParam().accepted); }
// Surrounding blanks are allowed when something else remains. Blank-only names, . and .., and any
// separator are refused. 30 characters pass and 31 do not.
INSTANTIATE_TEST_SUITE_P(Table, PrjName,
                         ::testing::Values(NameCase{u"工程1", true}, NameCase{u"  a b  ", true}, NameCase{u"", false},
                                           NameCase{u"   ", false}, NameCase{u".", false}, NameCase{u"..", false},
                                           NameCase{u"a/b", false}, NameCase{u"a/../..", false},
                                           NameCase{u"a\\b", false},
                                           NameCase{u"123456789012345678901234567890", true},
                                           NameCase{u"1234567890123456789012345678901", false}));

struct SizeCase {
    const char16_t* w;
    const char16_t* h;
    bool accepted;
};
class ScreenSize : public ::testing::TestWithParam<SizeCase> {};
TEST_P(ScreenSize, Check) {
    // Folder and name are fixed to valid values, so only the size decides.
    const NewPrjFields f{u"/tmp", u"p", GetParam().w, GetParam().h};
    EXPECT_EQ(CheckNewPrjFields(f).empty(), GetParam().accepted);
}
// 4095 passes and 4096 is refused, and so are 0, an empty box, trailing letters and a negative
// height. 1 by 1 passes.
INSTANTIATE_TEST_SUITE_P(Table, ScreenSize,
                         ::testing::Values(SizeCase{u"4095", u"768", true}, SizeCase{u"4096", u"768", false},
                                           SizeCase{u"1", u"1", true}, SizeCase{u"0", u"768", false},
                                           SizeCase{u"", u"768", false}, SizeCase{u"12a", u"768", false},
                                           SizeCase{u"1024", u"-5", false}));

TEST(FolderBox, RefusedCharacters) {
    // The failure message prints the character, or its code for the second loop, where some
    // characters are not ASCII.
    for (char16_t c : std::u16string(u"*'\"|<>?")) EXPECT_FALSE(FolderCharAllowed(c)) << char(c);
    for (char16_t c : std::u16string(u"/\\:a工_. ")) EXPECT_TRUE(FolderCharAllowed(c)) << int(c);
}

// The shared recent colours through the settings file.
TEST(MruColors, LoadCapsAndSaveKeepsTen) {
    // One settings text: what must be loaded, the third entry's colour and name, and the Count
    // written back.
    struct Case {
        const char* label;
        const char16_t* section;  // the "[MRUColor]" text, "" none
        size_t loaded;
        int32_t third;            // colour of the third entry, -1 not checked
        const char16_t* thirdName;
        int32_t countWritten;
    };
    // Count=300 with 300 colours shows that loading stops at 255.
    UString many = u"[MRUColor]\nCount=300\n";
    for (int i = 1; i <= 300; ++i) many += nd::FromUtf8("Color" + std::to_string(i) + "=" + std::to_string(i) + "\n");
    // count_capped loads 255, its third entry is colour 3 with the default name No Name, and only
    // 10 are written back. In the high-byte case 16777471 is 0x010000FF, and keeping the low 24
    // bits leaves 0xFF, that is 255. A negative Count loads nothing.
    const Case cases[] = {
        {"missing_section", u"", 0, -1, u"", 0},
        {"count_capped", many.c_str(), 255, 3, u"No Name", 10},
        {"high_byte_cleared_and_default_name",
         u"[MRUColor]\nCount=3\nColor1=1\nName1=a\nColor2=2\nName2=b\nColor3=16777471\n", 3, 255, u"No Name", 3},
        {"negative_count", u"[MRUColor]\nCount=-4\n", 0, -1, u"", 0},
    };
    prjtest::Scratch s;
    for (const Case& c : cases) {
        // Every case reuses one file path, and LoadFromText replaces its whole contents.
        nd::IniFile ini((s.root / "colors.ini").string());
        ini.LoadFromText(c.section);
        LoadMRUColors(ini, u"MRUColor");
        ASSERT_EQ(MRUColorItems().size(), c.loaded) << c.label;
        if (c.third >= 0) {
            EXPECT_EQ(MRUColorItems()[2].Color, c.third) << c.label;
            EXPECT_EQ(MRUColorItems()[2].Name, UString(c.thirdName)) << c.label;
        }
        // A stale key must vanish: saving rewrites the whole section.
        ini.WriteString(u"MRUColor", u"Color99", u"1");  // a stale key goes with the section
        ASSERT_TRUE(SaveMRUColors(ini, u"MRUColor")) << c.label;
        EXPECT_EQ(ini.ReadInteger(u"MRUColor", u"Count", -1), c.countWritten) << c.label;
        EXPECT_FALSE(ini.ValueExists(u"MRUColor", u"Color99")) << c.label;
        // The section holds Count plus a Color and a Name per entry written, so 1 + 2n keys.
        EXPECT_EQ(ini.ReadSection(u"MRUColor").size(), size_t(1 + 2 * c.countWritten)) << c.label;
    }
}

TEST(MruColors, CustomColoursNewestFirstNeverMoreThanTen) {
    MRUColorItems().clear();
    // The high byte is set on purpose, so the expected values also show it is cleared.
    for (int i = 1; i <= 12; ++i) AddCustomColor(0x7F000000 | i, u"c");
    ASSERT_EQ(MRUColorItems().size(), 10u);
    EXPECT_EQ(MRUColorItems().front().Color, 12) << "high byte cleared, newest first";
    // Twelve adds keep ten, newest first: the front is 12, the back is 3, and 1 and 2 fall off.
    EXPECT_EQ(MRUColorItems().back().Color, 3) << "the two oldest dropped";
    EXPECT_EQ(ColorName(0x0080FF), UString(u"橙色"));
    // ColorName gives a name only for a known colour and is empty for others.
    EXPECT_TRUE(ColorName(0x123456).empty());
    MRUColorItems().clear();
}

}  // namespace
