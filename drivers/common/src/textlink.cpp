/*
 * Drives two ASCII serial protocols, the FX computer link and Host Link, each packed as a
 * SerialProtocol table returned by FxProtocol or HostProtocol. The planner, steered by a
 * protocol's PlanRules and PlanProtocol, groups queued nodes into a Batch. The build function then
 * encodes that batch into a request frame and records the station, a two-letter command code and
 * the expected answer length in Request. The scan function finds the matching answer in the
 * receive buffer, the check function judges it, and the unpack function stores each node's value.
 * Host Link adds a transact hook that settles the PLC's mode before a device's first exchange and
 * writes single bits by read-modify-write.
 */
#include "nd/drv/textlink.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "nd/ustring.h"

namespace nd::drv::textlink {

namespace {

// ENQ opens every FX request. An FX answer opens with STX when it carries read data, with ACK when
// it accepts a write and with NAK when it refuses.
constexpr uint8_t kEnq = 0x05, kStx = 0x02, kEtx = 0x03, kAck = 0x06, kNak = 0x15;

// Types a word area accepts; any other type makes the servable checks refuse the node.
bool WordType(uint16_t t) {
    switch (t) {
        case ND_INT16:
        case ND_UINT16:
        case ND_INT32:
        case ND_UINT32:
        case ND_FLOAT32:
        case ND_BCD16:
        case ND_BCD32:
            return true;
        default:
            return false;
    }
}

// Two-register types travel as two 4-digit hex words.
bool Wide(uint16_t t) { return NdDataTypeRegisters(t) == 2; }

// The 16 or 32 bits a word node writes, BCD encoded; none for a value BCD cannot carry.
std::optional<uint32_t> WordBits(const NdItemNode* n) {
    // value.bits holds the raw value, and 16-bit types keep only its low 16 bits. BCD goes through
    // EncodeBcd, which refuses negatives, so a BCD16 value of 0x8000 or more becomes negative and
    // is refused. Example: BCD16 holding 1234 gives 0x1234.
    const uint64_t v = n->value.bits;
    switch (n->desc->dataType) {
        case ND_BCD16:
            return EncodeBcd(int16_t(uint16_t(v)), 4);
        case ND_BCD32:
            return EncodeBcd(int32_t(uint32_t(v)), 8);
        case ND_INT16:
        case ND_UINT16:
            return uint32_t(uint16_t(v));
        default:
            return uint32_t(v);
    }
}

// The node value of raw bits read, BCD decoded; none for a nibble that is no digit.
std::optional<uint64_t> WordValue(uint16_t type, uint32_t raw) {
    // BCD16 is masked to 16 bits before decoding, so counter data read as 8 digits decodes only
    // its low word.
    switch (type) {
        case ND_BCD16:
            return DecodeBcd(raw & 0xFFFF, 4);
        case ND_BCD32:
            return DecodeBcd(raw, 8);
        default:
            return raw;
    }
}

// Word data at text: 16-bit types one word, 32-bit ones the low word then the high word.
std::optional<uint32_t> GetWords(const uint8_t* at, uint16_t type) {
    // Example: for a 32-bit type the text "5678" followed by "1234" gives 0x12345678; a 16-bit
    // type reads only the first four characters.
    auto lo = GetHex(at, 4);
    if (!lo) return std::nullopt;
    if (!Wide(type)) return *lo;
    auto hi = GetHex(at + 4, 4);
    if (!hi) return std::nullopt;
    return *hi << 16 | *lo;
}

// Inverse of GetWords: the low word comes first and the high word follows 4 characters later;
// 16-bit types write 4 characters only.
void PutWords(uint8_t* at, uint16_t type, uint32_t bits) {
    PutHex(at, bits & 0xFFFF, 4);
    if (Wide(type)) PutHex(at + 4, bits >> 16, 4);
}

// Writes right to left with zero padding, and digits above the width are dropped: 7 in two digits
// gives "07", 123 gives "23".
void PutDecimal(uint8_t* out, uint32_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = uint8_t('0' + v % 10);
        v /= 10;
    }
}

// Sets a node of a read from the bits found (none: that node alone fails).
void Deliver(NdItemNode* n, std::optional<uint64_t> v) {
    // The other nodes of the batch are unaffected, so one bad field fails only its own node.
    if (v) {
        n->value.bits = *v;
        n->status = ND_READOK;
    } else {
        n->status = ND_READFAIL;
    }
}

// The code is shown in decimal, even though the answer carries it as hex.
void Negative(NdPortObject& port, uint32_t code, const char16_t* tag) {
    UString t = FromUtf8("Negative Acknowledge,code:" + std::to_string(code) + ".");
    Message(port, t.c_str(), tag, ND_MSG_ERROR);
}

// ---------------------------------------------------------------- FX computer link
constexpr uint16_t kFxCounters32 = 10;

// Areas 1 to 6 are bit areas addressed one bit each. Areas 7 to 10 hold words, and area 10
// (kFxCounters32) is 8 hex digits per address.
bool FxBitArea(uint16_t area) { return area >= 1 && area <= 6; }

// A bit node may have any non-string type of known size, and only whether its value is nonzero is
// written. Area 1 is read-only. A word node needs a word type, and a write also needs a value its
// BCD encoding can carry, since FxBuild aborts the whole frame on such a value.
bool FxServable(const NdItemNode* node, bool write) {
    const NdVarDesc* d = node->desc;
    if (!d || d->area < 1 || d->area > kFxCounters32) return false;
    if (write && d->area == 1) return false;  // inputs
    if (FxBitArea(d->area)) return d->dataType != ND_STRING && NdDataTypeRegisters(d->dataType) >= 0;
    if (!WordType(d->dataType)) return false;
    if (write && !WordBits(node)) return false;
    return true;
}

// Tells the planner how addresses are counted and which nodes may join a batch.
const PlanProtocol kFxPlan{FxBitArea, FxServable};

// Adapter to the table signature: the context pointer and port settings are not used.
size_t FxBuildImpl(const void*, const Batch& b, uint8_t station, const PortSettings&, Request& req, uint8_t* out,
                   size_t cap) {
    return FxBuild(b, station, req, out, cap);
}

// The scratch buffer is not used; FxScan works in rx alone.
Scan FxScanImpl(const void*, RxState& rx, const Request& req, uint8_t*, size_t, Answer& out) {
    return FxScan(rx, req, out);
}

// A NAK frame is 7 bytes, and its error code is the two hex digits after ENQ-station-"FF". A read
// answered with ACK, or a write answered with STX, fails here.
bool FxCheck(const void*, NdPortObject& port, const Batch& b, const Request&, const Answer& a) {
    const uint8_t first = a.data[0];
    if (first == kNak) {
        Negative(port, GetHex(a.data + 5, 2).value_or(0), u"FxBus Rx");
        return false;
    }
    return b.write ? first == kAck : first == kStx;
}

// Data starts after STX, the two station digits and "FF", at offset 5.
void FxUnpack(const void*, Batch& b, const Request&, const Answer& a, const PortSettings&) {
    const uint8_t* data = a.data + 5;
    for (size_t i = 0; i < b.count; ++i) {
        NdItemNode* n = b.nodes[i];
        const uint32_t addr = NodeAddress(n);
        const uint16_t type = n->desc->dataType;
        if (FxBitArea(b.area)) {
            // Bit reads fetch whole 16-bit words from the word holding b.first. Example: first 20
            // and node 35 gives word 35/16 - 20/16 = 1, so 4 characters in, bit 35 % 16 = 3.
            auto w = GetHex(data + 4 * (addr / 16 - b.first / 16), 4);
            Deliver(n, w ? std::optional<uint64_t>((*w >> (addr % 16)) & 1) : std::nullopt);
        } else if (b.area == kFxCounters32) {
            auto raw = GetHex(data + 8 * (addr - b.first), 8);
            // Each counter takes 8 digits whatever its type; a 16-bit type keeps the low word.
            Deliver(n, raw ? WordValue(type, Wide(type) ? *raw : *raw & 0xFFFF) : std::nullopt);
        } else {
            auto raw = GetWords(data + 4 * (addr - b.first), type);
            Deliver(n, raw ? WordValue(type, *raw) : std::nullopt);
        }
    }
}

// ---------------------------------------------------------------- Host Link
bool HostBitArea(uint16_t area) { return area >= 1 && area <= 4; }

// As FxServable, but over areas 1 to 10 with bit areas 1 to 4 and no read-only area.
bool HostServable(const NdItemNode* node, bool write) {
    const NdVarDesc* d = node->desc;
    if (!d || d->area < 1 || d->area > 10) return false;
    if (HostBitArea(d->area)) return d->dataType != ND_STRING && NdDataTypeRegisters(d->dataType) >= 0;
    if (!WordType(d->dataType)) return false;
    if (write && !WordBits(node)) return false;
    return true;
}

// Planner hooks for Host Link.
const PlanProtocol kHostPlan{HostBitArea, HostServable};

// The memory letter of an area's header code: RR/WR, RH/WH, RL/WL, RJ/WJ, RC/WC, RD/WD.
char HostMemory(uint16_t area) {
    // Indexed by area directly, with index 0 unused. Bit areas 1 to 4 share the letters R, H, L
    // and J with word areas 5 to 8, so bits are read and written through the word commands of that
    // letter.
    static const char kMem[] = "?RHLJRHLJCD";
    return area >= 1 && area <= 10 ? kMem[area] : '?';
}

// Adapter to the table signature; the context and settings are not used.
size_t HostBuildImpl(const void*, const Batch& b, uint8_t station, const PortSettings&, Request& req, uint8_t* out,
                     size_t cap) {
    return HostBuild(b, station, req, out, cap);
}

Scan HostScanImpl(const void*, RxState& rx, const Request& req, uint8_t*, size_t, Answer& out) {
    return HostScan(rx, req, out);
}

// The planner joins only nodes of one device, so the first node stands for the batch.
NdDeviceObject* DeviceOf(const Batch& b) { return b.nodes[0]->desc->device; }

// The end code of an answer; a negative one is reported and sends the device back to the
// mode check, since a PLC switched to another mode refuses what it accepted before.
bool HostEndCodeOk(NdPortObject& port, NdDeviceObject* dev, const Answer& a) {
    // The end code is two hex digits after '@', the unit number and the command code. An
    // unreadable code is reported as 0 but still fails. Clearing mode makes HostModeCheck run
    // again before the next transaction.
    auto code = GetHex(a.data + 5, 2);
    if (code && *code == 0) return true;
    Negative(port, code.value_or(0), u"HostBus Rx");
    if (dev) dev->mode = 0;
    return false;
}

// Reads expect exactly 11 + 4 × words characters and writes 11, so a truncated or padded answer
// fails here.
bool HostCheck(const void*, NdPortObject& port, const Batch& b, const Request& req, const Answer& a) {
    if (!HostEndCodeOk(port, DeviceOf(b), a)) return false;
    if (a.length != req.answerLength) {
        Message(port, u"wrong receive data length.", u"HostBus Rx", ND_MSG_DEBUG);
        return false;
    }
    return true;
}

// Data starts after '@', unit (2), command (2) and end code (2), at offset 7.
void HostUnpack(const void*, Batch& b, const Request&, const Answer& a, const PortSettings&) {
    const uint8_t* data = a.data + 7;
    for (size_t i = 0; i < b.count; ++i) {
        NdItemNode* n = b.nodes[i];
        const uint32_t addr = NodeAddress(n);
        if (b.bits) {
            auto w = GetHex(data + 4 * (addr / 16 - b.first / 16), 4);
            Deliver(n, w ? std::optional<uint64_t>((*w >> (addr % 16)) & 1) : std::nullopt);
        } else {
            auto raw = GetWords(data + 4 * (addr - b.first), n->desc->dataType);
            Deliver(n, raw ? WordValue(n->desc->dataType, *raw) : std::nullopt);
        }
    }
}

// One command of its own (mode status, mode change, the word of a bit write): the frame
// into port.tx, then up to attempts tries.
bool HostCommand(NdPortObject& port, Line& line, uint8_t unit, const std::string& codeAndText, size_t answerLength,
                 int attempts, Answer& a) {
    // codeAndText must have at least two characters; the first two are the command code that
    // HostScan expects echoed.
    Request req;
    req.station = unit;
    req.code[0] = codeAndText[0];
    req.code[1] = codeAndText[1];
    req.answerLength = answerLength;
    // HostFrame returns 0 when the text does not fit port.tx.
    port.txLen = HostFrame(unit, codeAndText.c_str(), port.tx, sizeof port.tx);
    return Exchange(port, line, req, attempts, a);
}

// Before the first transaction of a device: its mode, a PLC in RUN switched to MONITOR.
bool HostModeCheck(NdPortObject& port, NdDeviceObject& dev, Line& line) {
    // A nonzero mode means the check has already passed for this device.
    if (dev.mode != 0) return true;
    Answer a;
    if (!HostCommand(port, line, dev.station, "MS", 0, 3, a)) return false;
    if (!HostEndCodeOk(port, &dev, a)) return false;
    // The status byte sits at offset 7; an answer shorter than 13 characters (7 + 2 status + FCS +
    // "*" CR) gets 0x100, which HostModeOf maps to 0.
    const uint32_t status = a.length >= 13 ? GetHex(a.data + 7, 2).value_or(0x100) : 0x100;
    const uint8_t mode = HostModeOf(status);
    if (mode == 0) {
        UString t = FromUtf8("State Error,code:" + std::to_string(status) + ".");
        Message(port, t.c_str(), u"HostBus Rx", ND_MSG_ERROR);
        return false;
    }
    dev.mode = mode;
    // Only mode 3 is switched, by SC02; on success the device is recorded as mode 2 without asking
    // again.
    if (mode != 3) return true;
    if (!HostCommand(port, line, dev.station, "SC02", 0, 3, a) || !HostEndCodeOk(port, &dev, a)) {
        // A failed switch leaves the device unchecked, so the next transaction starts over.
        dev.mode = 0;
        return false;
    }
    dev.mode = 2;
    return true;
}

void Pause(const NdPortObject& port) {
    // comDelay is in milliseconds; zero or less sends at once.
    if (port.line.comDelay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(port.line.comDelay));
}

// A single bit: the word that holds it is read, changed in that bit alone and written back.
bool HostBitWrite(NdPortObject& port, NdDeviceObject& dev, NdItemNode* n, Line& line) {
    const uint16_t area = n->desc->area;
    const uint32_t addr = NodeAddress(n);
    char text[16];
    // Reads one word at the bit's word address. Example: address 35 in area 2 sends "RH00020001"
    // and changes bit 3; the answer is 7 + 4 data + 4 = 15 characters.
    std::snprintf(text, sizeof text, "R%c%04u0001", HostMemory(area), unsigned(addr / 16 % 10000));
    Pause(port);
    // A negative fail count refuses the write; otherwise it gives failTimes + 1 tries per command.
    if (port.line.failTimes < 0) return false;
    Answer a;
    if (!HostCommand(port, line, dev.station, text, 15, port.line.failTimes + 1, a)) return false;
    if (!HostEndCodeOk(port, &dev, a)) return false;
    auto old = a.length == 15 ? GetHex(a.data + 7, 4) : std::nullopt;
    if (!old) return false;
    Pause(port);
    const uint32_t bit = 1u << (addr % 16);
    const uint32_t word = n->value.bits ? (*old | bit) : (*old & ~bit);
    // The write-back answer carries no data, so 11 characters are expected.
    std::snprintf(text, sizeof text, "W%c%04u%04X", HostMemory(area), unsigned(addr / 16 % 10000), unsigned(word));
    if (!HostCommand(port, line, dev.station, text, 11, port.line.failTimes + 1, a)) return false;
    return HostEndCodeOk(port, &dev, a);
}

// Replaces the plain transaction for Host Link: the mode check comes first, bit writes go through
// HostBitWrite, and everything else goes to RunTransaction.
int32_t HostTransact(const void*, NdPortObject& port, Batch& b, Line& line) {
    const uint16_t fail = b.write ? ND_WRITEFAIL : ND_READFAIL;
    NdDeviceObject* dev = DeviceOf(b);
    if (!HostModeCheck(port, *dev, line)) {
        SetAll(b, fail);
        return fail;
    }
    if (b.write && b.bits) {
        // Only nodes[0] is written, and its outcome is given to every node of the batch.
        const uint16_t status = HostBitWrite(port, *dev, b.nodes[0], line) ? ND_WRITEOK : ND_WRITEFAIL;
        SetAll(b, status);
        return status;
    }
    return RunTransaction(port, b, line);
}

}  // namespace

// Uppercase digits written right to left at fixed width; higher digits are dropped, so 0x1F3 in
// two digits gives "F3".
void PutHex(uint8_t* out, uint32_t v, int digits) {
    static const char kHex[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = uint8_t(kHex[v & 15]);
        v >>= 4;
    }
}

// Only '0' to '9' and uppercase 'A' to 'F' are accepted; lowercase or anything else gives none. Up
// to 8 digits fit the result.
std::optional<uint32_t> GetHex(const uint8_t* in, int digits) {
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const uint8_t c = in[i];
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v << 4 | d;
    }
    return v;
}

// ---------------------------------------------------------------- FX
bool FxStationValid(int32_t station) { return station >= 0 && station <= 15; }

// Fills exactly five characters with no terminator: a letter indexed by area, then the address.
// Areas 1 and 2 use four octal digits, so address 15 in area 1 gives "X0017". Areas 3 to 7 use
// four decimal digits, and areas 8 to 10 use 'N' and three decimal digits, so 5 in area 8 gives
// "TN005". Addresses wrap at the field's width.
bool FxHead(uint16_t area, uint32_t address, char out[5]) {
    static const char kLetter[] = "?XYMSTCDTCC";
    if (area < 1 || area > kFxCounters32) return false;
    char buf[8];
    if (area <= 2)
        std::snprintf(buf, sizeof buf, "%c%04o", kLetter[area], unsigned(address % 010000));
    else if (area <= 7)
        std::snprintf(buf, sizeof buf, "%c%04u", kLetter[area], unsigned(address % 10000));
    else
        std::snprintf(buf, sizeof buf, "%cN%03u", kLetter[area], unsigned(address % 1000));
    std::memcpy(out, buf, 5);
    return true;
}

// Low 8 bits of the byte sum: bytes summing to 0x1A3 give 0xA3.
uint8_t FxSum(const uint8_t* data, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i) s += data[i];
    return uint8_t(s);
}

// Frame: ENQ, station (2 hex), "FF", command, '0', head (5), units (2 hex), data, sum (2 hex),
// which is 17 + data bytes. Example: reading area 7 at 100..102 gives units 3, a 17-byte frame
// with head "D0100" and units "03", and an expected answer of 8 + 4 × 3 = 20.
size_t FxBuild(const Batch& b, uint8_t station, Request& req, uint8_t* out, size_t cap) {
    if (b.count == 0 || b.last < b.first || b.area < 1 || b.area > kFxCounters32) return 0;
    const bool bits = FxBitArea(b.area);
    const bool counters = b.area == kFxCounters32;
    if (b.write && b.area == 1) return 0;
    uint32_t head = b.first, units;
    size_t data = 0;
    if (!b.write) {
        if (bits) {
            // Bit reads are counted in 16-bit words from the word boundary below b.first, which
            // the unpack offsets assume.
            head = b.first / 16 * 16;
            units = b.last / 16 - b.first / 16 + 1;
        } else {
            units = b.last - b.first + 1;
        }
        req.answerLength = 8 + (counters ? 8 : 4) * units;
    } else {
        units = b.last - b.first + 1;
        // Bit writes send one character per bit from b.first itself; counters take 8 characters
        // per unit, other words 4.
        data = bits ? units : (counters ? 8 : 4) * units;
        req.answerLength = 5;
    }
    // The unit count must fit two hex digits.
    if (units == 0 || units > 0xFF || 17 + data > cap) return 0;
    out[0] = kEnq;
    PutHex(out + 1, station, 2);
    std::memcpy(out + 3, "FF", 2);
    std::memcpy(out + 5, !b.write ? "WR" : bits ? "BW" : "WW", 2);
    out[7] = '0';
    char h[5];
    FxHead(b.area, head, h);
    std::memcpy(out + 8, h, 5);
    PutHex(out + 13, units, 2);
    uint8_t* d = out + 15;
    if (b.write) {
        // Addresses that no node supplies stay '0'.
        std::memset(d, '0', data);
        for (size_t i = 0; i < b.count; ++i) {
            const NdItemNode* n = b.nodes[i];
            const uint32_t off = NodeAddress(n) - b.first;
            if (bits) {
                d[off] = n->value.bits ? '1' : '0';
                continue;
            }
            auto v = WordBits(n);
            if (!v) return 0;
            const uint16_t t = n->desc->dataType;
            if (counters)
                PutHex(d + 8 * off, Wide(t) ? *v : *v & 0xFFFF, 8);  // high word first
            else
                PutWords(d + 4 * off, t, *v);
        }
    }
    // The sum covers the station through the data, skipping ENQ.
    PutHex(d + data, FxSum(out + 1, 14 + data), 2);
    req.station = station;
    req.code[0] = char(out[5]);
    req.code[1] = char(out[6]);
    return 17 + data;
}

// A frame is accepted only if bytes 1 to 4 echo this station and "FF". On Accept the frame starts
// at rx.buf[0] and out.data points there.
Scan FxScan(RxState& rx, const Request& req, Answer& out) {
    uint8_t echo[4];
    PutHex(echo, req.station, 2);
    std::memcpy(echo + 2, "FF", 2);
    for (;;) {
        size_t i = 0;
        while (i < rx.len && rx.buf[i] != kStx && rx.buf[i] != kAck && rx.buf[i] != kNak) ++i;
        if (i == rx.len) {
            // None: the last byte stays, it may be the start of what follows.
            if (rx.len > 1) {
                rx.buf[0] = rx.buf[rx.len - 1];
                rx.len = 1;
            }
            return Scan::Wait;
        }
        if (i > 0) {
            std::memmove(rx.buf, rx.buf + i, rx.len - i);
            rx.len -= i;
        }
        const uint8_t* f = rx.buf;
        // An ACK to a read is taken too: the answer check refuses it at once.
        const size_t need = f[0] == kNak ? 7 : f[0] == kAck ? 5 : std::max<size_t>(req.answerLength, 8);
        if (rx.len < need) return Scan::Wait;
        bool valid = std::memcmp(f + 1, echo, 4) == 0;
        if (valid && f[0] == kStx) {
            auto sum = GetHex(f + need - 2, 2);
            valid = f[need - 3] == kEtx && sum && *sum == FxSum(f + 1, need - 3);
        }
        if (valid) {
            out.data = rx.buf;
            out.length = need;
            out.received = need;
            return Scan::Accept;
        }
        // Another station's answer, or one spoilt on the line: its start byte goes and the
        // search goes on behind it.
        std::memmove(rx.buf, rx.buf + 1, rx.len - 1);
        rx.len -= 1;
    }
}

// A block of 1 or less keeps one node per batch; the block is never taken below 1.
PlanRules FxRules(const PortSettings& s) {
    PlanRules r;
    r.maxNodes = Batch::kMaxNodes;
    r.gap = s.gap;
    r.single = s.block <= 1;
    const int64_t block = std::max<int32_t>(s.block, 1);
    r.bitReadSpan = 256;
    // Bit reads move whole words, so the gap is counted in 16-bit steps and a 256-bit span equals
    // 16 words.
    r.bitGapFactor = 16;
    r.regReadSpan = block;
    r.bitWriteArea = 2;
    r.bitWriteAreaLast = 6;
    r.bitWriteSpan = 256;
    r.regWriteArea = 7;
    r.regWriteAreaLast = 10;
    r.regWriteSpan = block;
    r.unitArea = kFxCounters32;
    // Counters are counted one address each; a counter takes 8 characters, twice a word's, so half
    // the block keeps the frame the same size. Example: block 32 gives 16 counters.
    r.unitSpan = std::max<int64_t>(block / 2, 1);
    return r;
}

// ---------------------------------------------------------------- Host Link
bool HostStationValid(int32_t station) { return station >= 0 && station <= 31; }

// XOR of every byte; an empty range gives 0.
uint8_t HostFcs(const uint8_t* data, size_t n) {
    uint8_t x = 0;
    for (size_t i = 0; i < n; ++i) x ^= data[i];
    return x;
}

// '@', unit (2 decimal), text, FCS (2 hex) over everything before it, then "*" CR. Example: unit 5
// with "MS" gives "@05MS", the FCS and "*\r", 9 bytes. Returns 0 when cap is too small.
size_t HostFrame(uint8_t unit, const char* codeAndText, uint8_t* out, size_t cap) {
    const size_t text = std::strlen(codeAndText);
    const size_t n = 3 + text + 4;
    if (n > cap) return 0;
    out[0] = '@';
    PutDecimal(out + 1, unit % 100, 2);
    std::memcpy(out + 3, codeAndText, text);
    PutHex(out + 3 + text, HostFcs(out, 3 + text), 2);
    out[n - 2] = '*';
    out[n - 1] = '\r';
    return n;
}

// Example: a read of area 9 at 100..102 sends "RC01000003" and expects 11 + 12 = 23 characters.
// Bit reads are addressed and counted in words as in FxBuild.
size_t HostBuild(const Batch& b, uint8_t station, Request& req, uint8_t* out, size_t cap) {
    if (b.count == 0 || b.last < b.first || b.area < 1 || b.area > 10) return 0;
    if (b.write && b.bits) return 0;  // single bits go through the read-modify-write
    std::string text(1, b.write ? 'W' : 'R');
    text += HostMemory(b.area);
    char num[16];
    if (!b.write) {
        const uint32_t first = b.bits ? b.first / 16 : b.first;
        const uint32_t count = b.bits ? b.last / 16 - b.first / 16 + 1 : b.last - b.first + 1;
        if (count > uint32_t(kHostMaxReadWords)) return 0;
        std::snprintf(num, sizeof num, "%04u%04u", unsigned(first % 10000), unsigned(count));
        text += num;
        req.answerLength = 11 + 4 * count;
    } else {
        const uint32_t words = b.last - b.first + 1;
        if (words > uint32_t(kHostMaxWriteWords)) return 0;
        std::snprintf(num, sizeof num, "%04u", unsigned(b.first % 10000));
        text += num;
        // Unsupplied words stay "0000"; each node is placed at 4 × (address − first).
        std::string data(4 * words, '0');
        for (size_t i = 0; i < b.count; ++i) {
            const NdItemNode* n = b.nodes[i];
            auto v = WordBits(n);
            if (!v) return 0;
            PutWords(reinterpret_cast<uint8_t*>(data.data()) + 4 * (NodeAddress(n) - b.first), n->desc->dataType, *v);
        }
        text += data;
        req.answerLength = 11;
    }
    req.station = station;
    req.code[0] = text[0];
    req.code[1] = text[1];
    return HostFrame(station, text.c_str(), out, cap);
}

// An answer must echo the unit number and the two-letter command of the request.
Scan HostScan(RxState& rx, const Request& req, Answer& out) {
    uint8_t echo[4];
    PutDecimal(echo, req.station % 100, 2);
    echo[2] = uint8_t(req.code[0]);
    echo[3] = uint8_t(req.code[1]);
    for (;;) {
        // The frame ends at the first "*" CR at least 7 characters after its start, the last
        // "@" before it.
        size_t start = rx.len, end = 0;
        for (size_t i = 0; i + 1 < rx.len; ++i) {
            if (rx.buf[i] == '@') start = i;
            if (start < rx.len && rx.buf[i] == '*' && rx.buf[i + 1] == '\r' && i >= start + 7) {
                end = i + 2;
                break;
            }
        }
        // With no '@' anywhere except possibly the last byte (which the loop never tests), the
        // buffer is discarded. A trailing '@' is kept as the possible start of the next frame.
        if (start == rx.len && (rx.len == 0 || rx.buf[rx.len - 1] != '@')) {
            rx.len = 0;
            return Scan::Wait;
        }
        if (start == rx.len) start = rx.len - 1;
        if (start > 0) {
            std::memmove(rx.buf, rx.buf + start, rx.len - start);
            rx.len -= start;
            if (end) end -= start;
        }
        if (!end) return Scan::Wait;
        const uint8_t* f = rx.buf;
        auto fcs = GetHex(f + end - 4, 2);
        // A frame that ends properly but fails its FCS rejects the exchange rather than being
        // skipped.
        if (!fcs || *fcs != HostFcs(f, end - 4)) return Scan::Reject;
        if (std::memcmp(f + 1, echo, 4) != 0) {
            // Another unit's answer, or one to another command: dropped, the search goes on.
            std::memmove(rx.buf, rx.buf + end, rx.len - end);
            rx.len -= end;
            continue;
        }
        out.data = rx.buf;
        out.length = end;
        out.received = end;
        return Scan::Accept;
    }
}

// With no bit-write rule set here, bit writes are not grouped by the planner.
PlanRules HostRules(const PortSettings& s) {
    PlanRules r;
    r.maxNodes = Batch::kMaxNodes;
    r.gap = s.gap;
    r.single = s.block <= 1;
    // One answer frame carries at most 30 words, one request at most 29.
    const int64_t block = std::max<int32_t>(s.block, 1);
    // Bit reads are counted in bits, 16 per word.
    r.bitReadSpan = std::min<int64_t>(block, kHostMaxReadWords) * 16;
    r.bitGapFactor = 16;
    r.regReadSpan = std::min<int64_t>(block, kHostMaxReadWords);
    r.regWriteArea = 5;
    r.regWriteAreaLast = 10;
    r.regWriteSpan = std::min<int64_t>(block, kHostMaxWriteWords);
    return r;
}

// Values above 0xFF, including the 0x100 HostModeCheck uses for a missing status, give 0.
// Otherwise the low two bits map 0→1, 3→2, 2→3, and 1→0 (unknown).
uint8_t HostModeOf(uint32_t status) {
    if (status > 0xFF) return 0;
    switch (status & 3) {
        case 0:
            return 1;
        case 3:
            return 2;
        case 2:
            return 3;
        default:
            return 0;
    }
}

const SerialProtocol& FxProtocol() {
    // Built once on first call. FX supplies no transact hook, unlike Host Link, whose HostTransact
    // adds the mode check and bit read-modify-write.
    static const SerialProtocol p{u"FxBus Tx", u"FxBus Rx", ND_MSG_DEBUG, ND_MSG_WARNING, 3,
                                  false,       FxStationValid, FxRules, kFxPlan, nullptr,
                                  FxBuildImpl, FxScanImpl, FxCheck, FxUnpack, nullptr};
    return p;
}

const SerialProtocol& HostProtocol() {
    static const SerialProtocol p{u"HostBus Tx",  u"HostBus Rx",    ND_MSG_DEBUG, 0,          3,
                                  false,          HostStationValid, HostRules,  kHostPlan,  nullptr,
                                  HostBuildImpl,  HostScanImpl,     HostCheck,  HostUnpack, HostTransact};
    return p;
}

}  // namespace nd::drv::textlink
