// The runtime program on the compiled end-to-end project: started headless against the
// simulated PLC, asked to stop with SIGTERM, it ends cleanly and its event history holds
// the start and the stop.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <thread>

#include "e2e_project.h"
#include "nd/files.h"
#include "nd/sqlite.h"
#include "nd/test/child.h"
#include "nd/test/tempdir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace nd;

// A program folder of its own, so that its settings file and lock are this test's alone.
bool InstallRuntime(const std::string& bin) {
    std::error_code ec;
    fs::create_directories(bin, ec);
    for (const char* f : {"Nordalune", "libNdRes.so", "libNdSchdEx.so"}) {
        const fs::path from = fs::path(ND_BIN_DIR) / f, to = fs::path(bin) / f;
        fs::create_hard_link(from, to, ec);
        if (ec) fs::copy_file(from, to, ec);
        if (ec) return false;
    }
    fs::create_directory_symlink(fs::path(ND_BIN_DIR) / "Drivers", fs::path(bin) / "Drivers", ec);
    return !ec;
}

// The simulated PLC on a free loopback port; 0 when it did not start.
uint16_t StartPlc(test::Child& plc, const test::TempDir& run) {
    test::ChildOptions o;
    o.argv = {std::string(ND_BIN_DIR) + "/NdVodAVOd", "--settings", run.File("none.ini"), "--bind", "127.0.0.1",
              "--port", "0"};
    o.env = {"XDG_RUNTIME_DIR=" + run.Path()};
    o.errToOut = true;
    if (!plc.Start(o)) return 0;
    for (int i = 0; i < 20; ++i) {
        const auto line = plc.ReadLine(10s);
        if (!line) break;
        const size_t at = line->rfind("127.0.0.1:");
        if (at != std::string::npos && line->find("serving") != std::string::npos)
            return uint16_t(std::stoi(line->substr(at + 10)));
    }
    return 0;
}

std::string Text(const std::string& file) {
    std::vector<uint8_t> b;
    ReadWholeFile(file, b);
    return std::string(b.begin(), b.end());
}

std::vector<int64_t> EventTypes(const std::string& file) {
    std::vector<int64_t> types;
    sql::Database db;
    db.Open(file);
    sql::Statement s = db.Prepare("select EVENT_TYPE from TABEVENT order by AUTO_ID");
    while (s.Step()) types.push_back(s.Int(0));
    return types;
}

TEST(EndToEndRun, TheRuntimeRunsTheCompiledProjectAndStopsOnSigterm) {
    test::TempDir dir("e2erun");
    test::Child plc;
    const uint16_t port = StartPlc(plc, dir);
    ASSERT_GT(port, 0) << "the simulated PLC did not start";

    const std::string prj = dir.File("prj");
    std::string why;
    ASSERT_TRUE(e2e::WriteProject(ND_BIN_DIR, prj, port, why)) << why;
    compile::CompileHooks hooks;
    hooks.noteImageUse = [](int32_t id, int32_t, int32_t) { return id == e2e::kImageId; };
    std::vector<UString> errors;
    ASSERT_TRUE(e2e::CompileProject(prj, hooks, errors)) << (errors.empty() ? "" : ToUtf8(errors[0]));

    const std::string bin = dir.File("bin");
    ASSERT_TRUE(InstallRuntime(bin));
    dir.Write("bin/Nordalune.ini", "[Project]\r\nDir=" + prj + "/RunTime/\r\n");
    test::ChildOptions o;
    o.argv = {bin + "/Nordalune"};
    o.env = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + dir.Path()};
    o.outFile = dir.File("out.txt");
    o.errFile = dir.File("err.txt");
    test::Child runtime;
    ASSERT_TRUE(runtime.Start(o));
    // Long enough to load the folder, open the start picture and poll the PLC.
    std::this_thread::sleep_for(3s);
    runtime.Signal(SIGTERM);
    EXPECT_EQ(runtime.Finish(nullptr, nullptr, 5s), 0) << Text(dir.File("err.txt"));

    const fs::path db = fs::path(prj) / "RunTimeData" / "ndevent.db";
    ASSERT_TRUE(fs::exists(db));
    const std::vector<int64_t> types = EventTypes(db.string());
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types.front(), 8);  // the start
    EXPECT_EQ(types.back(), 16);  // the stop
}

}  // namespace
