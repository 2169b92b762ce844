/*
 * Checks the Modbus serial protocols below the line: checksums, request frames against golden RTU
 * bytes (the ASCII form is derived from the same bytes), the scanner that picks an ASCII answer
 * out of split and noisy reads, packing and unpacking of every register type under each byte
 * order, and the rules of AddPort, AddDevice and Process. Ports and devices are made through
 * AddPort and AddDevice and held by unique_ptrs whose deleters call DeletePort and DeleteDevice. A
 * request is produced the way a port would make it: Plan fills a Batch from the head of a NodeList
 * with the protocol's rules for the port settings. The protocol's build then writes the frame into
 * a transmit buffer.
 */
#include "nd/drv/modbus_serial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "nd/ustring.h"
#include "nodes.h"

namespace nd::drv {
namespace {

using testing::NodeList;
using testing::NodeSpec;

// Turns space-separated hex pairs into bytes, e.g. "01 0A" gives {0x01, 0x0A}; a space is skipped
// one character at a time and any other position reads two hex digits.
std::vector<uint8_t> Hex(const std::string& s) {
    std::vector<uint8_t> v;
    // The bound i + 1 < size drops a lone trailing digit instead of reading past the end.
    for (size_t i = 0; i + 1 < s.size();) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        v.push_back(uint8_t(std::stoi(s.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return v;
}

// The deleters let unique_ptr release ports and devices through the driver's own DeletePort and
// DeleteDevice.
struct PortDeleter {
    void operator()(NdPortObject* p) const { DeletePort(p); }
};
struct DeviceDeleter {
    void operator()(NdDeviceObject* d) const { DeleteDevice(d); }
};
using PortPtr = std::unique_ptr<NdPortObject, PortDeleter>;
using DevicePtr = std::unique_ptr<NdDeviceObject, DeviceDeleter>;

// Makes a port on COM1 with the merge parameter "0" (merging off, as the AddPort cases show), the
// given block size and the given byte order.
PortPtr MakePort(const SerialProtocol& proto, const char16_t* order = u"1234", const char16_t* block = u"32") {
    // The array is null-terminated; AddPort refuses any count other than four, as ParameterRules
    // checks.
    const char16_t* params[] = {u"0", u"0", block, order, nullptr};
    return PortPtr(AddPort(proto, u"COM1", params));
}
// The station is passed as text, so AddDevice's parsing and range check apply to it.
DevicePtr MakeDevice(NdPortObject* port, const char16_t* station) {
    const char16_t* params[] = {station, nullptr};
    return DevicePtr(AddDevice(port, u"PLC", params));
}

// The bytes a driver puts on the line for the list's first batch.
std::vector<uint8_t> Frame(const SerialProtocol& proto, NdPortObject* port, NodeList& list, bool write) {
    // Only the first batch is planned, so every node of a golden case must fit into one request
    // for the comparison to hold.
    Batch b;
    Plan(list.head(), write, proto.rules(port->settings), proto.plan, b);
    // The station comes from the first node's device; the planner cases show that nodes of another
    // device never join a batch.
    const NdDeviceObject* dev = b.nodes[0]->desc->device;
    Request req;
    uint8_t out[kTxBufferSize];
    // build returns the number of bytes written into out; the Request it fills is the one scan is
    // later given in the AsciiScan test.
    size_t n = proto.build(proto.ctx, b, dev->station, port->settings, req, out, sizeof out);
    return std::vector<uint8_t>(out, out + n);
}

TEST(Checksum, CrcAndLrcOfKnownMessages) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The first golden frame carries the CRC of its own six bytes low byte first: 0xCDC5 goes out
    // as C5 CD.
    EXPECT_EQ(modbus::Crc16(check, sizeof check), 0x4B37);
    const uint8_t read[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
    EXPECT_EQ(modbus::Crc16(read, sizeof read), 0xCDC5);
    // 0xF2 is the LRC that ends the ASCII frame in AsciiReadOfTenHoldingRegisters.
    EXPECT_EQ(modbus::Lrc(read, sizeof read), 0xF2);
}

// One golden row: the station text, read or write, the nodes of one batch and the expected RTU
// frame as hex text.
struct GoldenCase {
    const char* name;
    const char16_t* station;
    bool write;
    std::vector<NodeSpec> nodes;
    const char* rtu;
};

// Reg and Bit make a device-1 node holding a 16-bit integer or a bit at the given area and
// address, with a value for writes and the grouped flag that lets writes join.
NodeSpec Reg(uint16_t area, uint32_t addr, uint64_t value = 0, bool grouped = false) {
    return {1, area, addr, ND_INT16, grouped, 0, value};
}
NodeSpec Bit(uint16_t area, uint32_t addr, uint64_t value = 0, bool grouped = false) {
    return {1, area, addr, ND_BIT, grouped, 0, value};
}
// Range makes one ungrouped node for each address from from to to inclusive, e.g. (Reg, 4, 1, 10)
// gives the ten registers 1..10.
std::vector<NodeSpec> Range(NodeSpec (*f)(uint16_t, uint32_t, uint64_t, bool), uint16_t area, uint32_t from,
                            uint32_t to) {
    std::vector<NodeSpec> v;
    for (uint32_t a = from; a <= to; ++a) v.push_back(f(area, a, 0, false));
    return v;
}
std::vector<NodeSpec> Coils(uint32_t from, uint16_t bits, int count) {
    std::vector<NodeSpec> v;
    // Bit i of bits becomes the value of coil from + i, all grouped in area 5 so they can join one
    // write; 0x01CD with count 10 sets coils 20, 22, 23, 26, 27 and 28.
    for (int i = 0; i < count; ++i) v.push_back(Bit(5, from + uint32_t(i), (bits >> i) & 1, true));
    return v;
}

// Frames of the Modbus documents: station 17 unless the case says otherwise.
const GoldenCase kGolden[] = {
    {"holding_40001_10", u"1", false, Range(Reg, 4, 1, 10), "01 03 00 00 00 0A C5 CD"},
    {"holding_40108_3", u"17", false, Range(Reg, 4, 108, 110), "11 03 00 6B 00 03 76 87"},
    {"holding_fc3_area6", u"17", false, Range(Reg, 6, 108, 110), "11 03 00 6B 00 03 76 87"},
    {"coils_20_37", u"17", false, Range(Bit, 1, 20, 56), "11 01 00 13 00 25 0E 84"},
    {"inputs_197_22", u"17", false, Range(Bit, 2, 197, 218), "11 02 00 C4 00 16 BA A9"},
    {"input_register_9", u"17", false, {Reg(3, 9)}, "11 04 00 08 00 01 B2 98"},
    {"write_coil_173_on", u"17", true, {Bit(1, 173, 1)}, "11 05 00 AC FF 00 4E 8B"},
    {"write_register_2", u"17", true, {Reg(6, 2, 3)}, "11 06 00 01 00 03 9A 9B"},
    {"write_registers_2_3",
     u"17",
     true,
     {Reg(4, 2, 0x000A, true), Reg(4, 3, 0x0102, true)},
     "11 10 00 01 00 02 04 00 0A 01 02 C6 F0"},
    {"write_coils_20_10", u"17", true, Coils(20, 0x01CD, 10), "11 0F 00 13 00 0A 02 CD 01 BF 0B"},
};

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, RtuAndAsciiFrames) {
    const GoldenCase& c = GetParam();
    // Each golden case runs through both framings; the ASCII expectation is built from the RTU
    // bytes, not listed separately.
    for (const SerialProtocol* proto : {&modbus::RtuProtocol(), &modbus::AsciiProtocol()}) {
        PortPtr port = MakePort(*proto);
        // dev is declared after port, so it is destroyed first, before DeletePort runs.
        DevicePtr dev = MakeDevice(port.get(), c.station);
        ASSERT_TRUE(dev);
        NodeList list;
        for (const NodeSpec& s : c.nodes) list.Add(s, dev.get());
        std::vector<uint8_t> frame = Frame(*proto, port.get(), list, c.write);
        std::vector<uint8_t> rtu = Hex(c.rtu);
        if (proto == &modbus::RtuProtocol()) {
            EXPECT_EQ(frame, rtu);
        } else {
            // ASCII: the same message without the CRC, its LRC, as upper-case hex between ":" and CR LF.
            std::vector<uint8_t> msg(rtu.begin(), rtu.end() - 2);
            // The LRC covers the message bytes only; for 01 03 00 00 00 0A it is F2.
            msg.push_back(modbus::Lrc(msg.data(), msg.size()));
            std::string want = ":";
            for (uint8_t b : msg) {
                char h[3];
                // %02X gives two upper-case characters per byte, leading zero kept.
                snprintf(h, sizeof h, "%02X", b);
                want += h;
            }
            want += "\r\n";
            EXPECT_EQ(std::string(frame.begin(), frame.end()), want);
        }
    }
}

// Test names are taken from the case names, which are plain identifiers as gtest requires.
INSTANTIATE_TEST_SUITE_P(Frames, Golden, ::testing::ValuesIn(kGolden),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole ASCII frame written out as fixed text, so the derivation used above is checked against
// a literal.
TEST(Golden, AsciiReadOfTenHoldingRegisters) {
    PortPtr port = MakePort(modbus::AsciiProtocol());
    DevicePtr dev = MakeDevice(port.get(), u"1");
    NodeList list;
    for (uint32_t a = 1; a <= 10; ++a) list.Add(Reg(4, a), dev.get());
    std::vector<uint8_t> f = Frame(modbus::AsciiProtocol(), port.get(), list, false);
    EXPECT_EQ(std::string(f.begin(), f.end()), ":01030000000AF2\r\n");
}

// An ASCII answer (two holding registers: 42 and 0xBEEF) however the line splits it over
// reads, and behind the bytes a retry may meet first: the tail of an earlier answer left
// after the purge, its CR at the end of one read and its LF at the start of the next, and
// fragments of frames that never check (a colon and CR, digits with no LRC to match).
TEST(AsciiScan, AnswerTakenHoweverTheReadsSplitIt) {
    const SerialProtocol& proto = modbus::AsciiProtocol();
    PortPtr port = MakePort(proto);
    DevicePtr dev = MakeDevice(port.get(), u"1");
    NodeList list;
    list.Add(Reg(4, 1), dev.get());
    list.Add(Reg(4, 2), dev.get());
    Batch b;
    Plan(list.head(), false, proto.rules(port->settings), proto.plan, b);
    Request req;
    uint8_t tx[kTxBufferSize];
    // The request is built first because scan is given the same Request that build filled.
    ASSERT_EQ(std::string(tx, tx + proto.build(proto.ctx, b, 1, port->settings, req, tx, sizeof tx)),
              ":010300000002FA\r\n");
    // binary is the decoded hex between the colon and CR LF, with the trailing LRC byte included,
    // which scan must hand back as the answer.
    const std::string frame = ":010304002ABEEF21\r\n";
    const std::vector<uint8_t> binary = Hex("01 03 04 00 2A BE EF 21");
    // Each lead is junk sent ahead of the real answer; none of it may end the scan before the real
    // frame's CR has arrived.
    const std::string before[] = {"",         "\n",       "\r",      "\r\n",         "1\r",
                                  "EF21\r",   "EF21\r\n", "BEEF21\r\n:0103", ":\r",  ":\r\n",
                                  ":01\r:", ":0103\r\n", "::\r"};
    for (const std::string& lead : before) {
        const std::string line = lead + frame;
        const size_t cr = line.size() - 2;  // the frame's CR
        // Every split into two reads, and one byte per read.
        for (size_t cut = 0; cut <= line.size(); ++cut) {
            std::vector<std::string> reads;
            // cut == line.size() stands for the one-byte-per-read case, since a split there would
            // leave an empty second read.
            if (cut == line.size())
                for (char ch : line) reads.emplace_back(1, ch);
            else
                reads = {line.substr(0, cut), line.substr(cut)};
            SCOPED_TRACE("lead " + std::to_string(lead.size()) + " bytes, cut " + std::to_string(cut));
            // Fresh receive state for each variant: bytes are appended to rx.buf the way a port
            // read would add them, and scan sees everything gathered so far.
            RxState rx;
            uint8_t scratch[kRxBufferSize];
            Answer a;
            size_t at = 0;
            Scan last = Scan::Wait;
            for (const std::string& r : reads) {
                // The empty first part at cut 0 is not passed to scan, so scan only runs after new
                // bytes have arrived.
                if (r.empty()) continue;
                // Guards the memcpy: the whole line must fit into the receive buffer.
                ASSERT_LE(rx.len + r.size(), sizeof rx.buf);
                std::memcpy(rx.buf + rx.len, r.data(), r.size());
                rx.len += r.size();
                at += r.size();
                last = proto.scan(proto.ctx, rx, req, scratch, sizeof scratch, a);
                // at counts the bytes received and the CR sits at index cr, so while at <= cr the
                // CR is still missing and any verdict other than Wait would mean a lead or a
                // partial frame was taken.
                if (at <= cr) {
                    ASSERT_EQ(last, Scan::Wait) << "after " << at << " bytes";
                }
                // The first verdict ends the exchange; later reads are not scanned.
                if (last != Scan::Wait) break;
            }
            // Every lead and every split must end in Accept.
            ASSERT_EQ(last, Scan::Accept);
            EXPECT_EQ(std::vector<uint8_t>(a.data, a.data + a.length), binary);
        }
    }
}

// Every register type under every byte order, written with FC 16 and read back from the
// same register bytes.
struct TypeCase {
    // type is a driver data type; order is the byte-order text passed to AddPort.
    uint16_t type;
    const char16_t* order;
    uint64_t value;    // device form in the node
    const char* wire;  // the register bytes
};

// For each 32-bit order, digit k names the byte of the value placed at wire position k: 0x11223344
// under 3412 becomes 33 44 11 22. A 16-bit value keeps its bytes under 1234 and 3412 and swaps
// them under 2143 and 4321. BCD values are plain integers in the node and go out as decimal
// digits, 1234 as 12 34.
const TypeCase kTypes[] = {
    {ND_INT16, u"1234", 0xFF38, "FF 38"},
    {ND_INT16, u"2143", 0xFF38, "38 FF"},
    {ND_INT16, u"3412", 0xFF38, "FF 38"},
    {ND_INT16, u"4321", 0xFF38, "38 FF"},
    {ND_UINT16, u"1234", 0xBEEF, "BE EF"},
    {ND_UINT16, u"4321", 0xBEEF, "EF BE"},
    {ND_INT32, u"1234", 0x11223344, "11 22 33 44"},
    {ND_INT32, u"2143", 0x11223344, "22 11 44 33"},
    {ND_INT32, u"3412", 0x11223344, "33 44 11 22"},
    {ND_INT32, u"4321", 0x11223344, "44 33 22 11"},
    {ND_UINT32, u"3412", 0xDEADBEEF, "BE EF DE AD"},
    {ND_UINT32, u"2143", 0xDEADBEEF, "AD DE EF BE"},
    {ND_FLOAT32, u"1234", 0x3FC00000, "3F C0 00 00"},
    {ND_FLOAT32, u"2143", 0x3FC00000, "C0 3F 00 00"},
    {ND_FLOAT32, u"3412", 0x3FC00000, "00 00 3F C0"},
    {ND_FLOAT32, u"4321", 0x3FC00000, "00 00 C0 3F"},
    {ND_BCD16, u"1234", 1234, "12 34"},
    {ND_BCD16, u"2143", 1234, "34 12"},
    {ND_BCD16, u"3412", 9876, "98 76"},
    {ND_BCD16, u"4321", 9876, "76 98"},
    {ND_BCD32, u"1234", 12345678, "12 34 56 78"},
    {ND_BCD32, u"2143", 12345678, "34 12 78 56"},
    {ND_BCD32, u"3412", 12345678, "56 78 12 34"},
    {ND_BCD32, u"4321", 12345678, "78 56 34 12"},
};

class Types : public ::testing::TestWithParam<TypeCase> {};

TEST_P(Types, PlacedAndUnpackedByTheByteOrder) {
    const TypeCase& c = GetParam();
    const SerialProtocol& proto = modbus::RtuProtocol();
    PortPtr port = MakePort(proto, c.order);
    DevicePtr dev = MakeDevice(port.get(), u"1");
    std::vector<uint8_t> wire = Hex(c.wire);

    NodeList w;
    // A grouped write to holding register 100 yields a multi-register write frame with the value
    // placed by the port's byte order.
    w.Add({1, 4, 100, c.type, true, 0, c.value}, dev.get());
    std::vector<uint8_t> f = Frame(proto, port.get(), w, true);
    // Nine framing bytes: station, function, address (2), count (2) and byte count before the
    // data, CRC (2) after it, so the data starts at offset 7.
    ASSERT_EQ(f.size(), 9 + wire.size());
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 7, f.end() - 2), wire);

    NodeList r;
    // The read node starts with value and status 0, so both can only be set by UnpackData.
    NdItemNode* n = r.Add({1, 4, 100, c.type}, dev.get());
    Batch b;
    // Planning the read lays out the batch that UnpackData walks; no frame is built here.
    Plan(n, false, proto.rules(port->settings), proto.plan, b);
    // The raw register bytes go straight to UnpackData with the port's byte order, exactly as the
    // write placed them.
    modbus::UnpackData(b, wire.data(), port->settings.order);
    EXPECT_EQ(n->status, ND_READOK);
    EXPECT_EQ(n->value.bits, c.value);
}

INSTANTIATE_TEST_SUITE_P(AllOrders, Types, ::testing::ValuesIn(kTypes));

// Three registers in one batch: a BCD16 holding 0x12A4, which has a nibble above 9, an INT16 of 7
// and a BCD32 of 12345678.
TEST(Unpack, InvalidBcdFailsItsNodeAlone) {
    const SerialProtocol& proto = modbus::RtuProtocol();
    PortPtr port = MakePort(proto);
    DevicePtr dev = MakeDevice(port.get(), u"1");
    NodeList r;
    r.Add({1, 4, 1, ND_BCD16}, dev.get());
    r.Add({1, 4, 2, ND_INT16}, dev.get());
    r.Add({1, 4, 3, ND_BCD32}, dev.get());
    Batch b;
    Plan(r.head(), false, proto.rules(port->settings), proto.plan, b);
    ASSERT_EQ(b.count, 3u);
    std::vector<uint8_t> data = Hex("12 A4 00 07 12 34 56 78");
    modbus::UnpackData(b, data.data(), port->settings.order);
    // Only the bad BCD node fails; its neighbours in the same batch still get their values.
    EXPECT_EQ(r[0].status, ND_READFAIL);
    EXPECT_EQ(r[1].status, ND_READOK);
    EXPECT_EQ(r[1].value.bits, 7u);
    EXPECT_EQ(r[2].status, ND_READOK);
    EXPECT_EQ(r[2].value.bits, 12345678u);
}

// Servable is asked separately for reading and writing. A 0xFFFF BCD value can be read but not
// written, INT32 in area 6 can only be read, and address 65535 still takes a 32-bit value while 0
// and 65536 are refused.
TEST(Servable, WhatModbusCanCarry) {
    struct Case {
        uint16_t area;
        uint32_t address;
        uint16_t type;
        uint64_t value;
        bool read, write;
    } cases[] = {
        {4, 1, ND_INT16, 0, true, true},       {4, 1, ND_FLOAT32, 0, true, true},
        {4, 1, ND_FLOAT64, 0, false, false},   {4, 1, ND_STRING, 0, false, false},
        {4, 1, ND_INT8, 0, false, false},      {4, 1, ND_BIT, 0, false, false},
        {6, 1, ND_INT32, 0, true, false},      {6, 1, ND_BCD16, 5, true, true},
        {6, 1, ND_BCD16, 0xFFFF, true, false}, {4, 1, ND_BCD32, 0xFFFFFFFF, true, false},
        {2, 1, ND_BIT, 0, true, false},        {3, 1, ND_INT16, 0, true, false},
        {1, 1, ND_BIT, 0, true, true},         {5, 1, ND_BIT, 1, true, true},
        {1, 1, ND_STRING, 0, false, false},    {7, 1, ND_INT16, 0, false, false},
        {0, 1, ND_INT16, 0, false, false},     {4, 0, ND_INT16, 0, false, false},
        {4, 65536, ND_INT32, 0, false, false}, {4, 65535, ND_INT32, 0, true, true},
        {4, 1, 4096, 0, false, false},
    };
    for (const Case& c : cases) {
        NodeList l;
        NdItemNode* n = l.Add({1, c.area, c.address, c.type, false, 0, c.value}, testing::FakeDevice(1));
        // The streamed area, address and type name the failing row.
        EXPECT_EQ(modbus::Servable(n, false), c.read) << c.area << " " << c.address << " " << c.type;
        EXPECT_EQ(modbus::Servable(n, true), c.write) << c.area << " " << c.address << " " << c.type;
    }
}

// Each row lists AddPort's parameters (merge, gap, block, byte order) and the settings they must
// give. Merge "1" with gap "5" stores gap 6, while merge off stores gap 1 whatever the gap text
// says. Unparsable numbers give merge off and block 0, but the order must be one of the four digit
// strings and exactly four parameters must be given.
TEST(AddPort, ParameterRules) {
    struct Case {
        std::vector<const char16_t*> params;
        bool added;
        bool merge;
        int64_t gap;
        int32_t block;
        ByteOrder order;
    } cases[] = {
        {{u"1", u"5", u"32", u"3412"}, true, true, 6, 32, ByteOrder::B3412},
        {{u"0", u"5", u"16", u"4321"}, true, false, 1, 16, ByteOrder::B4321},
        {{u"x", u"y", u"z", u"2143"}, true, false, 1, 0, ByteOrder::B2143},
        {{u"1", u"5", u"32"}, false, false, 0, 0, {}},
        {{u"1", u"5", u"32", u"3412", u"1"}, false, false, 0, 0, {}},
        {{u"1", u"5", u"32", u"1243"}, false, false, 0, 0, {}},
        {{u"1", u"5", u"32", u"big"}, false, false, 0, 0, {}},
        {{}, false, false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<const char16_t*> params = c.params;
        // AddPort reads up to a null entry, so the terminator is added after the row's parameters.
        params.push_back(nullptr);
        // The long name checks that the stored name is cut to kNameChars characters.
        PortPtr p(AddPort(modbus::RtuProtocol(), u"a port name longer than thirty-one characters", params.data()));
        ASSERT_EQ(p != nullptr, c.added) << c.params.size();
        if (!p) continue;
        EXPECT_EQ(p->settings.merge, c.merge);
        EXPECT_EQ(p->settings.gap, c.gap);
        EXPECT_EQ(p->settings.block, c.block);
        EXPECT_EQ(p->settings.order, c.order);
        EXPECT_EQ(nd::StrLen16(p->name), kNameChars);
        EXPECT_EQ(p->line.timeOut, kDefaultTimeOut);
    }
    // A null parameter array is refused.
    EXPECT_EQ(AddPort(modbus::RtuProtocol(), u"p", nullptr), nullptr);
}

// Surrounding spaces are accepted but trailing junk is not, and only stations 1 to 247 are kept.
// The later calls require exactly one parameter and a non-null port.
TEST(AddDevice, StationOutsideOneTo247IsRefused) {
    PortPtr port = MakePort(modbus::RtuProtocol());
    struct Case {
        const char16_t* text;
        int station;  // -1: refused
    } cases[] = {{u"1", 1},    {u"247", 247}, {u" 12 ", 12}, {u"0", -1}, {u"248", -1}, {u"256", -1},
                 {u"257", -1}, {u"-1", -1},   {u"abc", -1},  {u"", -1},  {u"1a", -1}};
    for (const Case& c : cases) {
        DevicePtr d = MakeDevice(port.get(), c.text);
        EXPECT_EQ(d ? int(d->station) : -1, c.station) << nd::ToUtf8(c.text);
    }
    const char16_t* two[] = {u"1", u"2", nullptr};
    EXPECT_EQ(AddDevice(port.get(), u"d", two), nullptr);
    const char16_t* none[] = {nullptr};
    EXPECT_EQ(AddDevice(port.get(), u"d", none), nullptr);
    const char16_t* one[] = {u"1", nullptr};
    EXPECT_EQ(AddDevice(nullptr, u"d", one), nullptr);
}

// Each Process call fails one node that cannot be served and returns that failure code, writes
// before reads; the nodes behind it keep status 0 until their turn.
TEST(Process, NodesThatCannotBeServedFailAtOnceAlone) {
    PortPtr port = MakePort(modbus::RtuProtocol());
    DevicePtr dev = MakeDevice(port.get(), u"1");
    // A null list pair or a null port gives 0.
    EXPECT_EQ(Process(port.get(), nullptr, nullptr), 0);
    EXPECT_EQ(Process(nullptr, nullptr, nullptr), 0);
    NodeList reads;
    reads.Add({1, 4, 1, ND_FLOAT64}, dev.get());  // no Modbus type
    reads.Add({1, 9, 1, ND_INT16}, dev.get());    // no such area
    reads.Add({1, 4, 1, ND_STRING}, dev.get());
    reads.Add({1, 4, 2, ND_INT16}, nullptr);  // no device: would be broadcast
    NodeList writes;
    writes.Add({1, 2, 1, ND_BIT, true}, dev.get());               // discrete inputs are not writable
    writes.Add({1, 6, 1, ND_INT32, true}, dev.get());             // FC 6 carries 16 bits
    writes.Add({1, 4, 1, ND_BCD16, true, 0, 0xFFFF}, dev.get());  // negative BCD
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(Process(port.get(), reads.head(), writes.head()), ND_WRITEFAIL) << i;
        EXPECT_EQ(writes[i].status, ND_WRITEFAIL);
        // The later write nodes are still untouched, so each call fails exactly one node.
        for (size_t k = i + 1; k < writes.size(); ++k) EXPECT_EQ(writes[k].status, 0);
    }
    // Reads only start failing once no write is left waiting.
    for (size_t i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(Process(port.get(), reads.head(), writes.head()), ND_READFAIL) << i;
        EXPECT_EQ(reads[i].status, ND_READFAIL);
    }
    // With every node finished, a further call has nothing to do and returns 0.
    EXPECT_EQ(Process(port.get(), reads.head(), writes.head()), 0);
}

// failTimes -1 fails the read before anything is sent. failTimes 2 on this port makes each send
// fail, and every attempt is traced and reported.
TEST(Process, NegativeFailTimesFailsWithoutSendingAndAClosedPortReportsSendFail) {
    PortPtr port = MakePort(modbus::RtuProtocol());
    DevicePtr dev = MakeDevice(port.get(), u"1");
    // Static so that the capture-less lambdas below, which convert to plain function pointers, can
    // reach them.
    static std::vector<std::u16string> messages;
    static int traces;
    messages.clear();
    traces = 0;
    // The helper's first callback counts traces and the second collects message texts.
    NdHostHelper h{[](void*, const uint8_t*, int32_t, const char16_t*, int32_t) { return ++traces; },
                   [](void*, const char16_t* t, const char16_t*, int32_t) {
                       messages.push_back(t);
                       return 1;
                   }};
    // The helper is installed globally, so it is removed again at the end of the test.
    SetHostHelper(&h);
    NodeList reads;
    reads.Add({1, 4, 1, ND_INT16}, dev.get());
    port->line.failTimes = -1;
    EXPECT_EQ(Process(port.get(), reads.head(), nullptr), ND_READFAIL);
    // No trace means nothing was sent.
    EXPECT_EQ(traces, 0);
    // Resetting the status makes the node waiting again; a finished node would be skipped.
    reads[0].status = 0;
    port->line.failTimes = 2;
    EXPECT_EQ(Process(port.get(), reads.head(), nullptr), ND_READFAIL);
    // failTimes 2 gives three attempts: traces and messages both count three.
    EXPECT_EQ(traces, 3);
    EXPECT_EQ(messages, std::vector<std::u16string>(3, u"send fail!"));
    SetHostHelper(nullptr);
}

}  // namespace
}  // namespace nd::drv
