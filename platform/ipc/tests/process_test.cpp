// The channel between two processes: the test and nd_ipc_peer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ipc_test_support.h"
#include "nd/ipc/channel.h"
#include "nd/namedmutex.h"
#include "nd/process.h"
#include "peer_protocol.h"

using namespace std::chrono_literals;
using namespace nd::ipc;
using namespace nd::ipc::peer;
using nd::ipc::testing::Collect;

namespace {

// The peer gets these names on its command line: kPeerClass is the name the test sends to, and
// kTestClass is the inbox the peer answers into, which SetUp listens on.
const std::string kPeerMutex = "NdIpcPeerApp";
const std::string kPeerClass = "TfrmIpcPeer";
const std::string kTestClass = "TfrmIpcTest";
const std::string kPeer = std::string(ND_TEST_DIR) + "/nd_ipc_peer";

// The host lock is taken and the inbox listens before any peer starts, so the peer's first
// message, kReady, always has a receiver. TearDown stops every child that End has not yet reaped,
// then closes the inbox.
class TwoProcesses : public nd::ipc::testing::RunDirTest {
 protected:
    void SetUp() override {
        RunDirTest::SetUp();
        ASSERT_TRUE(lock_.TryLock("NdIpcTestHost"));
        ASSERT_TRUE(inbox_.Listen(kTestClass, lock_));
    }
    void TearDown() override {
        for (pid_t pid : children_) nd::StopProgram(pid, 2s);
        inbox_.Close();
        RunDirTest::TearDown();
    }
    // Each started pid is recorded, so TearDown can stop the peer even when an assertion ends the
    // test before End. A failed start records nothing and returns empty.
    std::optional<pid_t> Start(const std::vector<std::string>& args) {
        std::vector<std::string> argv{kPeer};
        argv.insert(argv.end(), args.begin(), args.end());
        auto pid = nd::StartProgram(argv);
        if (pid) children_.push_back(*pid);
        return pid;
    }
    // A serving peer that has said it is ready.
    std::optional<pid_t> StartServer() {
        // The peer announces itself with kReady and its own pid in wParam. Matching the pid shows
        // that the ready came from this child.
        auto pid = Start({"serve", kPeerMutex, kPeerClass, kTestClass});
        if (!pid) return pid;
        const auto got = Collect(inbox_, 1);
        if (got.size() != 1 || got[0].record.message != kReady || got[0].record.wParam != uint64_t(*pid)) {
            ADD_FAILURE() << "the peer did not get ready";
            return std::nullopt;
        }
        return pid;
    }
    // Forgets the pid so TearDown does not stop it a second time. An empty wait result, such as
    // when the 20 seconds run out, comes back as -1.
    int End(pid_t pid) {
        const auto code = nd::WaitProgram(pid, 20s);
        std::erase(children_, pid);
        return code.value_or(-1);
    }
    nd::NamedMutex lock_;
    Receiver inbox_;
    std::vector<pid_t> children_;
};

// Each case expects exactly one Post back. A posted record returns as Answer, so Numbered(42) =
// {1025, 42, -42} returns {1026, ~42, 42}. INT64_MIN + 1 is used because its negation still fits
// in int64. A raise returns as kRaised.
TEST_F(TwoProcesses, EachRequestIsAnsweredByTheOtherProcess) {
    const auto peer = StartServer();
    ASSERT_TRUE(peer);
    struct Case {
        Delivery sent;
        Record answer;
    } cases[] = {
        {{Request::Post, Numbered(42)}, Answer(Numbered(42))},
        {{Request::Post, {0xFFFFFFF0u, ~0ull, INT64_MIN + 1}}, Answer({0xFFFFFFF0u, ~0ull, INT64_MIN + 1})},
        {{Request::Raise, {}}, {kRaised, 0, 0}},
    };
    for (const Case& c : cases) {
        const SendResult r = c.sent.request == Request::Raise ? RequestRaise(kPeerClass)
                                                                : PostRecord(kPeerClass, c.sent.record);
        ASSERT_EQ(r, SendResult::Sent);
        const auto got = Collect(inbox_, 1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], (Delivery{Request::Post, c.answer}));
    }
    // kQuit makes the peer exit by itself, so code 0 shows it was not stopped by TearDown.
    ASSERT_EQ(PostRecord(kPeerClass, {kQuit, 0, 0}), SendResult::Sent);
    EXPECT_EQ(End(*peer), 0);
}

// The second instance finds the name taken, so it must raise the first and exit with 0. The first
// then reports the raise to the inbox as kRaised.
TEST_F(TwoProcesses, SecondStartRaisesTheFirstAndEnds) {
    const auto first = StartServer();
    ASSERT_TRUE(first);
    const auto second = Start({"serve", kPeerMutex, kPeerClass, kTestClass});
    ASSERT_TRUE(second);
    EXPECT_EQ(End(*second), 0);
    const auto got = Collect(inbox_, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].record.message, kRaised) << "the second start did not raise the first";
    // The first still serves, and nothing but the raise came.
    ASSERT_EQ(PostRecord(kPeerClass, Numbered(5)), SendResult::Sent);
    const auto after = Collect(inbox_, 1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].record, Answer(Numbered(5)));
    ASSERT_EQ(PostRecord(kPeerClass, {kQuit, 0, 0}), SendResult::Sent);
    EXPECT_EQ(End(*first), 0);
}

// In send mode the peer posts Numbered(0) through Numbered(9999) to the inbox. Every record must
// arrive in sending order, with no malformed ones counted.
TEST_F(TwoProcesses, TenThousandRecordsArriveInOrder) {
    constexpr uint64_t kCount = 10000;
    const auto sender = Start({"send", kTestClass, std::to_string(kCount)});
    ASSERT_TRUE(sender);
    // The timeout is longer here, since ten thousand records go through one socket.
    const auto got = Collect(inbox_, kCount, 60s);
    ASSERT_EQ(got.size(), kCount);
    for (uint64_t i = 0; i < kCount; ++i) ASSERT_EQ(got[i], (Delivery{Request::Post, Numbered(i)})) << "at " << i;
    EXPECT_EQ(End(*sender), 0);
    EXPECT_EQ(inbox_.Stats().malformed, 0u);
}

// SIGKILL gives the peer no chance to remove its socket file. Sends must still report NoReceiver
// for the stale file, and the next server must take over the name.
TEST_F(TwoProcesses, DeadReceiversSocketMeansNoReceiverAndIsReplacedByTheNextFirstStart) {
    const auto peer = StartServer();
    ASSERT_TRUE(peer);
    ::kill(*peer, SIGKILL);
    // Reaps the killed child. Its exit code is not checked, since it was killed.
    End(*peer);
    struct stat st {};
    ASSERT_EQ(::lstat(SocketPath(kPeerClass).c_str(), &st), 0) << "a killed receiver leaves its socket";
    EXPECT_EQ(RequestRaise(kPeerClass), SendResult::NoReceiver);
    EXPECT_EQ(PostRecord(kPeerClass, Numbered(1)), SendResult::NoReceiver);

    const auto next = StartServer();
    ASSERT_TRUE(next) << "a new first start could not take the dead one's place";
    ASSERT_EQ(PostRecord(kPeerClass, {kQuit, 0, 0}), SendResult::Sent);
    EXPECT_EQ(End(*next), 0);
}

}  // namespace
