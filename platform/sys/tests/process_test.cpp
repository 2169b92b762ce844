/*
 * Exercises the process helpers: starting programs from an argument vector with no shell, finding
 * programs on the search path, stopping them gracefully or by force, reaping detached children,
 * turning SIGTERM into a stop request the program polls for, and refusing to stop other users'
 * processes. Tests that need their own signal handling run as a forked copy of this program
 * through the test Child helper.
 */
#include "nd/process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "nd/report.h"
#include "nd/test/child.h"

using namespace std::chrono_literals;

namespace {

TEST(Process, MissingProgramFailsToStartWithReportedError) {
    std::vector<nd::UString> reported;
    // Each failed start must report once to the sink. The three argument vectors, the empty one
    // included, give three reports, counted after the old sink is put back.
    auto old = nd::SetReportSink([&](nd::ReportKind, const nd::UString& t) { reported.push_back(t); });
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{"/no/such/NdVodAVO"}, {"NoSuchProgramOnPath_nd"}, {}}) {
        std::string err;
        EXPECT_FALSE(nd::StartProgram(argv, &err).has_value());
        EXPECT_FALSE(err.empty());
    }
    nd::SetReportSink(old);
    EXPECT_EQ(reported.size(), 3u);
}

TEST(Process, ArgumentsArePassedWithoutShell) {
    // A shell would expand the "*" and the "$" of the argument.
    auto code = nd::RunProgram({"/bin/sh", "-c", "test \"$1\" = '*$HOME'", "sh", "*$HOME"}, 10s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    // RunProgram returns the program's own exit code, here 3.
    EXPECT_EQ(nd::RunProgram({"/bin/sh", "-c", "exit 3"}, 10s), 3);
}

TEST(Process, FindsProgramsOnPath) {
    // A bare name is resolved through the search path to an absolute path, so the result starts
    // with '/'. An absolute path comes back unchanged when the program exists and gives nothing
    // when it does not.
    EXPECT_EQ(nd::FindProgram("sh").value_or("").substr(0, 1), "/");
    EXPECT_EQ(nd::FindProgram("/bin/sh"), "/bin/sh");
    EXPECT_FALSE(nd::FindProgram("NoSuchProgramOnPath_nd"));
    EXPECT_FALSE(nd::FindProgram("/no/such/prog"));
}

TEST(Process, StartedChildStopsGracefully) {
    auto pid = nd::StartProgram({"/bin/sleep", "30"});
    ASSERT_TRUE(pid.has_value());
    EXPECT_EQ(nd::StopProgram(*pid, 5s), nd::StopResult::Stopped);
    // Stopping a pid that was already reaped reports NotRunning instead of failing.
    EXPECT_EQ(nd::StopProgram(*pid, 1s), nd::StopResult::NotRunning);
}

TEST(Process, ADetachedChildIsReapedWhenItEnds) {
    // A child nobody waits for stays a zombie, and a zombie still answers kill(pid, 0).
    auto pid = nd::StartDetachedProgram({"/bin/true"});
    ASSERT_TRUE(pid.has_value());
    bool gone = false;
    // Polls for up to about 5 s (500 × 10 ms) until the pid no longer exists.
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = ::kill(*pid, 0) != 0 && errno == ESRCH;
        if (!gone) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(gone);
}

TEST(Process, ChildIgnoringTermIsForcedAfterTimeout) {
    nd::test::Child child;
    ASSERT_TRUE(child.Fork([] {
        ::signal(SIGTERM, SIG_IGN);
        // The "r" line is written only after SIGTERM is ignored, so the test then exercises the
        // timeout path and not the graceful one.
        std::printf("r\n");
        std::fflush(stdout);
        for (;;) ::pause();
        return 0;
    }));
    ASSERT_EQ(child.ReadLine(), "r");
    EXPECT_EQ(nd::StopProgram(child.Pid(), 200ms), nd::StopResult::Forced);
    child.Forget();  // StopProgram reaped it
}

TEST(Process, StopRequestReachesTheProgramInsteadOfEndingIt) {
    // In a child, so that this test program keeps its own handling of SIGTERM.
    nd::test::Child child;
    ASSERT_TRUE(child.Fork([] {
        const int fd = nd::StopRequestFd();
        // Returns 2 if there is no descriptor to wait on, or if a request is already pending
        // before any signal is sent.
        if (fd < 0 || nd::ConsumeStopRequest()) return 2;
        ::kill(::getpid(), SIGTERM);
        pollfd p{fd, POLLIN, 0};
        // The SIGTERM must make the descriptor readable within 10 s and be consumed exactly once:
        // a second ConsumeStopRequest must find nothing.
        if (::poll(&p, 1, 10000) != 1 || !nd::ConsumeStopRequest() || nd::ConsumeStopRequest()) return 3;
        return 0;
    }));
    EXPECT_EQ(child.Finish(), 0) << "exited by itself with 0";
}

TEST(Process, OtherUsersProcessesAreRefused) {
    // Root may signal init, so the refusal can only be seen as an ordinary user.
    if (::getuid() == 0) GTEST_SKIP() << "root owns init";
    EXPECT_EQ(nd::StopProgram(1, 100ms), nd::StopResult::Refused);
}

}  // namespace
