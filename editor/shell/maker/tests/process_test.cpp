// The editor among other processes: its single instance, the runtime it may stop and
// the helper programs it starts.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "nd/maker/Programs.h"
#include "nd/maker/Startup.h"
#include "nd/namedmutex.h"
#include "nd/process.h"
#include "nd/test/child.h"
#include "nd/test/tempdir.h"
#include "nd/ui/msgbox.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace nd::maker;

namespace {

// Locks of this test's own run folder, so that no editor or runtime of the user is involved.
class OwnRunDir : public ::testing::Test {
protected:
    // Points XDG_RUNTIME_DIR at a fresh temporary folder for each test and remembers the old
    // value, an empty string standing for unset, so TearDown can restore it.
    void SetUp() override {
        old_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        ::setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
    }
    void TearDown() override {
        if (old_.empty()) ::unsetenv("XDG_RUNTIME_DIR");
        else ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    }
    // Environment for spawned editors: the same run folder, so they see the locks taken here, and
    // Qt's offscreen platform so a message box can open without a display.
    std::vector<std::string> ChildEnv() const {
        return {"XDG_RUNTIME_DIR=" + dir_.Path(), "QT_QPA_PLATFORM=offscreen"};
    }
    nd::test::TempDir dir_{"nd_maker_run"};
    std::string old_;
};

using SingleInstance = OwnRunDir;

// Holding the editor's lock in this process plays the first instance; the second must report it,
// exit 0 once its box is closed and leave its settings file as it was.
TEST_F(SingleInstance, SecondStartSaysSoExitsZeroAndWritesNoSettings) {
    nd::NamedMutex first;
    ASSERT_TRUE(first.TryLock(kEditorMutex));
    const std::string program = std::string(ND_BIN_DIR) + "/NordaluneMaker";
    const std::string ini = program + ".ini";
    // Existence and modification time are taken before the child starts and compared afterwards; a
    // file absent before must still be absent.
    struct stat before {};
    const bool existed = ::stat(ini.c_str(), &before) == 0;
    nd::test::Child second;
    nd::test::ChildOptions o;
    o.argv = {program};
    o.env = ChildEnv();
    ASSERT_TRUE(second.Start(o));
    ASSERT_TRUE(second.WaitForError("您不能多次运行本程序！", 20s)) << second.ErrorText();
    second.Signal(SIGTERM);  // closes the message box as its button would
    EXPECT_EQ(second.Finish(nullptr, nullptr, 20s), 0);
    struct stat after {};
    const bool exists = ::stat(ini.c_str(), &after) == 0;
    EXPECT_EQ(exists, existed);
    if (existed && exists) {
        EXPECT_EQ(after.st_mtime, before.st_mtime);
    }
    EXPECT_TRUE(first.Held()) << "the first holder keeps its lock";
}

// A child that holds the runtime's lock (or not) and waits to be stopped.
int HoldAndWait(bool hold) {
    nd::NamedMutex m;
    // Returns 3 when the lock is already taken, so the parent never reads a ready line.
    if (hold && !m.TryLock(kRuntimeMutex)) return 3;
    // Printed only after the lock is held, so the parent's ReadLine of ready orders the lock
    // before KillRuntime runs.
    std::printf("ready\n");
    std::fflush(stdout);
    // Sleeps until a signal ends the process; it never returns normally.
    for (;;) ::pause();
}

using StopRuntime = OwnRunDir;

TEST_F(StopRuntime, OnlyTheLockHolderAfterAsking) {
    struct Case {
        const char* label;
        bool runtimeRuns;
        bool agree;
        KillResult expected;
        bool holderEnds;
    };
    const Case cases[] = {
        {"none_running", false, true, KillResult::NoneRunning, false},
        {"declined", true, false, KillResult::Declined, false},
        {"stopped", true, true, KillResult::Stopped, true},
    };
    for (const Case& c : cases) {
        nd::test::Child holder, bystander;
        if (c.runtimeRuns) {
            ASSERT_TRUE(holder.Fork([] { return HoldAndWait(true); }));
            ASSERT_EQ(holder.ReadLine(), std::optional<std::string>("ready")) << c.label;
        }
        ASSERT_TRUE(bystander.Fork([] { return HoldAndWait(false); }));  // another "runtime" without the lock
        ASSERT_EQ(bystander.ReadLine(), std::optional<std::string>("ready"));
        long asked = 0;
        // Records which pid the question names and answers with the case's agree flag.
        const KillResult r = KillRuntime([&](long pid) {
            asked = pid;
            return c.agree;
        });
        EXPECT_EQ(r, c.expected) << c.label;
        if (c.runtimeRuns) {
            EXPECT_EQ(asked, long(holder.Pid())) << c.label << ": the question names the holder";
        }
        // kill with signal 0 only tests that the pid exists; the lockless bystander must survive
        // in every case, so the process to stop is picked by the lock alone.
        EXPECT_EQ(::kill(bystander.Pid(), 0), 0) << c.label << ": the other process runs on";
        if (c.holderEnds) {
            // Ended: reaped by the stop already, or a zombie waiting for us.
            int status = 0;
            const pid_t w = ::waitpid(holder.Pid(), &status, WNOHANG);
            EXPECT_TRUE(w == holder.Pid() || (w < 0 && errno == ECHILD)) << c.label;
            holder.Forget();
        } else if (c.runtimeRuns) {
            // Declined: the holder must still exist.
            EXPECT_EQ(::kill(holder.Pid(), 0), 0) << c.label;
        }
    }
}

TEST(HelperPrograms, StartedFromAnArgumentVectorOrReported) {
    nd::test::TempDir dir("nd_maker_prog");
    // A blank in the folder name and shell metacharacters in the argument check that path and
    // argument reach the script unchanged.
    const fs::path folder = fs::path(dir.Path()) / "with blank";
    fs::create_directories(folder);
    const fs::path script = folder / "prog.sh";
    const fs::path out = folder / "out.txt";
    // The script writes its first argument, unchanged, to out.txt beside itself.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/out.txt\"\n";
    fs::permissions(script, fs::perms::owner_all);
    std::vector<nd::UString> shown;
    // Failures are expected to show a message; this handler records its text and answers OK
    // instead of opening a box, and the old handler is put back at the end.
    auto old = nd::ui::SetMsgBoxHandler([&](int, const nd::UString& t) {
        shown.push_back(t);
        return int(nd::ui::mrOk);
    });
    struct Case {
        std::vector<std::string> argv;
        bool started;
    };
    const Case cases[] = {
        {{script.string(), "an argument; rm -rf x"}, true},
        {{(folder / "missing").string()}, false},
        {{"no-such-program-of-nordalune"}, false},
    };
    for (const Case& c : cases) {
        shown.clear();
        EXPECT_EQ(StartHelperProgram(c.argv), c.started) << c.argv[0];
        if (c.started) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u) << c.argv[0];
            // rfind at position 0 is a prefix test: the message must start with the fixed text
            // followed by the program path.
            EXPECT_EQ(shown[0].rfind(u"无法启动程序: " + nd::FromUtf8(c.argv[0]), 0), 0u);
        }
    }
    // The helper runs on its own, so this polls for its output for up to 200 × 10 ms = 2 s.
    for (int i = 0; i < 200 && !fs::exists(out); ++i) std::this_thread::sleep_for(10ms);
    std::ifstream in(out);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(got, "an argument; rm -rf x") << "the argument arrives as one, never through a shell";
    nd::ui::SetMsgBoxHandler(std::move(old));
}

}  // namespace
