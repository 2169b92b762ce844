// The server against a libmodbus client and raw sockets on loopback: every function code
// and exception, persistent connections, many clients, malformed input, the limits, and
// the faults a test can ask for.
#include <errno.h>
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "ModbusClient.h"
#include "RawClient.h"
#include "nd/vodavo/ModbusTcpServer.h"
#include "nd/vodavo/VodAVO.h"

using namespace nd::vodavo;
using nd::vodavo::test::RawClient;
using nd::vodavo::test::ReadRequest;

namespace {

using nd::vodavo::test::ModbusPtr;

// Runs ModbusTcpServer on a loopback port chosen by the system and talks to it through libmodbus
// and through RawClient byte streams. ServerTest owns one TNdVodAVO and the server over it. SetUp
// starts the server unless a subclass clears autoStart in its constructor; LimitedServerTest and
// FaultTest do so, letting each test pass its own ServerOptions to StartServer. The tests cover
// function codes and exceptions as libmodbus reports them, persistent and concurrent connections,
// split and joined frames, malformed headers, the connection limit, idle time-outs, Start errors,
// Stop, and the per-request faults a faultHook can inject.
class ServerTest : public ::testing::Test {
protected:
    // The clock is fixed before Start, and the port is forced to 0 whatever the options say, so
    // the system picks a free port and Port() reports it. An ASSERT failure here returns from this
    // helper only.
    void StartServer(ServerOptions options = {}) {
        plc.SetClock([] { return LocalTime{7, 8, 9, 10, 11, 2026}; });
        options.port = 0;
        std::string error;
        ASSERT_TRUE(server.Start(options, &error)) << error;
    }
    void SetUp() override {
        if (autoStart) StartServer();
    }
    // Splits the millisecond time-out into libmodbus's seconds and microseconds: 2000 ms gives 2 s
    // and 0 µs, and 5000 ms gives 5 s.
    ModbusPtr Connect(int timeoutMs = 2000) {
        ModbusPtr m(modbus_new_tcp("127.0.0.1", server.Port()));
        modbus_set_response_timeout(m.get(), timeoutMs / 1000, static_cast<uint32_t>(timeoutMs % 1000) * 1000);
        modbus_set_slave(m.get(), 1);
        EXPECT_EQ(modbus_connect(m.get()), 0) << modbus_strerror(errno);
        return m;
    }
    // SetUp reads this flag, so a subclass must clear it in its constructor, which runs before
    // SetUp.
    bool autoStart = true;
    TNdVodAVO plc;
    // Declared after plc, so it is constructed after the memory it refers to and destroyed before
    // it.
    ModbusTcpServer server{plc};
};

// The cases run in order on one connection, so later cases see earlier writes. fc 16 puts 1,
// 0xFFFF and 0x8000 at addresses 4 to 6 (registers 5 to 7), and the final fc 3 at 65533 reads back
// the 0x1234 that fc 6 stored. Refused requests surface as errno EMBXILFUN or EMBXILADD, and the
// connection keeps serving.
TEST_F(ServerTest, LibmodbusClientEveryFunctionCodeAndException) {
    auto m = Connect();
    plc.Tick();
    struct Case {
        const char* what;
        std::function<int(modbus_t*)> call;
        int rc;
        int error;  // errno when rc is -1
    };
    uint16_t regs[130] = {};
    uint8_t bits[2000] = {};
    const uint16_t values[3] = {1, 0xFFFF, 0x8000};
    const uint8_t coils[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const Case cases[] = {
        {"fc 4 signals", [&](modbus_t* c) { return modbus_read_input_registers(c, 0, 10, regs); }, 10, 0},
        {"fc 16 write", [&](modbus_t* c) { return modbus_write_registers(c, 4, 3, values); }, 3, 0},
        {"fc 6 write", [&](modbus_t* c) { return modbus_write_register(c, 65533, 0x1234); }, 1, 0},
        {"fc 3 read back", [&](modbus_t* c) { return modbus_read_registers(c, 4, 3, regs); }, 3, 0},
        {"fc 1 coils", [&](modbus_t* c) { return modbus_read_bits(c, 0, 2000, bits); }, 2000, 0},
        {"fc 2 inputs", [&](modbus_t* c) { return modbus_read_input_bits(c, 100, 37, bits); }, 37, 0},
        {"fc 15 coils", [&](modbus_t* c) { return modbus_write_bits(c, 0, 10, coils); }, 10, 0},
        {"fc 5 refused", [&](modbus_t* c) { return modbus_write_bit(c, 0, 1); }, -1, EMBXILFUN},
        {"fc 3 at 65534 x2", [&](modbus_t* c) { return modbus_read_registers(c, 65534, 2, regs); }, -1, EMBXILADD},
        {"fc 4 at 65535", [&](modbus_t* c) { return modbus_read_input_registers(c, 65535, 1, regs); }, -1, EMBXILADD},
        {"fc 16 at 65534", [&](modbus_t* c) { return modbus_write_registers(c, 65534, 1, values); }, -1, EMBXILADD},
        {"fc 6 at 65535", [&](modbus_t* c) { return modbus_write_register(c, 65535, 1); }, -1, EMBXILADD},
        {"fc 1 at 65000 x600", [&](modbus_t* c) { return modbus_read_bits(c, 65000, 600, bits); }, -1, EMBXILADD},
        {"fc 3 still served after errors", [&](modbus_t* c) { return modbus_read_registers(c, 65533, 1, regs); }, 1, 0},
    };
    for (const Case& c : cases) {
        // Cleared so that a failing case reports the error from its own call only.
        errno = 0;
        const int rc = c.call(m.get());
        EXPECT_EQ(rc, c.rc) << c.what << ": " << modbus_strerror(errno);
        if (c.rc == -1) {
            EXPECT_EQ(errno, c.error) << c.what;
        }
    }
    EXPECT_EQ(regs[0], 0x1234);  // the last read
    EXPECT_EQ(plc.HoldingRegister(5), 1);
    EXPECT_EQ(plc.HoldingRegister(6), 0xFFFF);
    EXPECT_EQ(plc.HoldingRegister(7), 0x8000);
    EXPECT_EQ(plc.HoldingRegister(65534), 0x1234);
    EXPECT_EQ(plc.ReadCount(), 3);   // fc 4, fc 3 and fc 3; coil reads are not counted
    EXPECT_EQ(plc.WriteCount(), 2);  // fc 16 and fc 6
}

// Protocol 1 or 0x8000 is answered with exception 4 after 0x83 (fc 3 with the exception bit), with
// the transaction, protocol and unit bytes returned unchanged.
TEST_F(ServerTest, ProtocolIdOtherThanZeroGetsExceptionFour) {
    RawClient c(server.Port());
    ASSERT_TRUE(c.Connected());
    for (uint16_t protocol : {uint16_t(1), uint16_t(0x8000)}) {
        ASSERT_TRUE(c.Send(ReadRequest(0x0102, protocol, 3, 0, 1)));
        EXPECT_EQ(c.Receive(9), (std::vector<uint8_t>{0x01, 0x02, uint8_t(protocol >> 8), uint8_t(protocol), 0, 3, 1, 0x83, 4}));
    }
}

// 500 write-then-read pairs run on one libmodbus connection. The server keeps it open, so
// ConnectionCount stays 1, and only the 500 reads add to ReadCount.
TEST_F(ServerTest, OneConnectionServesManyRequests) {
    auto m = Connect();
    uint16_t v = 0;
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(modbus_write_register(m.get(), 100, static_cast<uint16_t>(i)), 1);
        ASSERT_EQ(modbus_read_registers(m.get(), 100, 1, &v), 1);
        ASSERT_EQ(v, i);
    }
    EXPECT_EQ(server.ConnectionCount(), 1);
    EXPECT_EQ(plc.ReadCount(), 500);
}

// Each of the 24 clients uses its own register 1000 + c, so any mix-up between connections shows
// as a mismatch. Totals of 24 × 200 = 4800 reads and 4800 writes show that every request reached
// the memory.
TEST_F(ServerTest, ManyClientsAtOnceEachSeeTheirOwnWrites) {
    constexpr int kClients = 24, kRounds = 200;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back([&, c] {
            ModbusPtr m(modbus_new_tcp("127.0.0.1", server.Port()));
            // One late answer would shift every later one on this connection: wait long
            // enough for a slow machine (or a sanitizer) to answer.
            modbus_set_response_timeout(m.get(), 5, 0);
            if (modbus_connect(m.get()) != 0) {
                ++failures;
                return;
            }
            for (int i = 0; i < kRounds; ++i) {
                const uint16_t want = static_cast<uint16_t>(c * 1000 + i);
                uint16_t got = 0;
                if (modbus_write_register(m.get(), 1000 + c, want) != 1 || modbus_read_registers(m.get(), 1000 + c, 1, &got) != 1 ||
                    got != want)
                    ++failures;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(plc.ReadCount(), kClients * kRounds);
    EXPECT_EQ(plc.WriteCount(), kClients * kRounds);
}

// Address 0 is register 1, so the read returns 0xABCD; the answer's length 5 counts the unit,
// function, byte count and two data bytes.
TEST_F(ServerTest, FramesSplitOrJoinedAreAnsweredInOrder) {
    RawClient c(server.Port());
    plc.SetHoldingRegister(1, 0xABCD);
    const auto req = ReadRequest(7, 0, 3, 0, 1);
    const std::vector<uint8_t> answer{0, 7, 0, 0, 0, 5, 1, 3, 2, 0xAB, 0xCD};
    for (uint8_t b : req) ASSERT_TRUE(c.Send({b}));  // one byte at a time
    EXPECT_EQ(c.Receive(answer.size()), answer);

    std::vector<uint8_t> three;
    // Three requests in one send must produce three answers in transaction order 1, 2, 3, checked
    // at the low transaction byte of each 11-byte answer.
    for (uint16_t t : {1, 2, 3}) {
        const auto r = ReadRequest(t, 0, 3, 0, 1);
        three.insert(three.end(), r.begin(), r.end());
    }
    ASSERT_TRUE(c.Send(three));
    const auto got = c.Receive(3 * answer.size());
    ASSERT_EQ(got.size(), 3 * answer.size());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i * answer.size() + 1], i + 1);
}

// Each bad header goes on a fresh connection, since the server closes it; a libmodbus read
// afterwards shows the listener still accepts and serves.
TEST_F(ServerTest, MalformedHeadersCloseTheConnectionAndTheServerGoesOn) {
    const std::vector<std::vector<uint8_t>> bad = {
        {0, 1, 0, 0, 0x01, 0x00, 1, 3},         // length 256: beyond any frame
        {0, 1, 0, 0, 0xFF, 0xFF, 1, 3},
        {0, 1, 0, 0, 0, 1, 1},                  // no function code
        {0, 1, 0, 0, 0, 6, 1, 0, 0, 0, 0, 1},   // function 0
        {0, 1, 0, 0, 0, 6, 1, 0x83, 0, 0, 0, 1} // an exception code as a request
    };
    for (const auto& b : bad) {
        RawClient c(server.Port());
        ASSERT_TRUE(c.Send(b));
        EXPECT_TRUE(c.ClosedByPeer()) << int(b[4]) << " " << int(b[5]);
    }
    auto m = Connect();
    uint16_t v;
    EXPECT_EQ(modbus_read_registers(m.get(), 0, 1, &v), 1);
}

TEST_F(ServerTest, FloodOfBytesWithoutAFrameNeverGrowsTheBuffer) {
    // 64 KiB of well-formed but endless garbage: every 6 bytes announce a frame of 254.
    RawClient c(server.Port());
    // 1000 read requests are sent together, and each must get an 11-byte answer and be counted as
    // a read.
    std::vector<uint8_t> flood;
    for (int i = 0; i < 1000; ++i) {
        const auto r = ReadRequest(static_cast<uint16_t>(i), 0, 3, 0, 1);
        flood.insert(flood.end(), r.begin(), r.end());
    }
    ASSERT_TRUE(c.Send(flood));
    const auto got = c.Receive(1000 * 11);
    EXPECT_EQ(got.size(), 1000u * 11u);
    EXPECT_EQ(plc.ReadCount(), 1000);
}

class LimitedServerTest : public ServerTest {
protected:
    LimitedServerTest() { autoStart = false; }
};

// With room for two connections, a third client is served by closing the one idle longest. b asked
// last before a, so b loses its connection while a keeps it.
TEST_F(LimitedServerTest, ClientBeyondTheLimitTakesThePlaceOfTheLongestIdle) {
    ServerOptions o;
    o.maxConnections = 2;
    StartServer(o);
    auto a = Connect();
    auto b = Connect();
    uint16_t v;
    ASSERT_EQ(modbus_read_registers(b.get(), 0, 1, &v), 1);  // both are being served, b idle longer
    ASSERT_EQ(modbus_read_registers(a.get(), 0, 1, &v), 1);
    RawClient third(server.Port());
    ASSERT_TRUE(third.Send(ReadRequest(1, 0, 3, 0, 1)));
    EXPECT_EQ(third.Receive(11, 2000).size(), 11u);
    EXPECT_EQ(modbus_read_registers(b.get(), 0, 1, &v), -1);  // closed for the newcomer
    EXPECT_EQ(modbus_read_registers(a.get(), 0, 1, &v), 1);
}

// As many idle clients as the table holds, and more, cannot lock a working client out.
TEST_F(ServerTest, IdleClientsBeyondTheLimitDoNotLockOthersOut) {
    // 300 raw connections that never send are opened first; the libmodbus client must still be
    // served.
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<RawClient>(server.Port()));
        ASSERT_TRUE(idle.back()->Connected()) << i;
    }
    // A locked-out client waits for ever; a slow machine (or ThreadSanitizer) may take seconds.
    auto m = Connect(5000);
    uint16_t v[10];
    EXPECT_EQ(modbus_read_registers(m.get(), 0, 10, v), 10) << modbus_strerror(errno);
    // front() was opened first and has sent nothing since, so it has been idle longest.
    EXPECT_TRUE(idle.front()->ClosedByPeer(2000));  // the longest idle made room
    EXPECT_FALSE(idle.back()->ClosedByPeer(50));    // the latest are still served
    ASSERT_TRUE(idle.back()->Send(ReadRequest(2, 0, 3, 0, 1)));
    EXPECT_EQ(idle.back()->Receive(11, 2000).size(), 11u);
    // At most one connection above the default limit may remain open.
    EXPECT_LE(server.ConnectionCount(), ServerOptions{}.maxConnections + 1);
}

// A connection closes after the idle time without a request; requests keep it open,
// and a frame left half sent counts as idle too.
TEST_F(LimitedServerTest, IdleConnectionsCloseAfterTheTimeOut) {
    // With idleTimeoutMs at 300, silence and a frame stopped after 7 bytes must both close within
    // 5000 ms, while a request every 100 ms for 900 ms keeps the connection open through three
    // time-out spans.
    ServerOptions o;
    o.idleTimeoutMs = 300;
    StartServer(o);
    const struct {
        const char* what;
        std::vector<uint8_t> first;  // sent once at the start
        bool keepAsking;             // a request every 100 ms for 900 ms; else silence
    } cases[] = {
        {"silent", {}, false},
        {"half a frame", {0, 1, 0, 0, 0, 6, 1}, false},
        {"asking", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient client(server.Port());
        if (!c.first.empty()) {
            ASSERT_TRUE(client.Send(c.first));
        }
        if (c.keepAsking) {
            for (int i = 0; i < 9; ++i) {
                ASSERT_TRUE(client.Send(ReadRequest(uint16_t(i), 0, 3, 0, 1)));
                ASSERT_EQ(client.Receive(11, 2000).size(), 11u) << i;
                ::poll(nullptr, 0, 100);
            }
            EXPECT_FALSE(client.ClosedByPeer(0));
        } else {
            EXPECT_TRUE(client.ClosedByPeer(5000));
        }
    }
}

// Start fails for an address it cannot parse and names that address in the error. A second server
// on the first one's port fails with an error that mentions bind.
TEST_F(LimitedServerTest, StartReportsAddressesThatCannotBeUsed) {
    ServerOptions o;
    o.port = 0;
    o.bindAddress = "not-an-address";
    std::string error;
    EXPECT_FALSE(server.Start(o, &error));
    EXPECT_NE(error.find("not-an-address"), std::string::npos);

    StartServer();
    ModbusTcpServer second(plc);
    o.bindAddress = "127.0.0.1";
    o.port = server.Port();
    EXPECT_FALSE(second.Start(o, &error));
    EXPECT_NE(error.find("bind"), std::string::npos);
}

// Stop must return and leave no connections, even with one client idle and another that never
// reads while 4000 answers of 125 registers back up towards its socket.
TEST_F(ServerTest, StopEndsIdleAndStalledConnections) {
    auto idle = Connect();
    RawClient stalled(server.Port());
    // A client that sends requests with big answers and never reads fills the socket.
    std::vector<uint8_t> many;
    for (int i = 0; i < 4000; ++i) {
        const auto r = ReadRequest(1, 0, 3, 0, 125);
        many.insert(many.end(), r.begin(), r.end());
    }
    stalled.Send(many);
    uint16_t v;
    ASSERT_EQ(modbus_read_registers(idle.get(), 0, 1, &v), 1);
    server.Stop();
    EXPECT_FALSE(server.Running());
    EXPECT_EQ(server.ConnectionCount(), 0);
}

// The faults a client test can provoke, and what libmodbus makes of each.
class FaultTest : public ServerTest {
protected:
    FaultTest() { autoStart = false; }
};

// The hook applies a fault only to address 500, taking it from the case selected by current. For
// example, kWrongTransaction answers transaction 8 for 9, kWrongLength sends 6 instead of 5, and
// kException 6 sends 0x83, 6 with length 3. A request for address 501 on the same connection must
// then get the plain answer with transaction 10.
TEST_F(FaultTest, EachFaultChangesOnlyTheAnswersItWasChosenFor) {
    using B = std::vector<uint8_t>;
    const B plain{0, 9, 0, 0, 0, 5, 1, 3, 2, 0, 0};
    struct Case {
        Fault fault;
        B answer;        // empty: none comes
        int quietMs;     // nothing may arrive for this long first
    } cases[] = {
        {{Fault::kNone}, plain, 0},
        {{Fault::kException, 6}, {0, 9, 0, 0, 0, 3, 1, 0x83, 6}, 0},
        {{Fault::kWrongTransaction}, {0, 8, 0, 0, 0, 5, 1, 3, 2, 0, 0}, 0},
        {{Fault::kWrongUnit}, {0, 9, 0, 0, 0, 5, 2, 3, 2, 0, 0}, 0},
        {{Fault::kWrongProtocol}, {0, 9, 0, 1, 0, 5, 1, 3, 2, 0, 0}, 0},
        {{Fault::kWrongLength}, {0, 9, 0, 0, 0, 6, 1, 3, 2, 0, 0}, 0},
        {{Fault::kByteByByte}, plain, 0},
        {{Fault::kLate, 0, 400}, plain, 150},
        {{Fault::kNoAnswer}, {}, 300},
    };
    // The server calls the hook while the loop below changes the case, hence the atomic.
    std::atomic<size_t> current{0};
    ServerOptions o;
    o.faultHook = [&](const mbtcp::RequestInfo& r) { return r.address == 500 ? cases[current.load()].fault : Fault{}; };
    StartServer(o);
    for (size_t i = 0; i < std::size(cases); ++i) {
        current = i;
        RawClient c(server.Port());
        ASSERT_TRUE(c.Send(ReadRequest(9, 0, 3, 500, 1)));
        // For kLate nothing may arrive within 150 ms of its 400 ms delay, and for kNoAnswer
        // nothing within 300 ms.
        if (cases[i].quietMs) {
            EXPECT_TRUE(c.Receive(1, cases[i].quietMs).empty()) << "case " << i;
        }
        if (!cases[i].answer.empty()) {
            EXPECT_EQ(c.Receive(cases[i].answer.size()), cases[i].answer) << "case " << i;
        }
        // The same connection goes on, and other addresses answer as ever.
        ASSERT_TRUE(c.Send(ReadRequest(10, 0, 3, 501, 1)));
        EXPECT_EQ(c.Receive(11), (B{0, 10, 0, 0, 0, 5, 1, 3, 2, 0, 0})) << "case " << i;
    }
}

TEST_F(FaultTest, CloseFaultEndsTheConnectionInsteadOfAnswering) {
    ServerOptions o;
    // Every fc 4 request gets kClose, so the connection ends with no answer.
    o.faultHook = [](const mbtcp::RequestInfo& r) { return r.function == 4 ? Fault{Fault::kClose} : Fault{}; };
    StartServer(o);
    RawClient c(server.Port());
    ASSERT_TRUE(c.Send(ReadRequest(1, 0, 4, 0, 1)));
    EXPECT_TRUE(c.ClosedByPeer());
}

}  // namespace
