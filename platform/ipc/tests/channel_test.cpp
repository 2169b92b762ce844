/*
 * Tests the record encoding and the channel end to end. It covers the exact wire layout, which
 * packets decode, the socket file's mode and lifetime, and which existing files Listen may
 * replace. It also covers dropping malformed packets, refusing other users' connections, the queue
 * and connection bounds, and sender time-outs against a listener that never reads. Each
 * ChannelTest runs in a fresh run folder from RunDirTest and holds an instance lock; records are
 * read back through Collect.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

#include "ipc_test_support.h"
#include "nd/ipc/channel.h"
#include "nd/ipc/record.h"
#include "nd/namedmutex.h"
#include "peer_protocol.h"

using namespace std::chrono_literals;
using namespace nd::ipc;
using nd::ipc::testing::Collect;
using nd::ipc::testing::RunDirTest;
using nd::ipc::peer::Numbered;

namespace {

const std::string kClass = "TfrmTestMain";

// A client that writes packets of its own making, as a foreign or broken sender would.
int RawConnect(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // strncpy keeps the final byte zero, so an over-long path is cut short rather than left
    // unterminated.
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A socket file whose receiver died without removing it.
void LeaveStaleSocket(const std::string& path) {
    // Binding creates the socket file, and closing without unlink leaves it with no listener, so
    // connects to it are refused.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(fd);
}

class ChannelTest : public RunDirTest {
 protected:
    void SetUp() override {
        RunDirTest::SetUp();
        // Listen succeeds only for the holder of the instance lock.
        ASSERT_TRUE(lock_.TryLock("NdIpcTest"));
    }
    nd::NamedMutex lock_;
};

TEST(Record, WireLayoutIsLittleEndianFieldByField) {
    // Each byte of message and wParam is distinct, so a swapped or misplaced byte shows; an lParam
    // of -2 checks that the sign fills all eight bytes.
    const auto bytes = EncodeRecord({Request::Post, {0x04030201u, 0x1211100F0E0D0C0Bull, -2}});
    const std::array<uint8_t, 24> expected = {'N', 'd', 1, 1, 1, 2, 3, 4, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,
                                              0x11, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(bytes, expected);
    // Byte 3 carries the request.
    EXPECT_EQ(EncodeRecord({Request::Raise, {}})[3], 2);
}

TEST(Record, DecodesOnlyWellFormedRecords) {
    // Maximum and minimum values catch narrowing or sign errors in any field.
    const Delivery extremes{Request::Post,
                            {std::numeric_limits<uint32_t>::max(), std::numeric_limits<uint64_t>::max(),
                             std::numeric_limits<int64_t>::min()}};
    const auto good = EncodeRecord(extremes);
    auto changed = [&](size_t at, uint8_t v) {
        auto b = good;
        b[at] = v;
        return std::vector<uint8_t>(b.begin(), b.end());
    };
    // Makes a Raise that carries something, which must be refused.
    auto raiseWith = [](size_t at) {
        auto b = EncodeRecord({Request::Raise, {}});
        b[at] = 1;
        return std::vector<uint8_t>(b.begin(), b.end());
    };
    const std::vector<uint8_t> full(good.begin(), good.end());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t packetSize;
        bool ok;
    } cases[] = {
        {"record", full, 24, true},
        {"cut short", std::vector<uint8_t>(full.begin(), full.end() - 1), 23, false},
        {"longer packet cut to fit", full, 25, false},
        {"trailing byte", [&] { auto b = full; b.push_back(0); return b; }(), 25, false},
        {"magic", changed(0, 'n'), 24, false},
        {"version", changed(2, 2), 24, false},
        {"request 0", changed(3, 0), 24, false},
        {"request 3", changed(3, 3), 24, false},
        {"raise with a message", raiseWith(4), 24, false},
        {"raise with an lParam", raiseWith(23), 24, false},
        {"empty", {}, 0, false},
    };
    // packetSize plays the part of the length recv reports, so "longer packet cut to fit" hands
    // over a full record's bytes with a size of 25.
    for (const Case& c : cases) {
        const auto d = DecodeRecord(c.bytes, c.packetSize);
        EXPECT_EQ(d.has_value(), c.ok) << c.what;
        if (c.ok && d) {
            EXPECT_EQ(*d, extremes) << c.what;
        }
    }
    // A Raise with an empty record is the one Raise that decodes.
    EXPECT_EQ(DecodeRecord(EncodeRecord({Request::Raise, {}}), 24), (Delivery{Request::Raise, {}}));
}

TEST_F(ChannelTest, SocketIsPrivateWhateverTheUmask) {
    // With umask 0, bind alone would leave the file open to all users; the chmod before the rename
    // must still give 0600. The umask is restored before any assertion, so a failure cannot leave
    // it at 0 for later tests.
    const mode_t old = ::umask(0);
    Receiver r;
    std::string err;
    const bool ok = r.Listen(kClass, lock_, &err);
    ::umask(old);
    ASSERT_TRUE(ok) << err;
    EXPECT_EQ(r.Path(), SocketPath(kClass));
    struct stat st {};
    ASSERT_EQ(::lstat(r.Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // The private run folder made under the test's root must be owner-only too.
    ASSERT_EQ(::stat((root_ / "nordalune").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    r.Close();
    // Close unlinks the file because its device and inode still match the bound socket.
    EXPECT_EQ(::lstat(SocketPath(kClass).c_str(), &st), -1) << "the socket file outlived its receiver";
}

TEST_F(ChannelTest, NobodyListeningIsReportedAsNoReceiver) {
    // No file at all yields ENOENT and a stale socket yields ECONNREFUSED; both map to NoReceiver.
    EXPECT_EQ(PostRecord(kClass, Numbered(1)), SendResult::NoReceiver);
    LeaveStaleSocket(SocketPath(kClass));
    EXPECT_EQ(PostRecord(kClass, Numbered(1)), SendResult::NoReceiver);
    EXPECT_EQ(RequestRaise(kClass), SendResult::NoReceiver);
    {
        Receiver r;
        ASSERT_TRUE(r.Listen(kClass, lock_));
    }
    // The receiver's destructor closed it and removed its file, so the path is gone again.
    EXPECT_EQ(RequestRaise(kClass), SendResult::NoReceiver) << "a closed receiver still seemed to listen";
}

TEST_F(ChannelTest, ListensOnlyWhereThatCannotTakeAnotherReceiversPlace) {
    const std::string path = SocketPath(kClass);
    struct Case {
        const char* what;
        void (*prepare)(const std::string& path);
        bool withLock;
        bool listens;
    } cases[] = {
        {"fresh", [](const std::string&) {}, true, true},
        {"stale socket of a dead receiver", [](const std::string& p) { LeaveStaleSocket(p); }, true, true},
        {"without the instance lock", [](const std::string&) {}, false, false},
        {"a file that is no socket", [](const std::string& p) { std::ofstream(p) << "keep"; }, true, false},
    };
    for (const Case& c : cases) {
        ::unlink(path.c_str());
        c.prepare(path);
        // Never locked, so Listen sees the lock as not held.
        nd::NamedMutex none;
        Receiver r;
        std::string err;
        EXPECT_EQ(r.Listen(kClass, c.withLock ? lock_ : none, &err), c.listens) << c.what << ": " << err;
        if (!c.listens) {
            EXPECT_FALSE(err.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(PostRecord(kClass, Numbered(7)), SendResult::Sent) << c.what;
        EXPECT_EQ(Collect(r, 1).size(), 1u) << c.what;
    }
    // The last case leaves its regular file in place, and Listen must not have removed or replaced
    // it.
    std::ifstream kept(path);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
}

TEST_F(ChannelTest, LiveReceiverIsNotReplaced) {
    Receiver first;
    ASSERT_TRUE(first.Listen(kClass, lock_));
    // Another program sharing the window class but not the lock.
    nd::NamedMutex other;
    ASSERT_TRUE(other.TryLock("NdIpcTestOther"));
    Receiver second;
    std::string err;
    // This receiver holds a lock, so it fails only because a connect to the existing file
    // succeeds.
    EXPECT_FALSE(second.Listen(kClass, other, &err));
    // Close after a failed Listen has no listener, so it must leave the first receiver's file in
    // place.
    second.Close();
    ASSERT_EQ(PostRecord(kClass, Numbered(3)), SendResult::Sent);
    const auto got = Collect(first, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].record, Numbered(3));
}

TEST_F(ChannelTest, MalformedAndOversizePacketsAreDroppedBetweenGoodOnes) {
    Receiver r;
    ASSERT_TRUE(r.Listen(kClass, lock_));
    const int fd = RawConnect(r.Path());
    ASSERT_GE(fd, 0);
    auto wire = [](const Delivery& d) {
        const auto a = EncodeRecord(d);
        return std::vector<uint8_t>(a.begin(), a.end());
    };
    auto good = [&](uint64_t i) { return wire({Request::Post, Numbered(i)}); };
    std::vector<uint8_t> shortRec = good(0), longRec = good(0), badMagic = good(0), badRequest = good(0);
    shortRec.pop_back();
    longRec.push_back(0);
    badMagic[1] = 'D';
    badRequest[3] = 9;
    // Six good deliveries sit between six bad packets: short, long, 4096 bytes, bad magic, empty,
    // and an unknown request. The 4096-byte packet is far past the 64-byte read buffer and is
    // rejected by the size recv reports.
    const std::vector<std::vector<uint8_t>> packets = {
        good(1), shortRec,  good(2), longRec, std::vector<uint8_t>(4096, 0xAB), good(3),
        badMagic, {},       good(4), badRequest, wire({Request::Raise, {}}), good(5),
    };
    // All packets are queued before reading, so the empty packet arrives while the sender is still
    // connected and counts as malformed rather than as a hang-up.
    for (const auto& p : packets) ASSERT_EQ(::send(fd, p.data(), p.size(), 0), ssize_t(p.size()));
    const auto got = Collect(r, 6);
    ::close(fd);
    ASSERT_EQ(got.size(), 6u);
    const std::vector<Delivery> expected = {{Request::Post, Numbered(1)}, {Request::Post, Numbered(2)},
                                            {Request::Post, Numbered(3)}, {Request::Post, Numbered(4)},
                                            {Request::Raise, {}},         {Request::Post, Numbered(5)}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(r.Stats().malformed, 6u);
}

TEST_F(ChannelTest, OnlyTheUsersOwnConnectionsAreServed) {
    for (const bool foreign : {false, true}) {
        ReceiverLimits limits;
        // Another user cannot reach the private folder at all here, so the receiver is told
        // to serve a different user instead.
        limits.peerUid = foreign ? ::getuid() + 1 : ::getuid();
        Receiver r(limits);
        ASSERT_TRUE(r.Listen(kClass, lock_));
        Sender s;
        ASSERT_EQ(s.Connect(kClass), SendResult::Sent);
        // The connect lands in the backlog and the packet in its buffer before the receiver
        // accepts and checks the peer.
        ASSERT_EQ(s.Send({Request::Post, Numbered(1)}), SendResult::Sent);
        // Nothing is expected from a foreign sender, so a short bound keeps the case quick.
        const auto got = Collect(r, 1, foreign ? 300ms : 20s);
        EXPECT_EQ(got.size(), foreign ? 0u : 1u) << (foreign ? "foreign" : "own");
        EXPECT_EQ(r.Stats().foreignPeers, foreign ? 1u : 0u);
        if (foreign) {
            // The connection is gone: the sender learns it.
            SendResult later = SendResult::Sent;
            // The first sends may still land before the receiver closes the connection; EPIPE or
            // ECONNRESET then turns into NoReceiver.
            for (int i = 0; i < 100 && later == SendResult::Sent; ++i) later = s.Send({Request::Post, Numbered(2)});
            EXPECT_EQ(later, SendResult::NoReceiver);
        }
    }
}

TEST_F(ChannelTest, QueueAndConnectionBoundsKeepEveryRecordInOrder) {
    ReceiverLimits limits;
    limits.maxQueue = 4;
    limits.maxConnections = 2;
    Receiver r(limits);
    ASSERT_TRUE(r.Listen(kClass, lock_));

    Sender a;
    ASSERT_EQ(a.Connect(kClass), SendResult::Sent);
    // Ten records go against a queue of four. Each Pump stops when four are waiting, and the rest
    // stay in the socket, which is still reported readable, so order survives.
    for (uint64_t i = 0; i < 10; ++i) ASSERT_EQ(a.Send({Request::Post, Numbered(i)}), SendResult::Sent);
    std::vector<Delivery> got;
    while (got.size() < 10) {
        const auto part = Collect(r, 1);
        ASSERT_FALSE(part.empty());
        EXPECT_LE(part.size(), limits.maxQueue);
        got.insert(got.end(), part.begin(), part.end());
    }
    for (uint64_t i = 0; i < 10; ++i) EXPECT_EQ(got[i].record, Numbered(i));

    // A third sender waits until a connection slot is free; nothing it sent is lost.
    Sender b, c;
    ASSERT_EQ(b.Connect(kClass), SendResult::Sent);
    ASSERT_EQ(b.Send({Request::Post, Numbered(20)}), SendResult::Sent);
    ASSERT_EQ(Collect(r, 1).size(), 1u);
    // With two connections served, Accept stopped watching the listener, so this connect completes
    // in the backlog and the send is buffered.
    ASSERT_EQ(c.Connect(kClass), SendResult::Sent);  // queued in the backlog
    ASSERT_EQ(c.Send({Request::Post, Numbered(30)}), SendResult::Sent);
    EXPECT_TRUE(Collect(r, 1, 300ms).empty()) << "a third connection was served beyond the bound";
    // Closing a makes the receiver Drop it, watch the listener again and accept c on a later Pump.
    a.Close();
    const auto late = Collect(r, 1);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].record, Numbered(30));
}

TEST_F(ChannelTest, StuckReceiverTimesTheSenderOut) {
    // A listener that never accepts nor reads.
    const std::string path = SocketPath(kClass);
    const int lfd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // This listener never accepts, so every connect waits in its backlog.
    ASSERT_EQ(::listen(lfd, 0), 0);

    // Sends fill its buffer, then time out.
    Sender s;
    ASSERT_EQ(s.Connect(kClass, 50ms), SendResult::Sent);
    SendResult r = SendResult::Sent;
    // Each Send gets 50 ms; the bound stops the loop should sends never time out.
    for (int i = 0; i < 1000000 && r == SendResult::Sent; ++i) r = s.Send({Request::Post, Numbered(i)}, 50ms);
    EXPECT_EQ(r, SendResult::TimedOut);

    // Connects fill its backlog, then time out.
    std::vector<std::unique_ptr<Sender>> waiting;
    r = SendResult::Sent;
    // Each Sender is kept alive, so its connection keeps a backlog slot taken until a connect
    // times out.
    while (r == SendResult::Sent && waiting.size() < 1000) {
        waiting.push_back(std::make_unique<Sender>());
        r = waiting.back()->Connect(kClass, 50ms);
    }
    EXPECT_EQ(r, SendResult::TimedOut);
    // PostRecord fails at its connect for the same full backlog.
    EXPECT_EQ(PostRecord(kClass, Numbered(1), 50ms), SendResult::TimedOut);
    ::close(lfd);
}

}  // namespace
