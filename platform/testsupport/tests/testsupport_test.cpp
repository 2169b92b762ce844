// The test-support library itself: folders that go, children that are always reaped,
// ports that are free, peers that are ready when they say so.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "nd/test/child.h"
#include "nd/test/modbuspeer.h"
#include "nd/test/ports.h"
#include "nd/test/tempdir.h"

namespace fs = std::filesystem;
using namespace nd::test;
using namespace std::chrono_literals;

namespace {

// Gone means reaped too: a zombie still answers signal 0.
bool Gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The "nd_keep" folder outlives the inner block, so its file shows whether removing b followed the
// link placed inside it.
TEST(TempDir, UniqueAndRemovedWithEverythingInIt) {
    TempDir outside("nd_keep");
    std::ofstream(outside.File("kept")) << "x";
    std::string first, second;
    {
        TempDir a, b;
        first = a.Path();
        second = b.Path();
        EXPECT_NE(first, second);
        EXPECT_TRUE(fs::is_directory(first));
        fs::create_directories(a.File("deep/er"));
        // Write returns the full path of the written file, the folder's Path() joined with the
        // relative name.
        EXPECT_EQ(a.Write("deep/er/f", "x"), a.Path() + "/deep/er/f");
        // With "deep" read-only and the top folder left with no permissions at all, the checks
        // below require removal to succeed anyway.
        fs::permissions(a.File("deep"), fs::perms::owner_read | fs::perms::owner_exec);  // no writes inside
        fs::permissions(a.Path(), fs::perms::none);
        fs::create_directory_symlink(outside.Path(), b.File("link"));
    }
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    // outside is removed only when the test ends, so "kept" must still be there unless b's removal
    // went through the link.
    EXPECT_TRUE(fs::exists(outside.File("kept"))) << "a link inside is removed, never followed";
}

// status is the exit code, 128 plus the signal number for a killed child (128 + 9 = 137 for
// SIGKILL), and -1 when the program cannot be started.
TEST(Child, ExitCodesAndOutputs) {
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        std::vector<std::string> env;
        int status;
        std::string out, err;
    } const cases[] = {
        {"exit_code", {"/bin/sh", "-c", "exit 3"}, {}, 3, "", ""},
        {"both_outputs", {"/bin/sh", "-c", "echo out; echo err >&2"}, {}, 0, "out\n", "err\n"},
        {"environment_added", {"/bin/sh", "-c", "echo \"$ND_X\""}, {"ND_X=given"}, 0, "given\n", ""},
        {"environment_replaced", {"/bin/sh", "-c", "echo \"$HOME\""}, {"HOME=/elsewhere"}, 0, "/elsewhere\n", ""},
        {"no_shell", {"/bin/echo", "*$HOME"}, {}, 0, "*$HOME\n", ""},
        {"killed_by_signal", {"/bin/sh", "-c", "kill -9 $$"}, {}, 128 + SIGKILL, "", ""},
        // More than a pipe holds on both outputs: read at once, or the child never ends.
        {"full_pipes", {"/bin/sh", "-c", "head -c 200000 /dev/zero >&2; echo done"}, {}, 0, "done\n",
         std::string(200000, '\0')},
        {"missing_program", {"/no/such/program"}, {}, -1, "", ""},
    };
    for (const Case& c : cases) {
        const RunResult r = RunChild(c.argv, c.env, 20s);
        // r.err is added so that a failing case prints what the child wrote to its error output.
        EXPECT_EQ(r.status, c.status) << c.name << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

// In each case the pid must be gone after the block: Gone needs ESRCH, so a child that was killed
// but left unreaped as a zombie still fails.
TEST(Child, HangingChildrenAreKilledAndReaped) {
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        bool finish;  // Finish with a short time; else just let the object go
    } const cases[] = {
        {"sleeping_finish", {"/bin/sleep", "60"}, true},
        {"sleeping_dropped", {"/bin/sleep", "60"}, false},
        {"ignores_term_finish", {"/bin/sh", "-c", "trap '' TERM; echo up; while :; do sleep 1; done"}, true},
        {"ignores_term_dropped", {"/bin/sh", "-c", "trap '' TERM; echo up; while :; do sleep 1; done"}, false},
        {"waits_for_input_dropped", {"/bin/cat"}, false},
    };
    for (const Case& c : cases) {
        // The pid is copied out because the Child object no longer exists where Gone is checked.
        pid_t pid;
        {
            Child child(c.argv);
            ASSERT_TRUE(child.Started()) << c.name;
            pid = child.Pid();
            if (c.argv[0] == "/bin/sh") {
                // Waiting for "up" makes sure the shell has set its TERM trap, so the case really
                // tests a child that ignores SIGTERM.
                ASSERT_EQ(child.ReadLine(), "up") << c.name;  // the trap is set
            }
            if (c.finish) {
                // The test expects -1 from Finish when the child does not end by itself within 200
                // ms.
                EXPECT_EQ(child.Finish(nullptr, nullptr, 200ms), -1) << c.name;
            }
        }
        EXPECT_TRUE(Gone(pid)) << c.name;
    }
}

TEST(Child, InputLinesAndForkedBodies) {
    Child cat({"/bin/cat"});
    cat.Send("one\ntwo\n");
    EXPECT_EQ(cat.ReadLine(), "one");
    EXPECT_EQ(cat.ReadLine(), "two");
    // ReadLine with a time limit gives nullopt when no line arrives in 100 ms, while cat is still
    // running.
    EXPECT_EQ(cat.ReadLine(100ms), std::nullopt) << "nothing more yet";
    // Finish without arguments is expected to end cat's input; cat then exits with 0.
    EXPECT_EQ(cat.Finish(), 0) << "the end of input ends it";

    Child forked;
    // The lambda runs in a forked copy of this process; its return value, 7, becomes the exit
    // status, and what it prints is captured like a program's output.
    ASSERT_TRUE(forked.Fork([] {
        std::printf("from the copy\n");
        std::fprintf(stderr, "and its error\n");
        return 7;
    }));
    std::string out, err;
    EXPECT_EQ(forked.Finish(&out, &err), 7);
    EXPECT_EQ(out, "from the copy\n");
    EXPECT_EQ(err, "and its error\n");
}

TEST(Ports, FreePortIsFreeAndListenersAccept) {
    // 0 is taken as failure; any other value must be a port on which nothing listens.
    const uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    // The connection on loopback to that port is expected to be refused.
    EXPECT_NE(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "nobody listens there";
    ::close(s);

    // Built with a port, the listener takes exactly that one; built without one, it picks its own.
    LoopbackListener same(port);
    ASSERT_TRUE(same.Listening()) << "the port can be taken";
    EXPECT_EQ(same.Port(), port);
    s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Accept returns the descriptor of the connection made just above.
    const int peer = same.Accept();
    EXPECT_GE(peer, 0);
    ::close(peer);
    ::close(s);
    LoopbackListener other;
    EXPECT_TRUE(other.Listening());
    // Because same still holds the first port, the listener without a port must get a different
    // one.
    EXPECT_NE(other.Port(), port);
}

// Both slaves over TCP, and the pymodbus client against each.
TEST(ModbusPeer, SlavesAreReadyWhenTheySaySo) {
    // Both kinds run the same checks; k, the kind's integer value, labels every failure.
    for (const ModbusPeerKind kind : {ModbusPeerKind::Libmodbus, ModbusPeerKind::Pymodbus}) {
        const int k = int(kind);
        ModbusPeer peer;
        std::string error;
        ASSERT_TRUE(peer.StartTcp(kind, &error)) << k << error;
        EXPECT_NE(peer.Port(), 0) << k;
        // These values are expected as soon as StartTcp returns, which is what being ready means
        // here.
        EXPECT_EQ(peer.Get("ir 0 3"), "1000 1001 1002") << k;
        EXPECT_EQ(peer.Get("di 0 4"), "0 1 0 1") << k;
        const RunResult r = RunPymodbusClient(peer.Port());
        // find is used rather than equality, so other lines may come before or after the expected
        // ones.
        EXPECT_NE(r.out.find("connect=ok\nfc4=1000,1001,1002,1003,1004,1005,1006,1007,1008,1009\n"),
                  std::string::npos)
            << k << r.out << r.err;
        // These three values are expected only after the client has run; the test takes them as
        // proof that its write reached the peer.
        EXPECT_EQ(peer.Get("hr 4 3"), "65535 32768 7") << k << " the client's write arrived";
    }
    ModbusPeer refused;
    std::string error;
    // A serial start on /dev/null is expected to fail and to fill the error text.
    EXPECT_FALSE(refused.StartSerial(ModbusPeerKind::Libmodbus, "/dev/null", "ascii", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
