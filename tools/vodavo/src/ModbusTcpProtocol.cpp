/*
 * Parses and answers Modbus TCP frames against the simulated PLC's registers. FrameLength tells a
 * caller where a frame ends in its receive buffer; HandleFrame checks the header, the function,
 * the PDU's shape and the register range, then builds the answer in the caller's buffer with the
 * request's transaction, protocol and unit. Register reads and writes go through TNdVodAVO and
 * bump its counters; coils read as zeros and coil writes are only acknowledged. DescribeRequest
 * pulls header fields out for a fault hook without checking them.
 */
#include "nd/vodavo/ModbusTcpProtocol.h"

#include <algorithm>
#include <cstring>

#include "nd/vodavo/VodAVO.h"

namespace nd::vodavo::mbtcp {
namespace {

// Every MBAP and PDU field is big-endian.
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
void PutBe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v & 0xFF);
}

// Copies the request's transaction, protocol and unit and sets the length for a PDU of
// pduBytes; returns the answer's total length.
size_t Header(const uint8_t* adu, size_t pduBytes, uint8_t* answer) {
    std::memcpy(answer, adu, 4);
    // The length field counts the unit byte plus the PDU: an exception PDU of 2 bytes gives length
    // 3.
    PutBe16(answer + 4, static_cast<uint16_t>(pduBytes + 1));
    answer[6] = adu[6];
    return kMbapBytes + pduBytes;
}

struct Limits {
    uint8_t function;
    uint16_t maxQuantity;
};
// The functions served, each with the largest quantity it accepts; a function missing here is
// answered with Illegal Function.
constexpr Limits kServed[] = {
    {kReadCoils, kMaxReadBits},
    {kReadDiscreteInputs, kMaxReadBits},
    {kReadHoldingRegisters, kMaxReadRegisters},
    {kReadInputRegisters, kMaxReadRegisters},
    {kWriteSingleRegister, 1},
    {kWriteMultipleCoils, kMaxWriteCoils},
    {kWriteMultipleRegisters, kMaxWriteRegisters},
};

const Limits* FindServed(uint8_t function) {
    for (const Limits& l : kServed)
        if (l.function == function) return &l;
    return nullptr;
}

// The PDU is well-formed for its function: its length, quantity and byte count agree.
bool PduFits(uint8_t function, const uint8_t* pdu, size_t pduBytes, uint16_t maxQuantity) {
    // Every served PDU has a function byte, a 2-byte address and a 2-byte quantity (the value, for
    // Write Single Register, which is not range-checked).
    if (pduBytes < 5) return false;
    const uint16_t quantity = Be16(pdu + 3);
    switch (function) {
        case kWriteSingleRegister:
            return pduBytes == 5;
        case kWriteMultipleCoils:
        case kWriteMultipleRegisters: {
            if (pduBytes < 6 || quantity < 1 || quantity > maxQuantity) return false;
            // For 10 coils: (10 + 7) / 8 = 2 bytes, so pdu[5] must be 2 and the PDU 8 bytes; for 3
            // registers: 6 bytes and a PDU of 12.
            const size_t bytes = function == kWriteMultipleCoils ? (quantity + 7u) / 8u : quantity * 2u;
            return pdu[5] == bytes && pduBytes == 6 + bytes;
        }
        default:
            return pduBytes == 5 && quantity >= 1 && quantity <= maxQuantity;
    }
}

}  // namespace

long FrameLength(const uint8_t* buf, size_t len) {
    // 0 asks for more bytes, -1 marks a length field outside the accepted range, otherwise the
    // whole frame's size; bytes beyond it belong to the next frame.
    if (len < kMbapUncountedBytes) return 0;
    const uint16_t length = Be16(buf + 4);
    if (length < kMinLengthField || length > kMaxLengthField) return -1;
    const size_t total = kMbapUncountedBytes + length;
    return len >= total ? static_cast<long>(total) : 0;
}

RequestInfo DescribeRequest(const uint8_t* adu, size_t len) {
    RequestInfo info;
    // Fields stay at their defaults when the input is too short for them; for Write Single
    // Register bytes 10-11 are the value, so the quantity is set to 1.
    if (len < kMbapBytes) return info;
    info.transaction = Be16(adu);
    info.protocol = Be16(adu + 2);
    info.unit = adu[6];
    if (len > kMbapBytes) info.function = adu[7];
    if (len >= kMbapBytes + 5) {
        info.address = Be16(adu + 8);
        info.quantity = info.function == kWriteSingleRegister ? 1 : Be16(adu + 10);
    }
    return info;
}

size_t ExceptionAnswer(const uint8_t* adu, uint8_t code, uint8_t* answer) {
    const size_t n = Header(adu, 2, answer);
    answer[7] = static_cast<uint8_t>(adu[7] | kExceptionBit);
    answer[8] = code;
    return n;
}

size_t HandleFrame(TNdVodAVO& plc, const uint8_t* adu, size_t len, uint8_t* answer) {
    // A return of 0 means no answer can be built; the server then ends the connection.
    if (len < kMbapBytes + 1 || len > kMaxTcpAduBytes) return 0;
    const uint8_t function = adu[7];
    // No exception answer can carry these: 0 is no function and >= 128 is an exception code.
    if (function == 0 || function >= kExceptionBit) return 0;
    if (Be16(adu + 2) != 0) return ExceptionAnswer(adu, kServerDeviceFailure, answer);
    const Limits* served = FindServed(function);
    if (!served) return ExceptionAnswer(adu, kIllegalFunction, answer);

    const uint8_t* pdu = adu + kMbapBytes;
    const size_t pduBytes = len - kMbapBytes;
    if (!PduFits(function, pdu, pduBytes, served->maxQuantity)) return ExceptionAnswer(adu, kIllegalDataValue, answer);

    const uint16_t address = Be16(pdu + 1);
    const uint32_t quantity = function == kWriteSingleRegister ? 1u : Be16(pdu + 3);
    // PDU addresses are zero-based and register numbers start at 1: address 9 with quantity 3
    // covers registers 10..12, and first + quantity = 13 must not pass kRegisterLimit; address
    // 65535 wraps to 0 and is refused.
    const uint32_t first = (address + 1u) & 0xFFFFu;
    if (first < 1 || first + quantity > kRegisterLimit) return ExceptionAnswer(adu, kIllegalDataAddress, answer);

    uint8_t* out = answer + kMbapBytes;
    out[0] = function;
    switch (function) {
        case kReadCoils:
        case kReadDiscreteInputs: {
            // Coils and discrete inputs are not simulated: they all read 0.
            const size_t bytes = (quantity + 7u) / 8u;
            out[1] = static_cast<uint8_t>(bytes);
            std::memset(out + 2, 0, bytes);
            return Header(adu, 2 + bytes, answer);
        }
        case kReadHoldingRegisters:
        case kReadInputRegisters: {
            plc.IncReadCount();
            const bool input = function == kReadInputRegisters;
            // An input register read starts no higher than kInputReadStartLimit, whatever address
            // the request names.
            const uint32_t start = input ? std::min(first, kInputReadStartLimit) : first;
            out[1] = static_cast<uint8_t>(quantity * 2);
            for (uint32_t i = 0; i < quantity; ++i)
                PutBe16(out + 2 + 2 * i, input ? plc.InputRegister(start + i) : plc.HoldingRegister(start + i));
            return Header(adu, 2 + quantity * 2, answer);
        }
        case kWriteSingleRegister:
        case kWriteMultipleRegisters: {
            // The answer is the same whether or not the write is applied; it is applied
            // before the answer leaves, so a client's next read sees it.
            if (plc.GetEnabled()) {
                plc.IncWriteCount();
                // The single write's value follows the address; the multiple write's values follow
                // the byte count.
                const uint8_t* values = function == kWriteSingleRegister ? pdu + 3 : pdu + 6;
                for (uint32_t i = 0; i < quantity; ++i) plc.SetHoldingRegister(first + i, Be16(values + 2 * i));
                // The range's end is exclusive: register 10 with quantity 3 posts 10..13.
                plc.PostRefresh(static_cast<int32_t>(first), static_cast<int32_t>(first + quantity));
            }
            // The echo repeats the 4 bytes after the function: address and quantity, or address
            // and value for Write Single Register.
            std::memcpy(out + 1, pdu + 1, 4);
            return Header(adu, 5, answer);
        }
        case kWriteMultipleCoils:
            // Acknowledged and dropped.
            std::memcpy(out + 1, pdu + 1, 4);
            return Header(adu, 5, answer);
        default:
            return ExceptionAnswer(adu, kIllegalFunction, answer);
    }
}

}  // namespace nd::vodavo::mbtcp
