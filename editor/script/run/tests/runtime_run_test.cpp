// The run commands against a recording start: the argument vectors, the runtime's
// settings file and the messages.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "nd/files.h"
#include "nd/ini.h"
#include "nd/script/run/runtime_run.h"
#include "nd/test/tempdir.h"

namespace nd::script {
namespace {

// startOk is what the recorded start hook returns, to fake a refused start.
struct Recorder {
    std::vector<std::vector<std::string>> starts;  // "VodAVO" for the simulated PLC
    std::vector<UString> errors;
    bool startOk = true;
};

// The hooks capture rec by reference, so rec must outlive env. The runtime folder is non-empty, so
// every run that finds the program writes the .ini.
RunEnv MakeEnv(const test::TempDir& app, Recorder& rec) {
    RunEnv env;
    env.appDir = app.Path();
    env.runtimeFolder = "/projects/a/RunTime";
    env.start = [&rec](const std::vector<std::string>& argv) {
        rec.starts.push_back(argv);
        return rec.startOk;
    };
    env.startVodAVO = [&rec] {
        rec.starts.push_back({"VodAVO"});
        return true;
    };
    env.showError = [&rec](const UString& t) { rec.errors.push_back(t); };
    return env;
}

// Only the file's existence matters to the run. The start is recorded, never carried out, so the
// mode is set just to look like a real program.
void MakeProgram(const std::string& path) {
    ASSERT_TRUE(WriteWholeFile(path, "#!/bin/sh\n", 10));
    ::chmod(path.c_str(), 0755);
}

// One row per run: the simulator setting, the program to create, debug or normal, the protocols,
// what the start hook returns, and the starts, errors and result expected.
struct RunCase {
    const char* name;
    const char16_t* setting;       // [Sim] SimulatorDIR
    const char* program;           // created in the editor's folder, "" for none
    bool debug;
    std::vector<UString> protocols;
    bool startOk;
    std::vector<std::vector<std::string>> starts;  // "@" stands for the editor's folder
    std::vector<UString> errors;
    RunResult result;
};

class RunTable : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunTable, StartsAndReports) {
    const RunCase& c = GetParam();
    test::TempDir app("run");
    Recorder rec;
    rec.startOk = c.startOk;
    RunEnv env = MakeEnv(app, rec);
    env.simulatorDir = c.setting;
    env.protocols = c.protocols;
    // The "sub" folder is created for every case with a program, so the relative setting "sub/rt"
    // has somewhere to live.
    if (*c.program) {
        ::mkdir(app.File("sub").c_str(), 0755);
        MakeProgram(app.File(c.program));
    }
    const RunResult r = c.debug ? RunRuntimeDebug(env) : RunRuntime(env);
    EXPECT_EQ(r, c.result);
    std::vector<std::vector<std::string>> want = c.starts;
    for (auto& argv : want)
        if (!argv.empty() && argv[0].rfind("@/", 0) == 0) argv[0] = app.Path() + argv[0].substr(1);
    EXPECT_EQ(rec.starts, want);
    EXPECT_EQ(rec.errors, c.errors);
    // The settings file is written only once the program was found.
    const bool iniWritten = FileExists(app.File(std::string(c.program) + ".ini"));
    // With no program the .ini must not exist, and no case here expects one when the program is
    // missing.
    EXPECT_EQ(iniWritten, *c.program && r != RunResult::NoProgram);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunTable,
    ::testing::Values(
        RunCase{"EmptySettingMeansEditorFolder", u"", "Nordalune", false, {}, true, {{"@/Nordalune"}}, {}, RunResult::Started},
        RunCase{"RelativeSettingIsInEditorFolder", u"sub/rt", "sub/rt", false, {}, true, {{"@/sub/rt"}}, {},
                RunResult::Started},
        RunCase{"DebugLevelIsOneArgument", u"", "Nordalune", true, {}, true, {{"@/Nordalune", "infoFullDebug"}}, {},
                RunResult::Started},
        RunCase{"VodAVOStartsThePlcOnceFirst", u"", "Nordalune", false, {u"Modbus", u"VodAVO", u"VodAVO"}, true,
                {{"VodAVO"}, {"@/Nordalune"}}, {}, RunResult::Started},
        RunCase{"ProtocolNameIsCaseSensitive", u"", "Nordalune", false, {u"vodavo", u"VODAVO"}, true, {{"@/Nordalune"}}, {},
                RunResult::Started},
        RunCase{"DebugNeverStartsThePlc", u"", "Nordalune", true, {u"VodAVO"}, true, {{"@/Nordalune", "infoFullDebug"}}, {},
                RunResult::Started},
        RunCase{"MissingProgram", u"", "", false, {u"VodAVO"}, true, {}, {u"找不到运行系统"}, RunResult::NoProgram},
        RunCase{"DebugMissingProgramSaysSo", u"", "", true, {}, true, {}, {u"找不到运行系统"}, RunResult::NoProgram},
        RunCase{"RefusedStart", u"", "Nordalune", false, {}, false, {{"@/Nordalune"}}, {u"无法启动运行系统"},
                RunResult::StartFailed},
        RunCase{"DebugRefusedStartSaysSo", u"", "Nordalune", true, {}, false, {{"@/Nordalune", "infoFullDebug"}},
                {u"无法启动运行系统"}, RunResult::StartFailed}),
    [](const auto& i) { return std::string(i.param.name); });

// Both the normal and the debug run rewrite Dir in place and keep the other key in [Project] and
// the whole [Log] section.
TEST(RuntimeSettingsFile, FolderWrittenOtherKeysKept) {
    test::TempDir app("runini");
    MakeProgram(app.File("Nordalune"));
    const std::string ini = app.File("Nordalune.ini");
    {
        IniFile f(ini);
        ASSERT_TRUE(f.WriteString(u"Log", u"Level", u"3"));
        ASSERT_TRUE(f.WriteString(u"Project", u"Dir", u"/old/RunTime"));
        ASSERT_TRUE(f.WriteString(u"Project", u"Keep", u"x"));
    }
    for (const bool debug : {false, true}) {
        Recorder rec;
        RunEnv env = MakeEnv(app, rec);
        env.runtimeFolder = debug ? "/b/RunTime" : "/a/RunTime";
        ASSERT_EQ(debug ? RunRuntimeDebug(env) : RunRuntime(env), RunResult::Started);
        IniFile f(ini);
        EXPECT_EQ(f.ReadString(u"Project", u"Dir", u""), FromUtf8(env.runtimeFolder));
        EXPECT_EQ(f.ReadString(u"Project", u"Keep", u""), u"x");
        EXPECT_EQ(f.ReadString(u"Log", u"Level", u""), u"3");
    }
}

// With an empty runtime folder no .ini is created at all.
TEST(RuntimeSettingsFile, NoFolderLeavesFileAlone) {
    test::TempDir app("runini");
    MakeProgram(app.File("Nordalune"));
    Recorder rec;
    RunEnv env = MakeEnv(app, rec);
    env.runtimeFolder.clear();
    ASSERT_EQ(RunRuntime(env), RunResult::Started);
    EXPECT_FALSE(FileExists(app.File("Nordalune.ini")));
}

TEST(RuntimeSettingsFile, UnwritableFileStopsTheStart) {
    test::TempDir app("runini");
    MakeProgram(app.File("Nordalune"));
    ::mkdir(app.File("Nordalune.ini").c_str(), 0755);  // a folder where the file should be
    Recorder rec;
    RunEnv env = MakeEnv(app, rec);
    EXPECT_EQ(RunRuntime(env), RunResult::IniNotWritten);
    EXPECT_TRUE(rec.starts.empty());
    ASSERT_EQ(rec.errors.size(), 1u);
}

TEST(RuntimeSettingsFile, IniPathReplacesOrAddsTheExtension) {
    EXPECT_EQ(RuntimeIniPath("/opt/nd/Nordalune"), "/opt/nd/Nordalune.ini");
    EXPECT_EQ(RuntimeIniPath("/opt/nd/Nordalune.exe"), "/opt/nd/Nordalune.ini");
    // The dot in the folder name "n.d" is not taken for an extension.
    EXPECT_EQ(RuntimeIniPath("/opt/n.d/Nordalune"), "/opt/n.d/Nordalune.ini");
}

}  // namespace
}  // namespace nd::script
