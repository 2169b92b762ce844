// TcpBus against our own simulated PLC's Modbus TCP server, in process on a free port of
// 127.0.0.1: every function code with the values checked in the PLC's memory, the faults
// the server can be told to make that the scripted server does not, and the server stopped
// in mid-request and started again on the same port.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>

#include "nd/vodavo/ModbusTcpServer.h"
#include "nd/vodavo/VodAVO.h"
#include "rig.h"

namespace {

using nd::drv::testing::NodeList;
using nd::drv::testing::Rig;
using nd::vodavo::Fault;
using nd::vodavo::ModbusTcpServer;
using nd::vodavo::ServerOptions;
using nd::vodavo::TNdVodAVO;
namespace mbtcp = nd::vodavo::mbtcp;

uint32_t FloatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The PLC, its server on a free port and the requests the server saw, by function code.
class VodAVOServer : public ::testing::Test {
protected:
    void SetUp() override { StartServer(0); }
    void TearDown() override { server_.Stop(); }

    void StartServer(uint16_t port) {
        ServerOptions o;
        o.bindAddress = "127.0.0.1";
        o.port = port;
        o.faultHook = [this](const mbtcp::RequestInfo& r) {
            const int index = requests_.fetch_add(1);
            ++byFunction_[r.function & 0x7F];
            return fault_ ? fault_(r, index) : Fault{};
        };
        std::string error;
        ASSERT_TRUE(server_.Start(o, &error)) << error;
        ASSERT_NE(server_.Port(), 0);
    }

    TNdVodAVO plc_;
    ModbusTcpServer server_{plc_};
    std::function<Fault(const mbtcp::RequestInfo&, int index)> fault_;
    std::atomic<int> requests_{0};
    std::atomic<int> byFunction_[128] = {};
};

// Writes first, then reads of what was written and of what the PLC holds of itself.
TEST_F(VodAVOServer, EveryFunctionCodeWithTheValuesInThePlcMemory) {
    for (int i = 0; i < 1234; ++i) plc_.Tick();  // the generators away from their start
    plc_.SetHoldingRegister(40, 4321);
    Rig rig(server_.Port(), 2, 2000);
    ASSERT_EQ(rig.opened, 1);

    NodeList writes;
    writes.Add({1, 6, 5, ND_INT16, false, 0, 0xFFFE}, rig.dev);                           // FC 6
    writes.Add({1, 4, 21, ND_INT32, true, 0, 305419896}, rig.dev);                        // FC 16, one request
    writes.Add({1, 4, 23, ND_FLOAT32, true, 0, FloatBits(1.5f)}, rig.dev);
    writes.Add({1, 4, 25, ND_BCD16, true, 0, 1234}, rig.dev);
    writes.Add({1, 5, 11, ND_BIT, true, 0, 1}, rig.dev);                                  // FC 15
    writes.Add({1, 5, 12, ND_BIT, true, 0, 0}, rig.dev);
    writes.Add({1, 1, 3, ND_BIT, false, 0, 1}, rig.dev);                                  // FC 5
    EXPECT_EQ(rig.Run(nullptr, &writes), ND_WRITEOK | ND_WRITEFAIL);
    struct Written {
        size_t node;
        uint16_t status;
    } written[] = {{0, ND_WRITEOK}, {1, ND_WRITEOK}, {2, ND_WRITEOK}, {3, ND_WRITEOK},
                   {4, ND_WRITEOK}, {5, ND_WRITEOK}, {6, ND_WRITEFAIL}};
    for (const Written& w : written) EXPECT_EQ(writes[w.node].status, w.status) << "write node " << w.node;
    struct Held {
        uint32_t reg;
        uint16_t value;
    } held[] = {{5, 0xFFFE}, {21, 0x1234}, {22, 0x5678}, {23, 0x3FC0}, {24, 0}, {25, 0x1234}, {26, 0}, {40, 4321}};
    for (const Held& h : held) EXPECT_EQ(plc_.HoldingRegister(h.reg), h.value) << "holding register " << h.reg;
    // Coils are not simulated: the multiple write is acknowledged, the single one is an
    // unknown function, answered with exception 1 on every attempt.
    EXPECT_EQ(byFunction_[mbtcp::kWriteMultipleCoils], 1);
    EXPECT_EQ(byFunction_[mbtcp::kWriteSingleCoil], 2);
    EXPECT_EQ(byFunction_[mbtcp::kWriteSingleRegister], 1);
    EXPECT_EQ(byFunction_[mbtcp::kWriteMultipleRegisters], 1);
    EXPECT_EQ(plc_.WriteCount(), 2);

    NodeList reads;
    struct Read {
        uint16_t area;
        uint32_t address;
        uint16_t type;
        uint64_t expected;
    } const cases[] = {
        {1, 3, ND_BIT, 0},  // FC 1
        {2, 1, ND_BIT, 0},  // FC 2
        {3, TNdVodAVO::kTickLow, ND_UINT16, plc_.InputRegister(TNdVodAVO::kTickLow)},  // FC 4
        {3, TNdVodAVO::kTri200, ND_UINT16, plc_.InputRegister(TNdVodAVO::kTri200)},
        {3, TNdVodAVO::kOnOff10, ND_UINT16, plc_.InputRegister(TNdVodAVO::kOnOff10)},
        {3, TNdVodAVO::kSin200, ND_UINT16, plc_.InputRegister(TNdVodAVO::kSin200)},
        {4, 5, ND_INT16, 0xFFFE},  // FC 3
        {4, 21, ND_INT32, 305419896},
        {4, 23, ND_FLOAT32, FloatBits(1.5f)},
        {4, 25, ND_BCD16, 1234},
        {4, 40, ND_UINT16, 4321},
    };
    ASSERT_EQ(plc_.InputRegister(TNdVodAVO::kTickLow), 1234);
    for (const Read& c : cases) reads.Add({1, c.area, c.address, c.type}, rig.dev);
    EXPECT_EQ(rig.Run(&reads), ND_READOK);
    for (size_t i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].status, ND_READOK) << "read " << cases[i].area << ":" << cases[i].address;
        EXPECT_EQ(reads[i].value.bits, cases[i].expected) << "read " << cases[i].area << ":" << cases[i].address;
    }
    for (uint8_t f : {mbtcp::kReadCoils, mbtcp::kReadDiscreteInputs, mbtcp::kReadInputRegisters,
                      mbtcp::kReadHoldingRegisters})
        EXPECT_GE(byFunction_[f], 1) << "function " << int(f);
}

// Faults of the server on the first request of a write of 42 to holding register 9; the
// scripted server's table covers the read side of wrong ids, units, lengths and exceptions.
struct ServerFault {
    const char* name;
    Fault first;     // what the server does with the first request; the later ones are answered
    bool always;     // the fault on every request, not only the first
    uint16_t status; // of the write
    int requests;
};

const ServerFault kServerFaults[] = {
    {"device_failure_then_applied", {Fault::kException, mbtcp::kServerDeviceFailure}, false, ND_WRITEOK, 2},
    {"refused_on_every_attempt", {Fault::kException, mbtcp::kIllegalDataAddress}, true, ND_WRITEFAIL, 3},
    {"closed_instead_of_answered_then_reconnected", {Fault::kClose}, false, ND_WRITEOK, 2},
    {"protocol_id_not_0_then_answered", {Fault::kWrongProtocol}, false, ND_WRITEOK, 2},
    {"header_length_one_too_many_then_answered", {Fault::kWrongLength}, false, ND_WRITEOK, 2},
    {"lost_then_answered", {Fault::kNoAnswer}, false, ND_WRITEOK, 2},
};

class VodAVOServerFaults : public VodAVOServer, public ::testing::WithParamInterface<ServerFault> {};

TEST_P(VodAVOServerFaults, WriteOfOneRegister) {
    const ServerFault& c = GetParam();
    fault_ = [&c](const mbtcp::RequestInfo&, int index) { return c.always || index == 0 ? c.first : Fault{}; };
    Rig rig(server_.Port(), 3, 300);
    ASSERT_EQ(rig.opened, 1);
    NodeList writes;
    writes.Add({1, 6, 9, ND_INT16, false, 0, 42}, rig.dev);
    EXPECT_EQ(rig.Run(nullptr, &writes), c.status);
    EXPECT_EQ(writes[0].status, c.status);
    EXPECT_EQ(requests_.load(), c.requests);
    // A refused write leaves the register as it was.
    EXPECT_EQ(plc_.HoldingRegister(9), c.status == ND_WRITEOK ? 42 : 0);
}

INSTANTIATE_TEST_SUITE_P(Server, VodAVOServerFaults, ::testing::ValuesIn(kServerFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The server stops while a request waits for its answer: the request fails (nothing
// listens for the reconnect). Started again on the same port, the next poll reconnects and
// reads what the PLC holds now.
TEST_F(VodAVOServer, StoppedInMidRequestAndStartedAgain) {
    std::atomic<bool> swallowed{false};
    fault_ = [&swallowed](const mbtcp::RequestInfo&, int index) {
        if (index != 1) return Fault{};
        swallowed = true;
        return Fault{Fault::kNoAnswer};
    };
    const uint16_t port = server_.Port();
    plc_.SetHoldingRegister(3, 111);
    Rig rig(port, 3, 1000);
    ASSERT_EQ(rig.opened, 1);
    NodeList reads;
    reads.Add({1, 4, 3, ND_UINT16}, rig.dev);
    ASSERT_EQ(rig.Run(&reads), ND_READOK);
    EXPECT_EQ(reads[0].value.bits, 111u);

    reads[0].status = 0;
    // Until the second request is in the server's hands; bounded by the driver's own time-out.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!swallowed && std::chrono::steady_clock::now() < end) {
        nd::drv::tcp::Process(rig.port, reads.head(), nullptr);
        std::this_thread::yield();
    }
    ASSERT_TRUE(swallowed);
    server_.Stop();
    EXPECT_EQ(rig.Run(&reads), ND_READFAIL);
    EXPECT_EQ(reads[0].status, ND_READFAIL);

    fault_ = nullptr;
    plc_.SetHoldingRegister(3, 222);
    StartServer(port);
    ASSERT_EQ(server_.Port(), port);
    reads[0].status = 0;
    EXPECT_EQ(rig.Run(&reads), ND_READOK);
    EXPECT_EQ(reads[0].value.bits, 222u);
}

}  // namespace
