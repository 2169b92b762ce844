// The Modbus application layer shared by RtuBus, AsciiBus and TcpBus: areas, function codes,
// request PDUs, answer checks and value placement. Each transport is one const Framing
// table (header and checksum lengths, finishing a frame, scanning for an answer); the core
// offsets frames by the table's header length and never asks which transport it runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nd/drv/frame.h"

namespace nd::drv::modbus {

// Limits of the Modbus Application Protocol Specification V1.1b3.
inline constexpr int64_t kMaxReadBits = 2000;       // FC 1, 2: section 6.1, 6.2
inline constexpr int64_t kMaxReadRegisters = 125;   // FC 3, 4: section 6.3, 6.4
inline constexpr int64_t kMaxWriteBits = 1968;      // FC 15: section 6.11
inline constexpr int64_t kMaxWriteRegisters = 123;  // FC 16: section 6.12
// Modbus over Serial Line V1.02, section 2.2: 0 is broadcast, 248..255 reserved.
inline constexpr int32_t kMinStation = 1;
inline constexpr int32_t kMaxStation = 247;
inline constexpr uint8_t kExceptionBit = 0x80;

// Area (VarDesc area) to function codes; 0 where the area has none.
uint8_t ReadFunction(uint16_t area);
uint8_t WriteFunction(uint16_t area);
bool IsBitArea(uint16_t area);
bool StationValid(int32_t station);
// Whether one node can be carried: the area has the function, the data type fits it, the
// address lies in 1..65536 and a value to write can be encoded.
bool Servable(const NdItemNode* node, bool write);

// The PDU (function code and data) of a batch into out; 0 when it cannot be built.
// Fills req.function, address, quantity and dataBytes; the framing adds the rest.
size_t BuildPdu(const Batch& b, ByteOrder order, Request& req, uint8_t* out, size_t cap);
// Unpacks read data (the bytes after the byte count) into the batch nodes.
void UnpackData(Batch& b, const uint8_t* data, ByteOrder order);

struct Framing {
    const char16_t* txTag;
    const char16_t* rxTag;
    int32_t sendFailLevel;
    int32_t timeoutLevel;
    size_t headerLength;     // bytes before the function code
    size_t checksumLength;   // bytes after the PDU in the binary form
    size_t exceptionLength;  // a complete exception answer in the binary form
    // Writes the header for station into adu (TCP also carries a transaction id).
    void (*header)(uint8_t* adu, uint8_t station, uint16_t transactionId);
    // Turns the binary request (header and PDU) into the bytes on the wire (adding the
    // checksum, or the length field of a TCP header).
    size_t (*finish)(const uint8_t* adu, size_t len, uint8_t* wire, size_t cap);
    Scan (*scan)(RxState& rx, const Request& req, uint8_t* scratch, size_t cap, Answer& out);
};

extern const Framing kRtuFraming;
extern const Framing kAsciiFraming;

uint16_t Crc16(const uint8_t* data, size_t n);  // CRC-16/MODBUS
uint8_t Lrc(const uint8_t* data, size_t n);     // two's complement of the 8-bit sum

// The serial driver tables.
const SerialProtocol& RtuProtocol();
const SerialProtocol& AsciiProtocol();

}  // namespace nd::drv::modbus
