// PpiBus over a line that hands every frame to a simulated S7-200 at once: the request
// frames, how nodes become items, the states across NdProcess calls, completion, the
// port's settings.
#include "nd/drv/ppi.h"

#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "nd/plcsim.h"

namespace nd::drv::ppi {
namespace {

using Bytes = std::vector<uint8_t>;

// Answers as the simulator gives them, or as a test makes them from the frame written.
class SimLine final : public Line {
public:
    explicit SimLine(nd::sim::Simulator* s) : sim_(s) {}
    void Purge() override { pending_.clear(); }
    bool Write(const uint8_t* data, size_t n, int) override {
        sent.emplace_back(data, data + n);
        if (answer) {
            Bytes a = answer(sent.back());
            pending_.insert(pending_.end(), a.begin(), a.end());
        } else if (sim_) {
            for (const Bytes& c : sim_->Feed(data, n)) pending_.insert(pending_.end(), c.begin(), c.end());
        }
        return true;
    }
    long ReadAvailable(uint8_t* buf, size_t cap) override {
        const size_t n = std::min({cap, pending_.size(), readable});
        readable -= n;
        std::copy(pending_.begin(), pending_.begin() + long(n), buf);
        pending_.erase(pending_.begin(), pending_.begin() + long(n));
        return long(n);
    }
    void WaitReadable(int) override {}
    std::vector<Bytes> sent;
    std::function<Bytes(const Bytes&)> answer;
    size_t readable = size_t(-1);  // bytes the PLC's answers may still bring

private:
    nd::sim::Simulator* sim_;
    Bytes pending_;
};

struct Nodes {
    std::deque<NdVarDesc> descs;
    std::deque<NdItemNode> nodes;
    NdItemNode* Add(NdDeviceHandle dev, uint16_t area, uint32_t addr, uint16_t type, uint64_t value = 0) {
        NdVarDesc& d = descs.emplace_back();
        d.area = area;
        d.address = addr;
        d.dataType = type;
        d.device = dev;
        NdItemNode& n = nodes.emplace_back();
        n.desc = &d;
        n.value.bits = value;
        if (nodes.size() > 1) {
            nodes[nodes.size() - 2].next = &n;
            n.prev = &nodes[nodes.size() - 2];
        }
        return &n;
    }
    NdItemNode* head() { return nodes.empty() ? nullptr : &nodes.front(); }
};

struct Fixture {
    NdPortHandle port = AddPort(u"COM1", nullptr);
    NdDeviceHandle dev;
    Port& p = *FromHandle<Port>(port);
    explicit Fixture(const char16_t* station = u"2") {
        const char16_t* dp[] = {station, nullptr};
        dev = AddDevice(port, u"PLC", dp);
        p.failTimes = 3;
        p.timeOut = 30;
    }
    ~Fixture() {
        DeleteDevice(dev);
        DeletePort(port);
    }
    Device& d() { return *FromHandle<Device>(dev); }
    // NdProcess until nothing is left in process; the OR of the results.
    int32_t Run(Nodes& reads, Nodes* writes, Line& line, int maxCalls = 200) {
        int32_t all = 0;
        for (int i = 0; i < maxCalls; ++i) {
            const int32_t r = ppi::Process(port, reads.head(), writes ? writes->head() : nullptr, line);
            all |= r & ~ND_INPROCESS;
            bool waiting = false;
            for (auto* list : {&reads, writes})
                if (list)
                    for (const NdItemNode& n : list->nodes) waiting |= n.status == 0 || n.status == ND_INPROCESS;
            if (!waiting) break;
        }
        return all;
    }
};

// ---- Golden frames.
TEST(PpiFrames, ThreeReadsOneItemOverBytes100To107) {
    Fixture f;
    Nodes n;
    n.Add(f.dev, 1, 100, ND_INT8);
    n.Add(f.dev, 1, 102, ND_INT16);
    n.Add(f.dev, 1, 104, ND_INT32);
    for (NdItemNode& x : n.nodes) ASSERT_TRUE(AddNode(f.d(), &x, false));
    ASSERT_EQ(f.d().itemCount, 1u);
    uint8_t out[kMaxFrame];
    const size_t len = BuildRequest(f.d(), 0x0201, out);
    const Bytes body = {0x68, 0x1B, 0x1B, 0x68, 0x02, 0x00, 0x6C, 0x32, 0x01, 0x00, 0x00, 0x01, 0x02, 0x00, 0x0E,
                        0x00, 0x00, 0x04, 0x01, 0x12, 0x0A, 0x10, 0x02, 0x00, 0x08, 0x00, 0x01, 0x84, 0x00, 0x03, 0x20};
    ASSERT_EQ(len, body.size() + 2);
    EXPECT_EQ(Bytes(out, out + body.size()), body);
    EXPECT_EQ(out[len - 2], Fcs(out + 4, len - 6));
    EXPECT_EQ(out[len - 1], 0x16);
}

TEST(PpiFrames, PollOfStation2) {
    uint8_t poll[6];
    PollFrame(2, poll);
    EXPECT_EQ(Bytes(poll, poll + 6), (Bytes{0x10, 0x02, 0x00, 0x5C, 0x5E, 0x16}));
}

TEST(PpiFrames, VBitWrittenWithTransportBitAndOneBit) {
    Fixture f;
    Nodes n;
    n.Add(f.dev, 2, 130 * 8 + 3, ND_BIT, 1);
    ASSERT_TRUE(AddNode(f.d(), &n.nodes[0], true));
    uint8_t out[kMaxFrame];
    const size_t len = BuildRequest(f.d(), 1, out);
    ASSERT_EQ(len, 19u + 12 + 5 + 2);
    EXPECT_EQ(out[17], 5);                                                         // write
    EXPECT_EQ(Bytes(out + 19, out + 31), (Bytes{0x12, 0x0A, 0x10, 0x01, 0x00, 0x01, 0x00, 0x01, 0x84, 0x00,
                                                 0x04, 0x13}));                     // BIT, 1, V, 1043
    EXPECT_EQ(Bytes(out + 31, out + 36), (Bytes{0x00, 0x03, 0x00, 0x01, 0x01}));   // BIT data, 1 bit, 1
    EXPECT_EQ(out[15] << 8 | out[16], 5);
}

// ---- Items: which nodes join, which wait.
struct ItemCase {
    const char* name;
    std::vector<std::pair<uint32_t, uint16_t>> reads;  // V byte address, type
    size_t added;                                      // nodes taken into the first request
    size_t items;
};

const ItemCase kItems[] = {
    {"within_160_bits_join", {{100, ND_UINT8}, {119, ND_UINT8}}, 2, 1},
    {"at_160_bits_apart_new_item", {{100, ND_UINT8}, {120, ND_UINT8}}, 2, 2},
    {"a_later_node_below_joins", {{119, ND_UINT8}, {100, ND_INT16}}, 2, 1},
    {"sixth_item_waits",
     {{0, ND_UINT8}, {100, ND_UINT8}, {200, ND_UINT8}, {300, ND_UINT8}, {400, ND_UINT8}, {500, ND_UINT8}},
     5,
     5},
    {"sixth_node_joining_an_item_is_taken",
     {{0, ND_UINT8}, {100, ND_UINT8}, {200, ND_UINT8}, {300, ND_UINT8}, {400, ND_UINT8}, {401, ND_UINT8}},
     6,
     5},
};

class ItemTest : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemTest, Collected) {
    const ItemCase& c = GetParam();
    Fixture f;
    Nodes n;
    for (auto [addr, type] : c.reads) n.Add(f.dev, 1, addr, type);
    size_t added = 0;
    for (NdItemNode& x : n.nodes) added += AddNode(f.d(), &x, false);
    EXPECT_EQ(added, c.added);
    EXPECT_EQ(f.d().itemCount, c.items);
}

INSTANTIATE_TEST_SUITE_P(Items, ItemTest, ::testing::ValuesIn(kItems),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The states across calls, and the sixth node served by the next request. Each call
// goes as far as what has arrived lets it.
TEST(PpiStates, SendAcknowledgePollDataOverCalls) {
    nd::sim::PpiSim sim({2});
    sim.SetByte(2, 0x84, 0, 7);
    sim.SetByte(2, 0x84, 500, 9);
    SimLine line(&sim);
    Fixture f;
    Nodes n;
    for (uint32_t a : {0u, 100u, 200u, 300u, 400u, 500u}) n.Add(f.dev, 1, a, ND_UINT8);
    const size_t kFirstAnswer = 1 + 9 + 14 + 5 * 6;  // the acknowledge, five items of one word
    struct Call {
        size_t readable;  // bytes arriving before the call
        int32_t result;
        State state;
        uint16_t sixth;  // the status of the sixth node
    };
    const Call calls[] = {
        {0, ND_INPROCESS, kWaitAck, 0},                                    // sent, nothing back yet
        {0, 0, kWaitAck, 0},                                               // still nothing
        {1, 0, kWaitData, 0},                                              // acknowledged, polled
        {kFirstAnswer - 1, ND_READOK | ND_INPROCESS, kWaitAck, ND_INPROCESS},  // done; the next one sent
        {size_t(-1), ND_READOK, kIdle, ND_READOK},                         // all of it at once
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        line.readable = calls[i].readable;
        EXPECT_EQ(ppi::Process(f.port, n.head(), nullptr, line), calls[i].result) << i;
        EXPECT_EQ(f.d().state, calls[i].state) << i;
        EXPECT_EQ(n.nodes[5].status, calls[i].sixth) << i;
    }
    EXPECT_EQ(n.nodes[0].value.bits, 7u);
    EXPECT_EQ(n.nodes[5].value.bits, 9u);
    EXPECT_EQ(line.sent.size(), 4u);  // two requests, two polls
}

// ---- Completion.
// Values come from the word-aligned start the request carried: VB101 alone is the second
// byte of the item V100-V101.
TEST(PpiComplete, ValueFromTheWidenedStart) {
    nd::sim::PpiSim sim({2});
    sim.SetByte(2, 0x84, 100, 1);
    sim.SetByte(2, 0x84, 101, 2);
    sim.SetByte(2, 0x84, 103, 0x80);
    SimLine line(&sim);
    Fixture f;
    Nodes n;
    n.Add(f.dev, 1, 101, ND_UINT8);
    n.Add(f.dev, 2, 103 * 8 + 7, ND_BIT);
    EXPECT_EQ(f.Run(n, nullptr, line), ND_READOK);
    EXPECT_EQ(n.nodes[0].value.bits, 2u);
    EXPECT_EQ(n.nodes[1].value.bits, 1u);
}

// Five items of 20 bytes each: the answer is longer than 120 bytes and must still arrive.
TEST(PpiComplete, LongAnswerOfFiveItems) {
    nd::sim::PpiSim sim({2});
    SimLine line(&sim);
    Fixture f;
    Nodes n;
    for (uint32_t k = 0; k < 5; ++k) {
        sim.SetByte(2, 0x84, 1000 * k + 19, uint8_t(k + 1));
        n.Add(f.dev, 1, 1000 * k, ND_UINT8);
        n.Add(f.dev, 1, 1000 * k + 16, ND_INT32);
    }
    EXPECT_EQ(f.Run(n, nullptr, line), ND_READOK);
    EXPECT_EQ(line.sent.size(), 2u);  // one request, one poll
    for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(n.nodes[2 * k + 1].value.bits, k + 1);
}

// A data frame whose items carry the given return codes (data of one word for 0xFF).
Bytes DataAnswer(const std::vector<uint8_t>& codes, bool write) {
    Bytes pdu{0x32, 3, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, uint8_t(write ? 5 : 4), uint8_t(codes.size())};
    Bytes data;
    for (uint8_t rc : codes) {
        if (write)
            data.push_back(rc);
        else if (rc == 0xFF)
            data.insert(data.end(), {0xFF, 4, 0, 16, 0x12, 0x34});
        else
            data.insert(data.end(), {rc, 0, 0, 0});
    }
    pdu[9] = uint8_t(data.size());
    pdu.insert(pdu.end(), data.begin(), data.end());
    Bytes f{0x68, uint8_t(pdu.size() + 3), uint8_t(pdu.size() + 3), 0x68, 0, 2, 8};
    f.insert(f.end(), pdu.begin(), pdu.end());
    f.push_back(Fcs(f.data() + 4, f.size() - 4));
    f.push_back(0x16);
    return f;
}

struct CodeCase {
    uint8_t rc;
    uint8_t detail;
};
const CodeCase kCodes[] = {{0x01, 5}, {0x03, 2}, {0x05, 3}, {0x06, 3}, {0x0A, 3}, {0x07, 1}};

TEST(PpiComplete, ReturnCodesGiveTheirErrorDetail) {
    for (bool write : {false, true}) {
        for (const CodeCase& c : kCodes) {
            Fixture f;
            SimLine line(nullptr);
            line.answer = [&](const Bytes& frame) {
                return frame[0] == 0x10 ? DataAnswer({0xFF, c.rc}, write) : Bytes{0xE5};
            };
            Nodes n;
            n.Add(f.dev, 1, 10, ND_INT16, 5);
            n.Add(f.dev, 1, 200, ND_INT16, 6);
            Nodes none;
            const int32_t r = write ? f.Run(none, &n, line) : f.Run(n, nullptr, line);
            EXPECT_EQ(r, write ? ND_WRITEOK | ND_WRITEFAIL : ND_READOK | ND_READFAIL) << int(c.rc);
            EXPECT_EQ(n.nodes[1].status, write ? ND_WRITEFAIL : ND_READFAIL);
            EXPECT_EQ(n.nodes[1].errorDetail, c.detail) << int(c.rc);
            if (!write) {
                EXPECT_EQ(n.nodes[0].value.bits, 0x1234u);
            }
        }
    }
}

// A data frame that starts and never ends must not hold the port: it times out as silence
// does, attempt after attempt, and the request fails.
TEST(PpiComplete, UnendingFrameTimesOut) {
    Fixture f;
    SimLine line(nullptr);
    line.answer = [](const Bytes& frame) {
        return frame[0] == 0x10 ? Bytes{0x68, 0x40, 0x40, 0x68, 0x00, 0x02, 0x08, 0x32} : Bytes{0xE5};
    };
    Nodes n;
    n.Add(f.dev, 1, 10, ND_INT16);
    const auto t0 = std::chrono::steady_clock::now();
    int32_t r = 0;
    while (n.nodes[0].status <= ND_INPROCESS && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10)) {
        r |= ppi::Process(f.port, n.head(), nullptr, line);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(n.nodes[0].status, ND_READFAIL);
    EXPECT_TRUE(r & ND_READFAIL);
    EXPECT_EQ(line.sent.size(), 8u);  // four requests, each polled
}

// ---- The port's settings: baud rates and the floors of FailTimes and TimeOut.
TEST(PpiPort, BaudRatesAndFloors) {
    int master, slave;
    char name[128];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    setenv("ND_COM40", name, 1);
    struct Case {
        uint32_t baud;
        int16_t failTimes;
        uint32_t timeOut;
        int32_t opens;
        int16_t keptFailTimes;
        uint32_t keptTimeOut;
    } cases[] = {{9600, 0, 10, 1, 3, 30},   {19200, 5, 500, 1, 5, 500}, {38400, 3, 100, 0, 0, 0},
                 {4800, 3, 100, 0, 0, 0},   {9600, -1, 0, 1, 3, 30}};
    for (const Case& c : cases) {
        Fixture f;
        NdSerialPortParams p{nullptr, 40, 1, c.baud, 8, 0, 2, c.failTimes, c.timeOut, 0};
        EXPECT_EQ(OpenPort(f.port, &p), c.opens) << c.baud;
        EXPECT_EQ(f.p.open, c.opens == 1);
        if (c.opens) {
            EXPECT_EQ(f.p.failTimes, c.keptFailTimes);
            EXPECT_EQ(f.p.timeOut, c.keptTimeOut);
        }
        ClosePort(f.port);
    }
    close(master);
    close(slave);
}

// ---- Two ports of the library at once, each with its own PLC: the PDU reference they
// share stays one counter (run under ThreadSanitizer too).
TEST(PpiPorts, TwoPortsAtOnce) {
    std::atomic<int> ok{0};
    auto serve = [&ok](uint8_t value) {
        nd::sim::PpiSim sim({2});
        sim.SetByte(2, 0x84, 10, value);
        SimLine line(&sim);
        Fixture f;
        for (int k = 0; k < 20; ++k) {
            Nodes n;
            n.Add(f.dev, 1, 10, ND_UINT8);
            if (f.Run(n, nullptr, line) == ND_READOK && n.nodes[0].value.bits == value) ++ok;
        }
    };
    std::thread a(serve, 11), b(serve, 22);
    a.join();
    b.join();
    EXPECT_EQ(ok, 40);
}

}  // namespace
}  // namespace nd::drv::ppi
