/*
 * Maps Modbus areas to function codes and decides which items a batch can carry. It encodes
 * request PDUs, checks answer PDUs and unpacks read data. It wraps the PDU in three framings: RTU,
 * ASCII and TCP. BuildAdu writes the framing header, adds the PDU from BuildPdu, records in the
 * Request what the answer must look like, then lets the framing finish the wire bytes. A Framing
 * is passed as the ctx of the generic serial callbacks, so the same Build, ScanFn, Check and
 * Unpack serve both RTU and ASCII. Of the three, only RTU and ASCII get a SerialProtocol here.
 */
#include "nd/drv/modbus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "nd/drv/modbus_serial.h"
#include "nd/ustring.h"

namespace nd::drv::modbus {

// Areas 1 to 6 index the table, and any other area gives 0, meaning not readable. Areas 5 and 6
// read like 1 and 4 and differ only in how they are written.
uint8_t ReadFunction(uint16_t area) {
    static const uint8_t kRead[] = {0,
                                    kReadCoils,
                                    kReadDiscreteInputs,
                                    kReadInputRegisters,
                                    kReadHoldingRegisters,
                                    kReadCoils,
                                    kReadHoldingRegisters};
    return area >= 1 && area <= 6 ? kRead[area] : 0;
}

// Area 1 writes single coils (FC 5), 5 writes multiple coils, 4 writes multiple registers and 6
// writes single registers. Areas 2 and 3 give 0 and are read-only.
uint8_t WriteFunction(uint16_t area) {
    static const uint8_t kWrite[] = {
        0, kWriteSingleCoil, 0, 0, kWriteMultipleRegisters, kWriteMultipleCoils, kWriteSingleRegister};
    return area >= 1 && area <= 6 ? kWrite[area] : 0;
}

bool IsBitArea(uint16_t area) { return area == 1 || area == 2 || area == 5; }

bool StationValid(int32_t station) { return station >= kMinStation && station <= kMaxStation; }

namespace {

bool RegisterType(uint16_t t) {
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

// A single register (FC 6) carries 16-bit values only.
bool SingleRegisterType(uint16_t t) { return t == ND_INT16 || t == ND_UINT16 || t == ND_BCD16; }

// BCD types treat the low bits as signed, so a 16-bit 0xFFFF becomes -1 and EncodeBcd refuses it,
// while 1234 becomes 0x1234. Other types pass their low 32 bits unchanged.
std::optional<uint32_t> RegisterBits(const NdItemNode* n) {
    uint64_t v = n->value.bits;
    switch (n->desc->dataType) {
        case ND_BCD16:
            return EncodeBcd(int16_t(uint16_t(v)), 4);
        case ND_BCD32:
            return EncodeBcd(int32_t(uint32_t(v)), 8);
        default:
            return uint32_t(v);
    }
}

}  // namespace

// Only the low 16 bits of the address count. A register item must end within 65536: an INT32 (two
// registers) at 65536 gives 65537 and is refused, while at 65535 it fits.
bool Servable(const NdItemNode* node, bool write) {
    const NdVarDesc* d = node->desc;
    if (!d) return false;
    const uint16_t area = d->area;
    if ((write ? WriteFunction(area) : ReadFunction(area)) == 0) return false;
    const uint16_t t = d->dataType;
    const uint32_t addr = d->address & 0xFFFFu;
    if (addr == 0) return false;                                                // addresses count from 1
    // A bit area takes any type with a non-negative register count except a string.
    if (IsBitArea(area)) return t != ND_STRING && NdDataTypeRegisters(t) >= 0;  // a string value is a pointer
    if (!RegisterType(t)) return false;
    if (addr + uint32_t(NdDataTypeRegisters(t)) - 1 > 0x10000u) return false;
    if (write && WriteFunction(area) == kWriteSingleRegister && !SingleRegisterType(t)) return false;
    if (write && !RegisterBits(node)) return false;  // a negative BCD value
    return true;
}

// A batch covers the 1-based addresses first to last, and the wire start address is first - 1.
// Function, address, quantity and expected answer data bytes go into req for the later check.
// Returns the PDU length, or 0 when the batch breaks a limit of its function or does not fit cap.
size_t BuildPdu(const Batch& b, ByteOrder order, Request& req, uint8_t* out, size_t cap) {
    const uint8_t fc = b.write ? WriteFunction(b.area) : ReadFunction(b.area);
    if (fc == 0 || b.count == 0 || b.first == 0 || b.last < b.first) return 0;
    const uint32_t qty = b.last - b.first + 1;
    const uint16_t start = uint16_t(b.first - 1);
    req.function = fc;
    req.address = start;
    req.quantity = uint16_t(qty);
    req.dataBytes = 0;
    // Addresses and counts are always big-endian; the byte order applies only to values.
    auto put16 = [](uint8_t* p, uint32_t v) {
        p[0] = uint8_t(v >> 8);
        p[1] = uint8_t(v);
    };
    out[0] = fc;
    put16(out + 1, start);
    switch (fc) {
        case kReadCoils:
        case kReadDiscreteInputs:
            if (qty > kMaxReadBits || cap < 5) return 0;
            put16(out + 3, qty);
            // Example: 10 coils need (10 + 7) / 8 = 2 data bytes.
            req.dataBytes = (qty + 7) / 8;
            return 5;
        case kReadHoldingRegisters:
        case kReadInputRegisters:
            if (qty > kMaxReadRegisters || cap < 5) return 0;
            put16(out + 3, qty);
            req.dataBytes = 2 * qty;
            return 5;
        case kWriteSingleCoil:
            if (b.count != 1 || cap < 5) return 0;
            // The quantity field holds the coil value here, so the echo check compares it.
            req.quantity = b.nodes[0]->value.bits ? kCoilOn : 0x0000;
            put16(out + 3, req.quantity);
            return 5;
        case kWriteSingleRegister: {
            if (b.count != 1 || cap < 5 || !SingleRegisterType(b.nodes[0]->desc->dataType)) return 0;
            auto v = RegisterBits(b.nodes[0]);
            if (!v) return 0;
            Put16(order, uint16_t(*v), out + 3);
            // The echoed value is taken from the bytes as sent after the byte order, so CheckPdu
            // compares the same bytes.
            req.quantity = uint16_t(out[3] << 8 | out[4]);
            return 5;
        }
        case kWriteMultipleCoils: {
            const size_t bytes = (qty + 7) / 8;
            if (qty > kMaxWriteCoils || cap < 6 + bytes) return 0;
            put16(out + 3, qty);
            out[5] = uint8_t(bytes);
            std::memset(out + 6, 0, bytes);
            for (size_t i = 0; i < b.count; ++i) {
                // Bits count from the least significant bit of the first byte. With first 10, a
                // node at 19 is bit 9, which is byte 1, bit 1.
                uint32_t bit = NodeAddress(b.nodes[i]) - b.first;
                if (b.nodes[i]->value.bits) out[6 + bit / 8] |= uint8_t(1u << (bit % 8));
            }
            return 6 + bytes;
        }
        case kWriteMultipleRegisters: {
            const size_t bytes = 2 * qty;
            if (qty > kMaxWriteRegisters || cap < 6 + bytes) return 0;
            put16(out + 3, qty);
            out[5] = uint8_t(bytes);
            // Registers in the span that no node covers are sent as 0.
            std::memset(out + 6, 0, bytes);
            for (size_t i = 0; i < b.count; ++i) {
                const NdItemNode* n = b.nodes[i];
                uint8_t* at = out + 6 + 2 * (NodeAddress(n) - b.first);
                auto v = RegisterBits(n);
                if (!v || !RegisterType(n->desc->dataType)) return 0;
                if (NdDataTypeRegisters(n->desc->dataType) == 1)
                    Put16(order, uint16_t(*v), at);
                else
                    Put32(order, *v, at);
            }
            return 6 + bytes;
        }
        default:
            return 0;
    }
}

// `data` points at the first data byte, just after the byte count, and offsets count from b.first.
// A coil is bit off % 8 of byte off / 8, and a register item starts 2 * off bytes in. On a bad BCD
// digit or an unknown type the node gets READFAIL and keeps its old value.
void UnpackData(Batch& b, const uint8_t* data, ByteOrder order) {
    for (size_t i = 0; i < b.count; ++i) {
        NdItemNode* n = b.nodes[i];
        const uint32_t off = NodeAddress(n) - b.first;
        uint16_t status = ND_READOK;
        uint64_t value = 0;
        if (b.bits) {
            value = (data[off / 8] >> (off % 8)) & 1u;
        } else {
            const uint8_t* at = data + 2 * off;
            switch (n->desc->dataType) {
                case ND_INT16:
                case ND_UINT16:
                    value = Get16(order, at);
                    break;
                case ND_INT32:
                case ND_UINT32:
                case ND_FLOAT32:
                    value = Get32(order, at);
                    break;
                case ND_BCD16:
                    if (auto v = DecodeBcd(Get16(order, at), 4))
                        value = *v;
                    else
                        status = ND_READFAIL;
                    break;
                case ND_BCD32:
                    if (auto v = DecodeBcd(Get32(order, at), 8))
                        value = *v;
                    else
                        status = ND_READFAIL;
                    break;
                default:
                    status = ND_READFAIL;
                    break;
            }
        }
        if (status == ND_READOK) n->value.bits = value;
        n->status = status;
    }
}

// An exception answer is recognised before the function match. A read answer's byte count must
// equal both the bytes received and the expected dataBytes: three registers give dataBytes 6 and a
// PDU of 8. A write answer must echo the address and the quantity field in bytes 1 to 4.
Verdict CheckPdu(const Request& req, bool write, const uint8_t* pdu, size_t pduLength) {
    if (pduLength < 2) return Verdict::WrongLength;
    if (pdu[0] == uint8_t(req.function | kExceptionBit)) return Verdict::Exception;
    if (pdu[0] != req.function) return Verdict::WrongFunction;
    if (!write) {
        if (pduLength != size_t(pdu[1]) + 2 || pdu[1] != req.dataBytes) return Verdict::WrongLength;
        return Verdict::Ok;
    }
    if (pduLength < 5) return Verdict::WrongLength;
    const uint16_t addr = uint16_t(pdu[1] << 8 | pdu[2]), qty = uint16_t(pdu[3] << 8 | pdu[4]);
    return addr == req.address && qty == req.quantity ? Verdict::Ok : Verdict::WrongEcho;
}

// The MBAP length field leaves out the leading uncounted bytes, so the field plus those bytes must
// equal the frame length. The unit must be the request's station, and a normal write answer must
// have exactly 5 PDU bytes.
Verdict CheckTcpAnswer(const Request& req, bool write, const uint8_t* frame, size_t length) {
    if (length < kMbapBytes + 1) return Verdict::WrongLength;
    const size_t field = size_t(frame[4] << 8 | frame[5]);
    if (field > kMaxLengthField || field + kMbapUncountedBytes != length) return Verdict::WrongLength;
    if (frame[6] != req.station) return Verdict::WrongUnit;
    const uint8_t* pdu = frame + kMbapBytes;
    const size_t pduLength = length - kMbapBytes;
    if (write && pdu[0] == req.function && pduLength != 5) return Verdict::WrongLength;
    return CheckPdu(req, write, pdu, pduLength);
}

// The Modbus RTU CRC-16: start value 0xFFFF, reflected polynomial 0xA001, bits shifted out least
// significant first.
uint16_t Crc16(const uint8_t* data, size_t n) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

// The two's complement of the byte sum, so the data plus the LRC sum to 0 modulo 256: 0x01, 0x03
// give 0xFC.
uint8_t Lrc(const uint8_t* data, size_t n) {
    uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum = uint8_t(sum + data[i]);
    return uint8_t(-sum);
}

namespace {

// Serial framings ignore the transaction id.
void StationHeader(uint8_t* adu, uint8_t station, uint16_t) { adu[0] = station; }

// ---- RTU: station, PDU, CRC low byte first.
size_t RtuFinish(const uint8_t* adu, size_t len, uint8_t* wire, size_t cap) {
    // memmove allows wire and adu to be the same buffer; the CRC goes low byte first.
    if (len + 2 > cap) return 0;
    std::memmove(wire, adu, len);
    uint16_t crc = Crc16(adu, len);
    wire[len] = uint8_t(crc);
    wire[len + 1] = uint8_t(crc >> 8);
    return len + 2;
}

// len counts the CRC bytes and must be at least 2.
bool CrcMatches(const uint8_t* frame, size_t len) {
    uint16_t crc = Crc16(frame, len - 2);
    return frame[len - 2] == uint8_t(crc) && frame[len - 1] == uint8_t(crc >> 8);
}

// Looks for the station followed by the requested function or its exception form. The needed
// length comes from the request or from the exception length. A CRC mismatch moves the search one
// byte past the candidate.
Scan RtuScan(RxState& rx, const Request& req, uint8_t*, size_t, Answer& out) {
    const uint8_t fc = req.function, ex = uint8_t(req.function | kExceptionBit);
    size_t from = 0;
    for (;;) {
        size_t i = from;
        while (i + 1 < rx.len && !(rx.buf[i] == req.station && (rx.buf[i + 1] == fc || rx.buf[i + 1] == ex))) ++i;
        if (i + 1 >= rx.len) {
            // No start of an answer: keep only the last byte, it may be the station.
            if (rx.len > 0) {
                // The last byte is kept because it may be the station of an answer whose function
                // byte has not arrived yet.
                rx.buf[0] = rx.buf[rx.len - 1];
                rx.len = 1;
            }
            return Scan::Wait;
        }
        const size_t need = rx.buf[i + 1] == fc ? req.answerLength : kRtuFraming.exceptionLength;
        if (rx.len - i < need) {
            // Not complete yet: drop what lies before the candidate and wait for more.
            std::memmove(rx.buf, rx.buf + i, rx.len - i);
            rx.len -= i;
            return Scan::Wait;
        }
        if (CrcMatches(rx.buf + i, need)) {
            std::memmove(rx.buf, rx.buf + i, rx.len - i);
            rx.len -= i;
            // received counts every buffered byte from the frame start, so Check treats trailing
            // bytes as a wrong length.
            out.data = rx.buf;
            out.length = need;
            out.received = rx.len;
            return Scan::Accept;
        }
        // The candidate was noise that looked like a start: look further on.
        from = i + 1;
    }
}

// ---- ASCII: ":" , two upper-case hex digits per byte of station, PDU and LRC, CR LF.
const char kHex[] = "0123456789ABCDEF";

// A colon, two characters for each byte and for the LRC, then CR LF: 6 bytes give 1 + 14 + 2 = 17.
size_t AsciiFinish(const uint8_t* adu, size_t len, uint8_t* wire, size_t cap) {
    const size_t need = 1 + 2 * (len + 1) + 2;
    if (need > cap) return 0;
    const uint8_t lrc = Lrc(adu, len);
    // The binary form may share the buffer: encode from the back.
    wire[need - 1] = '\n';
    wire[need - 2] = '\r';
    wire[need - 3] = uint8_t(kHex[lrc & 0xF]);
    wire[need - 4] = uint8_t(kHex[lrc >> 4]);
    // Byte k goes to positions 1 + 2k and 2 + 2k. Any later write lands at or beyond 2k + 3, past
    // every byte still to be read, so a shared buffer stays intact.
    for (size_t k = len; k-- > 0;) {
        uint8_t v = adu[k];
        wire[1 + 2 * k + 1] = uint8_t(kHex[v & 0xF]);
        wire[1 + 2 * k] = uint8_t(kHex[v >> 4]);
    }
    wire[0] = ':';
    return need;
}

int HexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower case included: the line carries upper-case digits only
}

bool IsHex(uint8_t c) { return HexDigit(c) >= 0; }

// Keeps the bytes of rx from `from` on.
void DropBefore(RxState& rx, size_t from) {
    if (from == 0) return;
    std::memmove(rx.buf, rx.buf + from, rx.len - from);
    rx.len -= from;
}

// A frame is a colon, pairs of upper-case hex digits, CR LF, and its LRC must match; anything
// else between colons is noise, so every colon is tried as a start, not only the last one
// before a CR (a stray ":" CR in front of the answer would hide it). A frame that checks but
// is not the answer to the request fails the attempt.
Scan AsciiScan(RxState& rx, const Request& req, uint8_t* scratch, size_t cap, Answer& out) {
    // Each try takes the next colon at or after `at` and its run of hex digits. A checked frame is
    // decoded into scratch, and its length counts station, PDU and LRC bytes.
    size_t at = 0;
    for (;;) {
        const uint8_t* colon = static_cast<const uint8_t*>(std::memchr(rx.buf + at, ':', rx.len - at));
        if (!colon) {
            rx.len = 0;  // nothing here can start a frame
            return Scan::Wait;
        }
        const size_t start = size_t(colon - rx.buf);
        size_t end = start + 1;
        while (end < rx.len && IsHex(rx.buf[end])) ++end;
        // Example: ":0103" with nothing after it, or ending in a lone CR, waits with the colon
        // kept at the buffer start.
        if (end == rx.len || (rx.buf[end] == '\r' && end + 1 == rx.len)) {
            DropBefore(rx, start);  // may still become a frame
            return Scan::Wait;
        }
        if (rx.buf[end] != '\r' || rx.buf[end + 1] != '\n') {
            at = end;  // not a frame; a colon there starts the next try
            continue;
        }
        const size_t chars = end - start - 1;
        const size_t len = chars / 2;
        // Station, function and LRC at the least.
        if (chars % 2 != 0 || len < 3 || len > cap) {
            at = end;
            continue;
        }
        const uint8_t* hex = rx.buf + start + 1;
        for (size_t k = 0; k < len; ++k) scratch[k] = uint8_t(HexDigit(hex[2 * k]) << 4 | HexDigit(hex[2 * k + 1]));
        if (Lrc(scratch, len - 1) != scratch[len - 1]) {
            at = end;
            continue;
        }
        // The checked frame is consumed, and a wrong station, function or length then ends the
        // attempt at once instead of waiting.
        DropBefore(rx, end + 2);
        if (scratch[0] != req.station) return Scan::Reject;
        const bool ex = scratch[1] == uint8_t(req.function | kExceptionBit);
        if (!ex && scratch[1] != req.function) return Scan::Reject;
        // answerLength for ASCII was built with one header byte and one LRC byte, matching the
        // decoded length.
        if (len != (ex ? kAsciiFraming.exceptionLength : req.answerLength)) return Scan::Reject;
        out.data = scratch;
        out.length = len;
        out.received = len;
        return Scan::Accept;
    }
}

// ---- TCP: MBAP header (transaction id, protocol id 0, length, unit id) and the PDU.
void MbapHeader(uint8_t* adu, uint8_t station, uint16_t transactionId) {
    adu[0] = uint8_t(transactionId >> 8);
    adu[1] = uint8_t(transactionId);
    adu[2] = adu[3] = 0;
    adu[4] = adu[5] = 0;  // set by TcpFinish
    adu[6] = station;
}

// The length field counts the bytes after the uncounted header bytes, that is the unit id and the
// PDU.
size_t TcpFinish(const uint8_t* adu, size_t len, uint8_t* wire, size_t cap) {
    if (len > cap || len < kMbapBytes) return 0;
    std::memmove(wire, adu, len);
    wire[4] = uint8_t((len - kMbapUncountedBytes) >> 8);
    wire[5] = uint8_t(len - kMbapUncountedBytes);
    return len;
}

// This scan compares neither the transaction id nor the unit; it only realigns on the header and
// waits for the length the header gives.
Scan TcpScan(RxState& rx, const Request&, uint8_t*, size_t, Answer& out) {
    // A header whose protocol id is not 0 is out of step: its bytes 4 to 6 become bytes 0 to 2.
    while (rx.len >= 4 && (rx.buf[2] != 0 || rx.buf[3] != 0)) {
        std::memmove(rx.buf, rx.buf + 4, rx.len - 4);
        rx.len -= 4;
    }
    if (rx.len < kMbapBytes) return Scan::Wait;
    const size_t field = size_t(rx.buf[4] << 8 | rx.buf[5]);
    // The shortest answer is an exception (unit, function, code); no answer is longer than 254.
    if (field < 3 || field > kMaxLengthField) return Scan::Reject;
    if (rx.len < field + kMbapUncountedBytes) return Scan::Wait;
    out.data = rx.buf;
    out.length = field + kMbapUncountedBytes;
    out.received = out.length;
    return Scan::Accept;
}

// ---- The serial driver tables over a framing.
PlanRules SerialRules(const PortSettings& s, int64_t bitGapFactor, int64_t bitWriteSpan) {
    PlanRules r;
    r.maxNodes = 128;
    r.gap = s.gap;
    r.single = s.block <= 1;
    const int64_t block = std::max<int32_t>(s.block, 1);
    r.bitReadSpan = std::min<int64_t>(block * 16, kMaxReadBits);
    r.bitGapFactor = bitGapFactor;
    r.regReadSpan = std::min<int64_t>(block, kMaxReadRegisters);
    r.bitWriteArea = 5;
    r.bitWriteSpan = std::min<int64_t>(bitWriteSpan, kMaxWriteCoils);
    r.regWriteArea = 4;
    r.regWriteSpan = std::min<int64_t>(block, kMaxWriteRegisters);
    return r;
}

// RTU lets a bit write span 16 times the block, while ASCII limits it to the block and uses a bit
// gap factor of 1.
PlanRules RtuRules(const PortSettings& s) { return SerialRules(s, 16, std::max<int32_t>(s.block, 1) * int64_t(16)); }
PlanRules AsciiRules(const PortSettings& s) { return SerialRules(s, 1, std::max<int32_t>(s.block, 1)); }

// The serial framings always send transaction id 0.
size_t Build(const void* ctx, const Batch& b, uint8_t station, const PortSettings& s, Request& req, uint8_t* out,
             size_t cap) {
    return BuildAdu(*static_cast<const Framing*>(ctx), b, station, 0, s.order, req, out, cap);
}

Scan ScanFn(const void* ctx, RxState& rx, const Request& req, uint8_t* scratch, size_t cap, Answer& out) {
    return static_cast<const Framing*>(ctx)->scan(rx, req, scratch, cap, out);
}

bool Check(const void* ctx, NdPortObject& port, const Batch& b, const Request& req, const Answer& a) {
    const Framing& f = *static_cast<const Framing*>(ctx);
    const uint8_t* pdu = a.data + f.headerLength;
    // What was buffered counts: an RTU answer followed by more bytes has the wrong length.
    switch (CheckPdu(req, b.write, pdu, a.received - f.headerLength - f.checksumLength)) {
        case Verdict::Ok:
            return true;
        case Verdict::Exception: {
            // The exception code is the PDU byte after the function code.
            UString t = FromUtf8("Negative Acknowledge,code:" + std::to_string(pdu[1]) + ".");
            Message(port, t.c_str(), f.rxTag, ND_MSG_ERROR);
            return false;
        }
        case Verdict::WrongEcho:
            Message(port, u"wrong answer echo.", f.rxTag, ND_MSG_DEBUG);
            return false;
        default:
            Message(port, u"wrong receive data length.", f.rxTag, ND_MSG_DEBUG);
            return false;
    }
}

void Unpack(const void* ctx, Batch& b, const Request&, const Answer& a, const PortSettings& s) {
    const Framing& f = *static_cast<const Framing*>(ctx);
    // Skipping two bytes passes over the function code and the byte count.
    UnpackData(b, a.data + f.headerLength + 2, s.order);
}

}  // namespace

const PlanProtocol kPlan{IsBitArea, Servable};

size_t BuildAdu(const Framing& f, const Batch& b, uint8_t station, uint16_t transactionId, ByteOrder order,
                Request& req, uint8_t* out, size_t cap) {
    // The ADU is built in a local buffer first; finishing copies it (RTU, TCP) or re-encodes it as
    // text (ASCII) into out.
    uint8_t adu[kTxBufferSize];
    f.header(adu, station, transactionId);
    size_t pdu = BuildPdu(b, order, req, adu + f.headerLength, sizeof adu - f.headerLength);
    if (pdu == 0) return 0;
    req.station = station;
    req.transactionId = transactionId;
    // A write answer echoes 5 PDU bytes, and a read answer carries the function, the byte count
    // and the data. An RTU read of 3 registers expects 1 + 8 + 2 = 11 bytes.
    const size_t answerPdu = b.write ? 5 : 2 + req.dataBytes;
    req.answerLength = f.headerLength + answerPdu + f.checksumLength;
    return f.finish(adu, f.headerLength + pdu, out, cap);
}

// Bit spans are 16 times the block but never above 160, and a batch may hold Batch::kMaxNodes
// items instead of 128.
PlanRules TcpRules(const PortSettings& s) {
    const int64_t bitSpan = std::min<int64_t>(std::max<int32_t>(s.block, 1) * int64_t(16), 160);
    PlanRules r = SerialRules(s, 16, bitSpan);
    r.maxNodes = Batch::kMaxNodes;
    r.bitReadSpan = bitSpan;
    return r;
}

namespace {

// Four port parameters including a byte order. With no transact, RunTransaction drives these
// protocols.
SerialProtocol MakeProtocol(const Framing& f, PlanRules (*rules)(const PortSettings&)) {
    return SerialProtocol{f.txTag,
                          f.rxTag,
                          f.sendFailLevel,
                          f.timeoutLevel,
                          4,
                          true,
                          StationValid,
                          rules,
                          kPlan,
                          &f,
                          Build,
                          ScanFn,
                          Check,
                          Unpack,
                          nullptr};
}

}  // namespace

// RTU: a 1-byte station header and a 2-byte CRC; an exception answer is 5 bytes (station,
// function, code, CRC).
const Framing kRtuFraming{u"RtuBus Tx",  u"RtuBus Rx", ND_MSG_ERROR, ND_MSG_DEBUG, 1, 2, 5,
                          StationHeader, RtuFinish,    RtuScan};
// ASCII: a timeout level of 0, so timeouts go unreported; an exception decodes to 4 bytes.
const Framing kAsciiFraming{u"AsciiBus Tx", u"AsciiBus Rx", ND_MSG_DEBUG, 0, 1, 1, 4,
                            StationHeader,  AsciiFinish,    AsciiScan};
// TCP has no checksum, and a send failure is reported with level 0.
const Framing kTcpFraming{u"TcpBus Tx", u"TcpBus Rx", 0, 0, kMbapBytes, 0, kMbapBytes + 2,
                          MbapHeader,   TcpFinish,    TcpScan};

// Built once, on the first call.
const SerialProtocol& RtuProtocol() {
    static const SerialProtocol p = MakeProtocol(kRtuFraming, RtuRules);
    return p;
}

const SerialProtocol& AsciiProtocol() {
    static const SerialProtocol p = MakeProtocol(kAsciiFraming, AsciiRules);
    return p;
}

}  // namespace nd::drv::modbus
