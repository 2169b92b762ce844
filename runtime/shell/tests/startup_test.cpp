// Start-up rules on fixture folders: the trace level, the project folder and its
// messages, the options of project.ndeprj, and the string table.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "nd/ini.h"
#include "nd/numtext.h"
#include "nd/runtime/Startup.h"
#include "nd/test/tempdir.h"
#include "rt_fixture.h"

namespace {

using namespace rtt;

TEST(Startup, TraceLevel) {
    struct Case {
        const char16_t* line;
        int level;
    };
    // Leading blanks are skipped and case is ignored, but the whole rest must match a name.
    // "infoDebug more", an empty line and unknown names all give 3. The named levels run
    // infoFullDebug 0, infoExtDebug 1, infoDebug 2, infoWarn 4, infoError 5 and infoSys 6.
    const Case cases[] = {{u"infoDebug", 2},      {u"INFODEBUG", 2},      {u"  infodebug", 2}, {u"infoDebug more", 3},
                          {u"", 3},               {u"infoFullDebug", 0},  {u"infoSys", 6},     {u"infoError", 5},
                          {u"infoWarn", 4},       {u"infoExtDebug", 1},   {u"info", 3},        {u"infoHint", 3}};
    for (const Case& c : cases) EXPECT_EQ(ReadTraceLevel(c.line), c.level) << nd::ToUtf8(c.line);
}

TEST(Startup, StringTable) {
    ResLibrary res;
    ASSERT_TRUE(res.Load(ND_BIN_DIR));
    EXPECT_EQ(res.String(70), u"运行系统启动...");
    EXPECT_EQ(res.String(6002), u"文件%s格式错误！");
    // An unknown id reads as an empty text, as does any id from a library that failed to load.
    EXPECT_EQ(res.String(99999), u"");
    ResLibrary none;
    EXPECT_FALSE(none.Load("/nonexistent"));
    EXPECT_EQ(none.String(70), u"");
}

struct LocateCase {
    const char* name;
    const char* ini;        // nullptr: no settings file; "%s" stands for the folder of the test
    std::vector<const char*> files;  // made under the folder of the test, "dir/" for a folder
    bool ok;
    // 0 means no message is expected.
    int stringId;
    const char* project;    // expected, relative to the folder of the test
    const char* data;
};

class Locate : public ::testing::TestWithParam<LocateCase> {};

TEST_P(Locate, FindsTheProjectFolder) {
    const LocateCase& c = GetParam();
    nd::test::TempDir dir("rtstart");
    const std::string root = dir.Path() + "/";
    // Names ending in "/" become folders; the others become files with placeholder content.
    for (const char* f : c.files) {
        const std::string p = root + f;
        if (p.back() == '/') ::mkdir(p.c_str(), 0755);
        else dir.Write(f, "x");
    }
    // The program sits in bin/, so the settings file is bin/Nordalune.ini and relative folders
    // resolve from bin/.
    const std::string program = root + "bin/Nordalune";
    ::mkdir((root + "bin").c_str(), 0755);
    if (c.ini) {
        std::string text = c.ini;
        // Only the first "%s" is replaced.
        if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, dir.Path());
        dir.Write("bin/Nordalune.ini", text);
    }
    ResLibrary res;
    ASSERT_TRUE(res.Load(ND_BIN_DIR));
    Ui ui;
    RtFolders out;
    EXPECT_EQ(LocateProject(program, res, ui, out), c.ok);
    if (c.stringId) {
        ASSERT_EQ(ui.shown.size(), 1u);
        UString want = res.String(c.stringId);
        // Message 40 is shown as is; the others have the project folder filled in for their %s.
        if (c.stringId != 40) want = nd::CrtFormat(want.c_str(), nd::FromUtf8(out.project).c_str());
        EXPECT_EQ(ui.shown[0].text, want);
        // Message 41 comes without an icon, and the others with the error icon.
        EXPECT_EQ(ui.shown[0].icon, c.stringId == 41 ? BoxIcon::None : BoxIcon::Error);
    } else {
        EXPECT_TRUE(ui.shown.empty());
    }
    if (c.project) {
        EXPECT_EQ(out.project, root + c.project);
    }
    if (c.data) {
        EXPECT_EQ(out.data, root + c.data);
    }
    // The program folder is set even when locating fails.
    EXPECT_EQ(out.program, root + "bin/");
}

// Without a settings file, the project is Runtime/ beside the program. Data goes to RuntimeData/
// in the project's parent, reusing an existing folder spelled in another case. Section, key,
// folder and file names match in any case. Dir has backslashes turned into slashes and trailing
// blanks dropped. An empty value, a missing key or a value of only backslashes gives message 40,
// an absent folder 41, and a folder lacking project.ndeprj or vardb.dat 42. A relative Dir is
// joined to the program folder without folding "..".
INSTANTIATE_TEST_SUITE_P(Folders, Locate, ::testing::Values(
    LocateCase{"no_settings_file", nullptr, {"bin/", "bin/Runtime/", "bin/Runtime/project.ndeprj", "bin/Runtime/vardb.dat"},
               true, 0, "bin/Runtime/", "bin/RuntimeData/"},
    LocateCase{"dir_with_backslash_and_blanks", "[Project]\r\nDir=%s\\prj\\  \r\n",
               {"prj/", "prj/project.ndeprj", "prj/vardb.dat"}, true, 0, "prj/", "RuntimeData/"},
    LocateCase{"editor_spelling", "[project]\r\ndir=%s/Prj\r\n",
               {"prj/", "prj/Project.NDEPRJ", "prj/VarDB.dat", "RunTimeData/"}, true, 0, "prj/", "RunTimeData/"},
    LocateCase{"empty_dir", "[Project]\r\nDir=\r\n", {}, false, 40, nullptr, nullptr},
    LocateCase{"no_dir_key", "[Other]\r\nDir=x\r\n", {}, false, 40, nullptr, nullptr},
    LocateCase{"only_backslashes", "[Project]\r\nDir=\\\\  \r\n", {}, false, 40, nullptr, nullptr},
    LocateCase{"missing_folder", "[Project]\r\nDir=%s/gone\r\n", {}, false, 41, "gone/", nullptr},
    LocateCase{"no_vardb", "[Project]\r\nDir=%s/prj\r\n", {"prj/", "prj/project.ndeprj"}, false, 42, "prj/", nullptr},
    LocateCase{"no_project_file", "[Project]\r\nDir=%s/prj\r\n", {"prj/", "prj/vardb.dat"}, false, 42, "prj/", nullptr},
    LocateCase{"relative_to_program", "[Project]\r\nDir=..\\prj\r\n", {"prj/", "prj/project.ndeprj", "prj/vardb.dat"},
               true, 0, "bin/../prj/", "bin/../RuntimeData/"}),
    [](const auto& i) { return std::string(i.param.name); });

// The settings file as the editor's run command writes it: its in-memory INI, key "dir".
TEST(Startup, ReadsTheSettingsTheEditorWrites) {
    nd::test::TempDir dir("rtstart");
    ::mkdir(dir.File("bin").c_str(), 0755);
    ::mkdir(dir.File("out").c_str(), 0755);
    dir.Write("out/project.ndeprj", "x");
    dir.Write("out/vardb.dat", "x");
    nd::IniFile ini(dir.File("bin/Nordalune.ini"));
    ASSERT_TRUE(ini.WriteString(u"Other", u"Keep", u"1"));
    // Written through nd::IniFile after another section, with the key in lower case; the trailing
    // backslash comes back as "/".
    ASSERT_TRUE(ini.WriteString(u"Project", u"dir", nd::FromUtf8(dir.File("out") + "\\")));
    ResLibrary res;
    ASSERT_TRUE(res.Load(ND_BIN_DIR));
    Ui ui;
    RtFolders out;
    ASSERT_TRUE(LocateProject(dir.File("bin/Nordalune"), res, ui, out));
    EXPECT_EQ(out.project, dir.File("out") + "/");
}

TEST(Startup, ProjectOptions) {
    struct Case {
        const char* name;
        const char* runtimeOpt;
        int timeBase;
        bool forbidExit;
    };
    // A missing or empty TimeBase falls back to 500; otherwise its leading digits count, so
    // "250ms" gives 250 and "x" gives 0. ForbidExitRuntime is true for "1" and false when empty.
    const Case cases[] = {
        {"missing", "<RunTimeOpt Title=\"T\"/>", 500, false},
        {"empty", "<RunTimeOpt TimeBase=\"\" Title=\"T\"/>", 500, false},
        {"zero", "<RunTimeOpt TimeBase=\"0\" Title=\"T\"/>", 0, false},
        {"leading_digits", "<RunTimeOpt TimeBase=\"250ms\" Title=\"T\" ForbidExitRuntime=\"1\"/>", 250, true},
        {"no_digits", "<RunTimeOpt TimeBase=\"x\" Title=\"T\" ForbidExitRuntime=\"\"/>", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nd::test::TempDir dir("rtopt");
        const std::string path = dir.Write(
            "project.ndeprj", std::string("<?xml version=\"1.0\"?><Project><PrjOpt ScrWidth=\"1024\" ScrHeight=\"768\"/>") +
                                  c.runtimeOpt + "<MultiLangOpt RunDefLang=\"2\"/></Project>");
        RtOptions o;
        // The file is written in lower case but opened as PROJECT.ndeprj, and the test expects it
        // to be found.
        ASSERT_TRUE(ReadRtOptions(dir.File("PROJECT.ndeprj"), o));
        EXPECT_EQ(o.ScrWidth, 1024);
        EXPECT_EQ(o.ScrHeight, 768);
        EXPECT_EQ(o.TimeBase, c.timeBase);
        EXPECT_EQ(o.Title, u"T");
        EXPECT_EQ(o.ForbidExitRuntime, c.forbidExit);
        EXPECT_EQ(o.RunDefLang, 2);
    }
    RtOptions o;
    // A missing file makes ReadRtOptions fail.
    EXPECT_FALSE(ReadRtOptions("/nonexistent/project.ndeprj", o));
}

}  // namespace
