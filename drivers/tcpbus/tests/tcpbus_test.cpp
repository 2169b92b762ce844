// TcpBus against a scripted Modbus TCP server of the fixture on 127.0.0.1 (a free port):
// sloppy, silent, wrong and vanishing servers, with the attempts counted on the server side.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "nd/drv/tcpbus.h"
#include "nd/test/ports.h"
#include "nodes.h"
#include "rig.h"

namespace {

using Bytes = std::vector<uint8_t>;
using nd::drv::testing::NodeList;
using nd::drv::testing::NodeSpec;
using nd::drv::testing::Rig;
namespace tcp = nd::drv::tcp;

// The server side of one connection at a time. Each complete request (by its MBAP length)
// goes to the script, which gives the chunks to write back; a reply may also make the
// server vanish as a killed process would: connection and listener closed, nothing answered.
class ScriptedServer {
public:
    // One write of the chunk's bytes, then a pause of pauseMs; an empty chunk only pauses, since
    // the write is skipped when there are no bytes.
    struct Chunk {
        Bytes bytes;
        int pauseMs = 0;
    };
    // Chunks are written in order; with vanish set, the chunks are never written, because Loop
    // closes both sockets and returns before reaching them.
    struct Reply {
        std::vector<Chunk> chunks;
        bool vanish = false;
    };
    using Script = std::function<Reply(const Bytes& request, int index)>;

    // A listener that failed leaves port_ at 0, which every test asserts against. Release hands
    // the descriptor to this object, and the thread starts last, so Loop sees listener_ already
    // set.
    explicit ScriptedServer(Script s, uint16_t port = 0) : script_(std::move(s)) {
        nd::test::LoopbackListener l(port);
        port_ = l.Listening() ? l.Port() : 0;
        listener_ = l.Release();  // the server closes it when it vanishes
        thread_ = std::thread([this] { Loop(); });
    }
    // stop_ is polled by Loop between polls of at most 10 ms, so join returns shortly unless a
    // script or a chunk pause is still running. The descriptors are closed only after join, so
    // Loop never uses a closed one.
    ~ScriptedServer() {
        stop_ = true;
        thread_.join();
        if (client_ >= 0) close(client_);
        if (listener_ >= 0) close(listener_);
    }
    uint16_t port() const { return port_; }
    // Returns a copy taken under m_, since Loop appends from the server thread while a test may
    // read.
    std::vector<Bytes> Requests() {
        std::lock_guard l(m_);
        return requests_;
    }
    // Counts accepted connections across the server's life, including ones that replaced an
    // earlier client.
    int Connections() const { return connections_; }

private:
    // Runs on the server thread and owns listener_, client_ and the receive buffer until the
    // destructor joins it.
    void Loop() {
        Bytes in;
        while (!stop_ && listener_ >= 0) {
            // Without a client, only the first entry is polled (count 1), so the -1 descriptor
            // never reaches poll.
            pollfd p[2] = {{listener_, POLLIN, 0}, {client_, POLLIN, 0}};
            if (poll(p, client_ >= 0 ? 2 : 1, 10) <= 0) continue;
            // A new connection replaces the current one and drops any partial request it left. The
            // loop continues, so data on the new client is read on a later pass.
            if (p[0].revents & POLLIN) {
                int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    if (client_ >= 0) close(client_);
                    client_ = c;
                    in.clear();
                    ++connections_;
                }
                continue;
            }
            // POLLHUP is included so that a peer that closed is read, gets 0 bytes, and is closed
            // below.
            if (client_ < 0 || !(p[1].revents & (POLLIN | POLLHUP))) continue;
            uint8_t buf[512];
            ssize_t n = read(client_, buf, sizeof buf);
            // The listener stays open, so the driver can connect again after the peer closes or a
            // read fails.
            if (n <= 0) {
                close(client_);
                client_ = -1;
                continue;
            }
            in.insert(in.end(), buf, buf + n);
            // The MBAP length (bytes 4 and 5) counts the unit and PDU, so a frame is 6 plus that
            // length. For example, a length of 00 06 gives a 12-byte request. The loop takes every
            // whole frame in the buffer and leaves a partial one for the next read.
            while (in.size() >= 6 && in.size() >= size_t(6 + (in[4] << 8 | in[5]))) {
                const size_t len = size_t(6 + (in[4] << 8 | in[5]));
                Bytes req(in.begin(), in.begin() + long(len));
                in.erase(in.begin(), in.begin() + long(len));
                int index;
                {
                    // index is the request's position in requests_ over all connections, so the
                    // first request the server ever sees is 0.
                    std::lock_guard l(m_);
                    requests_.push_back(req);
                    index = int(requests_.size()) - 1;
                }
                // The script runs on the server thread without m_ held, so it must do its own
                // locking for state it shares with the test.
                Reply r = script_(req, index);
                // After vanishing, later connects are refused; the descriptors are already -1, so
                // the destructor closes nothing twice.
                if (r.vanish) {
                    close(client_);
                    close(listener_);
                    client_ = listener_ = -1;
                    return;
                }
                for (const Chunk& c : r.chunks) {
                    // A failed write drops the reply's remaining chunks; the pause still follows
                    // each chunk that was written or empty.
                    if (!c.bytes.empty() && write(client_, c.bytes.data(), c.bytes.size()) < 0) break;
                    if (c.pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
                }
            }
        }
    }

    Script script_;
    // Touched only by Loop once the thread has started, and by the destructor after join.
    int listener_ = -1, client_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex m_;
    std::vector<Bytes> requests_;
    std::thread thread_;
};

// An MBAP frame: the request's transaction id (unless given), protocol 0, the length, then
// unit and PDU.
Bytes Mbap(const Bytes& request, Bytes unitAndPdu, int id = -1) {
    // The transaction id is copied from the request's bytes 0 and 1 unless an id is given. For
    // example, request 00 01 with id 999 gives 03 E7.
    const uint16_t tid = id < 0 ? uint16_t(request[0] << 8 | request[1]) : uint16_t(id);
    // The length field is the size of unit and PDU: kReadPdu is 7 bytes, so it becomes 00 07 and
    // the whole frame is 13 bytes.
    Bytes f = {uint8_t(tid >> 8), uint8_t(tid), 0, 0, uint8_t(unitAndPdu.size() >> 8), uint8_t(unitAndPdu.size())};
    f.insert(f.end(), unitAndPdu.begin(), unitAndPdu.end());
    return f;
}

// Two holding registers from address 1 hold 42 and 0xBEEF.
const Bytes kReadPdu = {0x01, 0x03, 0x04, 0x00, 0x2A, 0xBE, 0xEF};

// The whole correct answer is sent in one chunk with no pause.
ScriptedServer::Reply Answer(const Bytes& req) { return {{{Mbap(req, kReadPdu)}}}; }

// Two nodes at addresses 1 and 2 of one area. The request test below shows them read as one
// function 3 request for two registers from wire address 0.
void TwoRegisters(NodeList& l, NdDeviceHandle dev) {
    l.Add({1, 4, 1, ND_INT16}, dev);
    l.Add({1, 4, 2, ND_UINT16}, dev);
}

struct FaultCase {
    const char* name;
    int16_t failTimes;
    std::function<ScriptedServer::Reply(const Bytes& req, int index)> script;
    bool ok;       // both nodes READOK with 42 and 0xBEEF
    int requests;  // requests the server saw
    // Passed to the port as its time-out; the cases that expect no usable answer use 100 or 300 to
    // keep the wait short.
    uint32_t timeOut = 2000;
    // Connections the server accepted; a case that makes the driver reconnect expects 2.
    int connections = 1;
};

// One chunk per byte with 2 ms between them, so the 13-byte read answer arrives over about 26 ms
// in many pieces.
std::vector<ScriptedServer::Chunk> OneByOne(const Bytes& b) {
    std::vector<ScriptedServer::Chunk> v;
    for (uint8_t x : b) v.push_back({{x}, 2});
    return v;
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The requests count follows failTimes for silent or refused servers. With failTimes 0, one
// attempt is still made.
const FaultCase kFaults[] = {
    {"answered", 1, [](const Bytes& r, int) { return Answer(r); }, true, 1},
    {"split_over_many_reads", 1, [](const Bytes& r, int) { return ScriptedServer::Reply{OneByOne(Mbap(r, kReadPdu))}; },
     true, 1},
    {"header_and_body_apart", 1,
     [](const Bytes& r, int) {
         Bytes f = Mbap(r, kReadPdu);
         // The first 7 bytes are the MBAP header and the unit. The PDU follows 20 ms later.
         return ScriptedServer::Reply{{{Bytes(f.begin(), f.begin() + 7), 20}, {Bytes(f.begin() + 7, f.end())}}};
     },
     true, 1},
    {"stray_prefix_skipped", 1,
     [](const Bytes& r, int) { return ScriptedServer::Reply{{{Cat({0xDE, 0xAD, 0xBE, 0xEF}, Mbap(r, kReadPdu))}}}; },
     true, 1},
    {"wrong_id_dropped_then_answered", 1,
     [](const Bytes& r, int) {
         // An id 7 above the request's id can never match it, so that frame must be dropped before
         // the real answer.
         const int other = (r[0] << 8 | r[1]) + 7;
         return ScriptedServer::Reply{{{Cat(Mbap(r, kReadPdu, other), Mbap(r, kReadPdu))}}};
     },
     true, 1},
    {"wrong_id_only_times_out", 1, [](const Bytes& r, int) { return ScriptedServer::Reply{{{Mbap(r, kReadPdu, 999)}}}; },
     false, 1, 100},
    {"silent_failtimes_3", 3, [](const Bytes&, int) { return ScriptedServer::Reply{}; }, false, 3, 100},
    {"silent_failtimes_0_one_attempt", 0, [](const Bytes&, int) { return ScriptedServer::Reply{}; }, false, 1, 100},
    {"exception_fails_after_the_attempts", 2,
     [](const Bytes& r, int) { return ScriptedServer::Reply{{{Mbap(r, {0x01, 0x83, 0x02})}}}; }, false, 2},
    {"wrong_function", 1,
     [](const Bytes& r, int) { return ScriptedServer::Reply{{{Mbap(r, {0x01, 0x04, 0x04, 0x00, 0x2A, 0xBE, 0xEF})}}}; },
     false, 1},
    {"wrong_unit", 1,
     [](const Bytes& r, int) { return ScriptedServer::Reply{{{Mbap(r, {0x02, 0x03, 0x04, 0x00, 0x2A, 0xBE, 0xEF})}}}; },
     false, 1},
    {"byte_count_not_the_expected", 1,
     [](const Bytes& r, int) { return ScriptedServer::Reply{{{Mbap(r, {0x01, 0x03, 0x02, 0x00, 0x2A})}}}; }, false, 1},
    {"length_not_byte_count_plus_3", 1,
     [](const Bytes& r, int) {
         return ScriptedServer::Reply{{{Mbap(r, {0x01, 0x03, 0x04, 0x00, 0x2A, 0xBE, 0xEF, 0x00})}}};
     },
     false, 1},
    {"length_above_254_fails_and_reconnects", 2,
     [](const Bytes& r, int) {
         Bytes f = Mbap(r, kReadPdu);
         // 0x012C is 300, a length no read answer can have.
         f[4] = 0x01;  // 300: more than any answer holds
         f[5] = 0x2C;
         return ScriptedServer::Reply{{{f}}};
     },
     false, 2, 2000, 2},
    {"refused_then_answered_on_the_next_attempt", 2,
     [](const Bytes& r, int i) {
         // 0x83 is function 3 with the exception bit set. The first attempt is refused with
         // exception code 4, and failTimes 2 leaves room for the second attempt to be answered.
         return i == 0 ? ScriptedServer::Reply{{{Mbap(r, {0x01, 0x83, 0x04})}}} : Answer(r);
     },
     true, 2},
    {"late_answer_of_a_given_up_attempt_dropped", 2,
     [](const Bytes& r, int i) {
         // The first attempt's answer comes after its time-out, just before the second's.
         return i == 0 ? ScriptedServer::Reply{} : ScriptedServer::Reply{{{Cat(Mbap(r, kReadPdu, (r[0] << 8 | r[1]) - 1),
                                                                                Mbap(r, kReadPdu))}}};
     },
     true, 2, 300},
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, ReadOfTwoRegisters) {
    const FaultCase& c = GetParam();
    ScriptedServer server(c.script);
    // A port of 0 means the server's listener did not come up.
    ASSERT_NE(server.port(), 0);
    Rig rig(server.port(), c.failTimes, c.timeOut);
    // 1 means the port connected while it was opened.
    ASSERT_EQ(rig.opened, 1);
    NodeList reads;
    TwoRegisters(reads, rig.dev);
    // Run returns the bitwise OR of every non-busy result of NdProcess, so a pass expects exactly
    // ND_READOK.
    const int32_t r = rig.Run(&reads);
    if (c.ok) {
        EXPECT_EQ(r, ND_READOK);
        EXPECT_EQ(reads[0].status, ND_READOK);
        EXPECT_EQ(reads[0].value.bits, 42u);
        EXPECT_EQ(reads[1].status, ND_READOK);
        EXPECT_EQ(reads[1].value.bits, 0xBEEFu);
    } else {
        EXPECT_EQ(r, ND_READFAIL);
        EXPECT_EQ(reads[0].status, ND_READFAIL);
        EXPECT_EQ(reads[1].status, ND_READFAIL);
    }
    const auto reqs = server.Requests();
    EXPECT_EQ(int(reqs.size()), c.requests);
    EXPECT_EQ(server.Connections(), c.connections);
    // Every attempt on one connection is a request of its own: a new transaction id each time.
    if (c.connections == 1) {
        // Only the low byte of each id is compared. It still differs between ids that are less
        // than 256 apart.
        for (size_t i = 1; i < reqs.size(); ++i) EXPECT_NE(reqs[i][1], reqs[i - 1][1]);
    }
}

// Test names come from the case names, matching PrintTo.
INSTANTIATE_TEST_SUITE_P(Server, Faults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The request on the wire: MBAP header with the id, protocol 0, the length and the unit.
TEST(TcpBusRequest, MbapHeaderAndPdu) {
    ScriptedServer server([](const Bytes& r, int) { return Answer(r); });
    Rig rig(server.port(), 1, 2000);
    NodeList reads;
    TwoRegisters(reads, rig.dev);
    rig.Run(&reads);
    const auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    // Transaction 1, protocol 0, length 6, then unit 1, function 3, start 0 and count 2. Node
    // address 1 goes out as wire address 0.
    EXPECT_EQ(reqs[0], (Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x02}));
}

// Write answers have fixed lengths and echo what was written.
TEST(TcpBusWrite, EchoAndLengthChecked) {
    struct Case {
        const char* name;
        std::function<Bytes(const Bytes& req)> answer;
        uint16_t status;
    } cases[] = {
        {"echo", [](const Bytes& r) { return Mbap(r, Bytes(r.begin() + 6, r.begin() + 12)); }, ND_WRITEOK},
        {"wrong_value_echoed",
         [](const Bytes& r) {
             Bytes a = Mbap(r, Bytes(r.begin() + 6, r.begin() + 12));
             // Flips the lowest bit of the echoed value's low byte.
             a.back() ^= 1;
             return a;
         },
         ND_WRITEFAIL},
        {"one_byte_too_many", [](const Bytes& r) { return Mbap(r, Cat(Bytes(r.begin() + 6, r.begin() + 12), {0})); },
         ND_WRITEFAIL},
        {"exception", [](const Bytes& r) { return Mbap(r, {0x01, 0x86, 0x02}); }, ND_WRITEFAIL},
    };
    for (const Case& c : cases) {
        // The script holds c by reference. This is sound only because each server is destroyed at
        // the end of its iteration, while c is still alive.
        ScriptedServer server([&](const Bytes& r, int) { return ScriptedServer::Reply{{{c.answer(r)}}}; });
        Rig rig(server.port(), 1, 2000);
        NodeList writes;
        writes.Add({1, 6, 5, ND_INT16, false, 0, 0xFFFE}, rig.dev);
        EXPECT_EQ(rig.Run(nullptr, &writes), c.status) << c.name;
        EXPECT_EQ(writes[0].status, c.status) << c.name;
        const auto reqs = server.Requests();
        ASSERT_EQ(reqs.size(), 1u) << c.name;
        // Skips the 6-byte MBAP header and the unit byte.
        EXPECT_EQ(Bytes(reqs[0].begin() + 7, reqs[0].end()), (Bytes{0x06, 0x00, 0x04, 0xFF, 0xFE})) << c.name;
    }
}

// The first request on a connection carries 1; after 65535 comes 0.
TEST(TcpBusTransactionIds, StartAtOneAndWrap) {
    std::vector<uint16_t> ids;
    std::mutex m;
    // ids is filled on the server thread, so every access, including the checks below, takes m.
    ScriptedServer server([&](const Bytes& r, int) {
        std::lock_guard l(m);
        ids.push_back(uint16_t(r[0] << 8 | r[1]));
        return Answer(r);
    });
    Rig rig(server.port(), 1, 2000);
    NodeList reads;
    TwoRegisters(reads, rig.dev);
    // 65538 requests give ids 1 to 65535, then 0, 1 and 2, covering the wrap and two ids after it.
    constexpr int kRequests = 65538;
    for (int i = 0; i < kRequests; ++i) {
        // Without the reset the nodes would stay final, and Run would return at once without
        // sending anything.
        reads[0].status = reads[1].status = 0;
        // spin yields instead of sleeping 1 ms on every busy result, so 65538 runs do not cost a
        // minute or more in sleeps.
        ASSERT_EQ(rig.Run(&reads, nullptr, true), ND_READOK) << i;
    }
    std::lock_guard l(m);
    ASSERT_EQ(ids.size(), size_t(kRequests));
    for (int i = 0; i < kRequests; ++i) ASSERT_EQ(ids[size_t(i)], uint16_t(i + 1)) << i;
    EXPECT_EQ(ids[65534], 65535);
    EXPECT_EQ(ids[65535], 0);
    EXPECT_EQ(ids[65536], 1);
}

// Nothing listens: the port does not open and every node of both lists fails at once; once
// a server listens there, the next call connects and serves.
TEST(TcpBusConnection, RefusedThenServedOnceTheServerListens) {
    uint16_t freePort;
    { freePort = ScriptedServer([](const Bytes& r, int) { return Answer(r); }).port(); }
    Rig rig(freePort, 3, 2000);
    EXPECT_EQ(rig.opened, 0);
    NodeList reads, writes;
    TwoRegisters(reads, rig.dev);
    writes.Add({1, 6, 5, ND_INT16, false, 0, 7}, rig.dev);
    // Both lists fail, so the OR of the results holds both fail bits.
    EXPECT_EQ(rig.Run(&reads, &writes), ND_READFAIL | ND_WRITEFAIL);
    EXPECT_EQ(reads[0].status, ND_READFAIL);
    EXPECT_EQ(reads[1].status, ND_READFAIL);
    EXPECT_EQ(writes[0].status, ND_WRITEFAIL);

    ScriptedServer server([](const Bytes& r, int) { return Answer(r); }, freePort);
    ASSERT_EQ(server.port(), freePort);
    // Reset so Run polls again; the rig's port is reused without being reopened.
    reads[0].status = reads[1].status = 0;
    EXPECT_EQ(rig.Run(&reads), ND_READOK);
    EXPECT_EQ(reads[1].value.bits, 0xBEEFu);
}

// The server dies with a request unanswered: the request fails (the reconnect is refused),
// and once the server is back the very next request is served on a new connection whose
// first transaction id is 1 again.
TEST(TcpBusConnection, ServerKilledInMidRequestAndStartedAgain) {
    auto server = std::make_unique<ScriptedServer>([](const Bytes& r, int i) {
        // The first request is answered and the second makes the server vanish, closing its
        // listener too.
        return i == 0 ? Answer(r) : ScriptedServer::Reply{{}, true};
    });
    const uint16_t port = server->port();
    Rig rig(port, 3, 2000);
    ASSERT_EQ(rig.opened, 1);
    NodeList reads;
    TwoRegisters(reads, rig.dev);
    ASSERT_EQ(rig.Run(&reads), ND_READOK);
    reads[0].status = reads[1].status = 0;
    EXPECT_EQ(rig.Run(&reads), ND_READFAIL);
    // The reconnect attempts find no listener, so no third request is recorded.
    EXPECT_EQ(server->Requests().size(), 2u);
    // The thread has already returned after vanishing, so the destructor only joins it.
    server.reset();

    server = std::make_unique<ScriptedServer>([](const Bytes& r, int) { return Answer(r); }, port);
    ASSERT_EQ(server->port(), port);
    reads[0].status = reads[1].status = 0;
    EXPECT_EQ(rig.Run(&reads), ND_READOK);
    const auto reqs = server->Requests();
    ASSERT_EQ(reqs.size(), 1u);
    // The new connection's first transaction id is 1, not the next id of the old connection.
    EXPECT_EQ(reqs[0][0] << 8 | reqs[0][1], 1);
}

// A server whose accept queue is full drops the connect: NdProcess does not wait for it
// (the call comes back busy) and the nodes fail once TimeOut has passed.
TEST(TcpBusConnection, ConnectThatHangsIsBoundedByTimeOut) {
    nd::test::LoopbackListener l(0, 0);
    ASSERT_TRUE(l.Listening());
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(l.Port());
    // Fill the queue: these are never accepted.
    std::vector<int> fillers;
    // Two connects that the listener never accepts. The test counts on them to fill its queue, so
    // that the rig's connect hangs.
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, so connect returns at once instead of waiting on the full queue.
        int f = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(f);
    }
    Rig rig(ntohs(a.sin_port), 1, 300);
    // The connect has not completed when the port is opened, so opened is 0 rather than a wait.
    EXPECT_EQ(rig.opened, 0);
    NodeList reads;
    TwoRegisters(reads, rig.dev);
    // The first call returns busy and leaves the nodes untouched (status 0) instead of blocking on
    // the connect.
    EXPECT_EQ(tcp::Process(rig.port, reads.head(), nullptr), ND_INPROCESS);
    EXPECT_EQ(reads[0].status, 0);
    // Run keeps calling until the time-out of 300 fails the nodes.
    EXPECT_EQ(rig.Run(&reads), ND_READFAIL);
    for (int f : fillers) close(f);
}

TEST(TcpBusParameters, PortTextsAndUnits) {
    struct PortCase {
        std::vector<const char16_t*> texts;
        bool accepted;
    } ports[] = {
        {{}, true},
        {{u"0"}, true},
        {{u"1", u"5", u"32", u"4321"}, true},
        {{u"1", u"5", u"32", u"1243"}, false},
        {{u"1", u"5", u"32", u"3412", u"9"}, false},
    };
    // A text list is accepted when AddPort returns a handle. An empty list and a single 0 are both
    // accepted; the two rejected lists differ from the accepted one only in the fourth text, or in
    // carrying a fifth.
    for (const PortCase& c : ports) {
        auto texts = c.texts;
        // The lists end with a null entry, as in Rig.
        texts.push_back(nullptr);
        NdPortHandle p = tcp::AddPort(u"NET1", texts.data());
        EXPECT_EQ(p != nullptr, c.accepted) << c.texts.size();
        tcp::DeletePort(p);
    }
    // With no texts, the settings come back as merge on, gap 6, block 32 and order B3412.
    auto s = tcp::ParseSettings(nullptr);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->merge);
    EXPECT_EQ(s->gap, 6);
    EXPECT_EQ(s->block, 32);
    EXPECT_EQ(s->order, nd::drv::ByteOrder::B3412);

    NdPortHandle p = tcp::AddPort(u"NET1", nullptr);
    struct UnitCase {
        const char16_t* text;
        bool accepted;
    } units[] = {{u"0", true}, {u"255", true}, {u"256", false}, {u"-1", false}, {u"x", false}};
    for (const UnitCase& c : units) {
        const char16_t* t[] = {c.text, nullptr};
        NdDeviceHandle d = tcp::AddDevice(p, u"D", t);
        EXPECT_EQ(d != nullptr, c.accepted);
        tcp::DeleteDevice(d);
    }
    tcp::DeletePort(p);
}

}  // namespace
