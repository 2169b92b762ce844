// FxBus and HostBus: request frames, planner rows and the HostBus mode handling, over a
// line that hands every request to a simulated PLC at once.
#include "nd/drv/textlink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nd/plcsim.h"
#include "nd/ustring.h"
#include "nodes.h"

namespace nd::drv::textlink {
namespace {

using nd::drv::testing::NodeList;
using nd::drv::testing::NodeSpec;
using Bytes = std::vector<uint8_t>;

// Views raw frame bytes as a string for comparison with the expected text.
std::string Text(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// A frame as the PLC manuals print it: the FX sum of the characters after ENQ.
std::string FxFrame(const std::string& body) {
    // Sums the body's character codes and appends the low byte as two upper-case hex digits, with
    // ENQ in front; a sum of 0x1C3 appends "C3".
    unsigned sum = 0;
    for (char c : body) sum += uint8_t(c);
    char s[3];
    std::snprintf(s, sizeof s, "%02X", sum & 0xFF);
    return "\x05" + body + s;
}
std::string HostFrame(const std::string& body) {
    // XORs the body's characters into one byte and appends it as two hex digits, followed by "*"
    // and CR.
    uint8_t x = 0;
    for (char c : body) x ^= uint8_t(c);
    char s[3];
    std::snprintf(s, sizeof s, "%02X", x);
    return body + s + "*\r";
}

// The simulator's answers handed back as soon as the request is written.
class SimLine final : public Line {
public:
    explicit SimLine(nd::sim::Simulator& s) : sim_(s) {}
    // Purge drops only the answers not yet read; the record of sent frames stays.
    void Purge() override { pending_.clear(); }
    // Every written request is recorded in sent and fed to the simulator, whose answers are queued
    // at once; the write always reports success.
    bool Write(const uint8_t* data, size_t n, int) override {
        sent.emplace_back(reinterpret_cast<const char*>(data), n);
        for (const Bytes& c : sim_.Feed(data, n)) pending_.insert(pending_.end(), c.begin(), c.end());
        return true;
    }
    // Hands out at most cap queued bytes and removes them; an empty queue returns 0.
    long ReadAvailable(uint8_t* buf, size_t cap) override {
        const size_t n = std::min(cap, pending_.size());
        std::copy(pending_.begin(), pending_.begin() + long(n), buf);
        pending_.erase(pending_.begin(), pending_.begin() + long(n));
        return long(n);
    }
    // Nothing to wait for: answers are already queued when the write returns.
    void WaitReadable(int) override {}
    std::vector<std::string> sent;

private:
    nd::sim::Simulator& sim_;
    Bytes pending_;
};

struct Port {
    NdPortHandle port;
    NdDeviceHandle dev;
    // Opens a port with merge "1", gap "5" and the given block, plus one device on it; failTimes
    // and timeOut are then set directly on the line.
    Port(const SerialProtocol& proto, const char16_t* station, const char16_t* block = u"32") {
        const char16_t* pp[] = {u"1", u"5", block, nullptr};
        port = AddPort(proto, u"COM1", pp);
        const char16_t* dp[] = {station, nullptr};
        dev = AddDevice(port, u"PLC", dp);
        port->line.failTimes = 1;
        port->line.timeOut = 50;
    }
    ~Port() {
        // The device is deleted before its port.
        DeleteDevice(dev);
        DeletePort(port);
    }
};

// ---- Frames: nodes of one list, planned, then built, as they go on the wire.
struct FrameCase {
    const char* name;
    // host picks HostProtocol over FxProtocol; frame is the exact text expected on the wire.
    bool host;
    std::vector<NodeSpec> nodes;
    bool write;
    std::string frame;
};

// N sets any field of a device-1 node; value is also the write value, and the type defaults to a
// 16-bit integer.
NodeSpec N(uint16_t area, uint32_t addr, uint16_t type = ND_INT16, uint64_t value = 0, bool grouped = false) {
    NodeSpec s;
    s.area = area;
    s.address = addr;
    s.type = type;
    s.value = value;
    s.grouped = grouped;
    return s;
}

// Words makes n consecutive 16-bit nodes, each with value 1.
std::vector<NodeSpec> Words(uint16_t area, uint32_t from, size_t n, bool grouped = false) {
    std::vector<NodeSpec> v;
    for (size_t i = 0; i < n; ++i) v.push_back(N(area, from + uint32_t(i), ND_INT16, 1, grouped));
    return v;
}

// The first row spells its checksum out; the others compute it with FxFrame or HostFrame from the
// body text.
const FrameCase kFrames[] = {
    {"fx_m100_to_m117_two_words_from_m96", false, {N(3, 100, ND_BIT), N(3, 117, ND_BIT)}, false,
     "\x05" "00FFWR0M009602" "43"},
    {"fx_counter_cn200_of_32_bits", false, {N(10, 200, ND_INT32)}, false, FxFrame("00FFWR0CN20001")},
    {"fx_x_head_in_octal", false, {N(1, 8, ND_BIT), N(1, 30, ND_BIT)}, false, FxFrame("00FFWR0X000002")},
    {"fx_bit_write_one_character_per_bit", false,
     {N(3, 10, ND_BIT, 1, true), N(3, 11, ND_BIT, 0, true), N(3, 12, ND_BIT, 5, true)}, true,
     FxFrame("00FFBW0M001003101")},
    {"fx_y_write_in_octal", false, {N(2, 9, ND_BIT, 1)}, true, FxFrame("00FFBW0Y0011011")},
    {"fx_word_write_low_word_first", false, {N(7, 100, ND_INT32, 0x12345678, true), N(7, 102, ND_INT16, 0xBEEF, true)},
     true, FxFrame("00FFWW0D010003" "56781234BEEF")},
    {"fx_counter_write_high_word_first", false, {N(10, 201, ND_INT16, 0xABCD)}, true,
     FxFrame("00FFWW0CN20101" "0000ABCD")},
    {"fx_bcd_word_write", false, {N(7, 5, ND_BCD16, 1234)}, true, FxFrame("00FFWW0D000501" "1234")},
    {"fx_timer_value", false, {N(8, 12, ND_UINT16)}, false, FxFrame("00FFWR0TN01201")},
    {"host_dm_100_to_109_unit_7", true, Words(10, 100, 10), false, "@07RD0100001051*\r"},
    {"host_hr_bits_as_words", true, {N(2, 165, ND_BIT), N(2, 200, ND_BIT)}, false, HostFrame("@07RH00100003")},
    {"host_word_write", true, {N(6, 20, ND_INT32, 0x12345678, true), N(6, 22, ND_BCD16, 42, true)}, true,
     HostFrame("@07WH0020567812340042")},
};

class FrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameTest, BuiltAsOnTheWire) {
    const FrameCase& c = GetParam();
    NodeList list;
    // One fake device serves every node, since only Plan and build run here.
    for (const NodeSpec& s : c.nodes) list.Add(s, testing::FakeDevice(1));
    const SerialProtocol& proto = c.host ? HostProtocol() : FxProtocol();
    Batch b;
    // Merging is on, with gap 5 and block 32 for every row, and the next check requires all listed
    // nodes in one batch.
    Plan(list.head(), c.write, proto.rules(MakeSettings(true, 5, 32)), proto.plan, b);
    EXPECT_EQ(b.count, c.nodes.size());
    Request req;
    uint8_t out[1024];
    // HostBus rows use station 7 and FxBus rows station 0, both with default port settings.
    const size_t n = proto.build(proto.ctx, b, c.host ? 7 : 0, PortSettings{}, req, out, sizeof out);
    EXPECT_EQ(Text(out, n), c.frame);
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameTest, ::testing::ValuesIn(kFrames),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Planner rows: how many requests a list takes, and the first one's range.
struct PlanCase {
    // batch is the node count expected in the first request.
    const char* name;
    bool host;
    int gap;  // 0: merging off
    int block;
    bool write;
    std::vector<NodeSpec> nodes;
    size_t batch;
    uint32_t first, last;
};

// Forty FX words with block 32 give 32 nodes at addresses 0..31. HostBus keeps 30 of 40 words on a
// read and 29 on a write even with block 64.
const PlanCase kPlans[] = {
    {"fx_bits_within_256", false, 16, 32, false, {N(3, 0, ND_BIT), N(3, 255, ND_BIT), N(3, 256, ND_BIT)}, 2, 0, 255},
    {"fx_words_within_block", false, 0, 32, false, Words(7, 0, 40), 32, 0, 31},
    {"fx_counters32_half_block", false, 20, 32, false,
     {N(10, 200, ND_INT32), N(10, 201, ND_INT32), N(10, 215, ND_INT32), N(10, 216, ND_INT32)}, 3, 200, 215},
    {"fx_counters32_gap_not_widened", false, 5, 32, false, {N(10, 200, ND_INT32), N(10, 207, ND_INT32)}, 1, 200, 200},
    {"fx_joined_bit_writes_in_s", false, 0, 32, true,
     {N(4, 1, ND_BIT, 1, true), N(4, 2, ND_BIT, 1, true), N(4, 4, ND_BIT, 1, true)}, 2, 1, 2},
    {"fx_joined_word_writes_in_tn", false, 0, 32, true, Words(8, 0, 3, true), 3, 0, 2},
    {"fx_joined_counter_writes", false, 0, 8, true,
     {N(10, 200, ND_INT32, 1, true), N(10, 201, ND_INT32, 1, true), N(10, 202, ND_INT32, 1, true),
      N(10, 203, ND_INT32, 1, true), N(10, 204, ND_INT32, 1, true)},
     4, 200, 203},
    {"host_read_clamped_to_one_frame", true, 0, 64, false, Words(10, 0, 40), 30, 0, 29},
    {"host_write_clamped_to_one_frame", true, 0, 64, true, Words(10, 0, 40, true), 29, 0, 28},
    {"host_bits_block_words", true, 5, 2, false, {N(1, 0, ND_BIT), N(1, 31, ND_BIT), N(1, 32, ND_BIT)}, 2, 0, 31},
    {"host_bit_writes_single", true, 0, 32, true, {N(2, 1, ND_BIT, 1, true), N(2, 2, ND_BIT, 1, true)}, 1, 1, 1},
    {"host_word_writes_any_word_area", true, 0, 32, true, Words(9, 0, 3, true), 3, 0, 2},
};

class PlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTest, Rows) {
    const PlanCase& c = GetParam();
    NodeList list;
    for (const NodeSpec& s : c.nodes) list.Add(s, testing::FakeDevice(1));
    const SerialProtocol& proto = c.host ? HostProtocol() : FxProtocol();
    Batch b;
    // Merging is on only for a positive gap.
    Plan(list.head(), c.write, proto.rules(MakeSettings(c.gap > 0, c.gap, c.block)), proto.plan, b);
    EXPECT_EQ(b.count, c.batch);
    EXPECT_EQ(b.first, c.first);
    EXPECT_EQ(b.last, c.last);
    Request req;
    uint8_t out[1024];
    if (!(c.host && c.write && b.bits)) {  // single HostBus bits go through their own word write
        // Every other first batch must build into a non-empty frame.
        EXPECT_GT(proto.build(proto.ctx, b, 1, PortSettings{}, req, out, sizeof out), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PlanTest, ::testing::ValuesIn(kPlans),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The HostBus mode: its check, the switch from RUN, further status bits, the re-check.
struct ModeCase {
    const char* name;
    uint8_t status;      // what MS reports
    bool ok;             // the read succeeds
    bool switched;       // SC "02" was sent
    const char* error;   // a message that must be reported, or null
};

// Statuses 0x02 and 0x42 must cause one switch; 0x00, 0x03 and 0x83 are served as they are; 0x01
// fails the read, and its code is reported.
const ModeCase kModes[] = {
    {"program", 0x00, true, false, nullptr},
    {"monitor", 0x03, true, false, nullptr},
    {"run_switched_once", 0x02, true, true, nullptr},
    {"monitor_with_further_bits", 0x83, true, false, nullptr},
    {"run_with_further_bits", 0x42, true, true, nullptr},
    {"unknown_mode", 0x01, false, false, "State Error,code:1."},
};

// Global because Keep is handed over as a plain function pointer.
std::vector<std::u16string> g_messages;
int32_t Keep(void*, const char16_t* text, const char16_t*, int32_t) {
    g_messages.push_back(text);
    return 1;
}

class ModeTest : public ::testing::TestWithParam<ModeCase> {};

// Two rounds run on the same port. A good mode is checked only before the first read, while a
// failed check is repeated in the next round.
TEST_P(ModeTest, CheckedOnceBeforeTheFirstTransaction) {
    const ModeCase& c = GetParam();
    // A HostBus simulator with unit 7, its mode taken from the row and D100 holding 42.
    nd::sim::HostSim sim({7});
    sim.SetMode(7, c.status);
    sim.SetWord(7, 'D', 100, 42);
    SimLine line(sim);
    Port p(HostProtocol(), u"7");
    NdHostHelper h{nullptr, Keep};
    SetHostHelper(&h);
    g_messages.clear();
    for (int round = 0; round < 2; ++round) {
        NodeList list;
        list.Add(N(10, 100), p.dev);
        // The area 10 node at 100 is read with RD at word 0100, the word set to 42 above.
        EXPECT_EQ(Process(p.port, list.head(), nullptr, line), c.ok ? ND_READOK : ND_READFAIL);
        if (c.ok) {
            EXPECT_EQ(list[0].value.bits, 42u);
        }
    }
    std::vector<std::string> expected;
    const std::string ms = HostFrame("@07MS"), sc = HostFrame("@07SC02"), rd = HostFrame("@07RD01000001");
    if (c.ok) {
        expected = {ms};
        if (c.switched) expected.push_back(sc);
        expected.insert(expected.end(), {rd, rd});  // asked once only
    } else {
        expected = {ms, ms};  // never served, asked again
    }
    // The exact frame sequence proves the order: mode query, optional switch, then the reads.
    EXPECT_EQ(line.sent, expected);
    // The simulator counts mode changes, so a needless switch would show here as well.
    EXPECT_EQ(sim.ModeChanges(), c.switched ? 1u : 0u);
    if (c.error) {
        EXPECT_NE(std::find(g_messages.begin(), g_messages.end(), FromUtf8(c.error)), g_messages.end());
    }
    SetHostHelper(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeTest, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

// A PLC switched back to RUN refuses a write; the driver then asks for the mode again and
// switches it, instead of failing every write until the runtime restarts.
TEST(HostMode, CheckedAgainAfterANegativeAnswer) {
    nd::sim::HostSim sim({7});
    // The first mode needs no switch, so the first write goes through with none.
    sim.SetMode(7, 0x03);
    SimLine line(sim);
    Port p(HostProtocol(), u"7");
    auto write = [&](uint16_t value) {
        NodeList list;
        list.Add(N(10, 5, ND_UINT16, value), p.dev);
        // Only writes are passed to Process; the read list is null.
        return Process(p.port, nullptr, list.head(), line);
    };
    EXPECT_EQ(write(1), ND_WRITEOK);
    sim.SetMode(7, 0x02);  // someone switched it to RUN
    EXPECT_EQ(write(2), ND_WRITEFAIL);
    // The next write asks for the mode again, switches once and lands its value.
    EXPECT_EQ(write(3), ND_WRITEOK);
    EXPECT_EQ(sim.Word(7, 'D', 5), 3);
    EXPECT_EQ(sim.ModeChanges(), 1u);
}

// Writing bit 5 of HR 10: the word is read with count 0001 and written back with only bit 5
// changed.
TEST(HostBitWrite, ReadsTheWordAndChangesOneBit) {
    nd::sim::HostSim sim({7});
    sim.SetMode(7, 0x03);
    // Bits 0, 8 and 15 are set, so the test shows that the rest of the word survives the bit
    // write.
    sim.SetWord(7, 'H', 10, 0x8101);
    SimLine line(sim);
    Port p(HostProtocol(), u"7");
    for (uint64_t v : {1u, 0u}) {
        NodeList list;
        // Area 2 bit 165 is HR word 10, bit 5 (165 = 10 × 16 + 5). Setting it turns 0x8101 into
        // 0x8121, and clearing it gives back 0x8101.
        list.Add(N(2, 165, ND_BIT, v), p.dev);
        EXPECT_EQ(Process(p.port, nullptr, list.head(), line), ND_WRITEOK);
        EXPECT_EQ(sim.Word(7, 'H', 10), v ? 0x8121 : 0x8101);
    }
    // One mode query in all, then a read and a write for each value; each written word is the word
    // just read with bit 5 changed.
    const std::vector<std::string> expected = {HostFrame("@07MS"), HostFrame("@07RH00100001"),
                                               HostFrame("@07WH00108121"), HostFrame("@07RH00100001"),
                                               HostFrame("@07WH00108101")};
    EXPECT_EQ(line.sent, expected);
}

// A value an unpacker cannot convert (a BCD nibble above 9) fails that node alone.
TEST(TextUnpack, BadBcdFailsItsNodeOnly) {
    // Runs once against the FX simulator (word area 7) and once against the HostBus one (area 10,
    // D words), with the same two words.
    for (bool host : {false, true}) {
        std::unique_ptr<nd::sim::Simulator> sim;
        if (host) {
            auto h = std::make_unique<nd::sim::HostSim>(std::vector<uint8_t>{1});
            h->SetMode(1, 3);
            // 0x00AB holds the digits A and B, which no BCD value allows; 0x0042 reads as 42.
            h->SetWord(1, 'D', 10, 0x00AB);
            h->SetWord(1, 'D', 11, 0x0042);
            sim = std::move(h);
        } else {
            auto f = std::make_unique<nd::sim::FxSim>(std::vector<uint8_t>{1});
            f->SetWord(1, 7, 10, 0x00AB);
            f->SetWord(1, 7, 11, 0x0042);
            sim = std::move(f);
        }
        SimLine line(*sim);
        Port p(host ? HostProtocol() : FxProtocol(), u"1");
        NodeList list;
        list.Add(N(host ? 10 : 7, 10, ND_BCD16), p.dev);
        list.Add(N(host ? 10 : 7, 11, ND_BCD16), p.dev);
        // When one node of a batch fails and the other succeeds, Process returns both codes OR'd
        // together.
        EXPECT_EQ(Process(p.port, list.head(), nullptr, line), ND_READOK | ND_READFAIL);
        EXPECT_EQ(list[0].status, ND_READFAIL);
        EXPECT_EQ(list[1].status, ND_READOK);
        EXPECT_EQ(list[1].value.bits, 42u);
    }
}

}  // namespace
}  // namespace nd::drv::textlink
