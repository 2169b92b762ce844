// Modbus TCP request handling of the simulated PLC, free of sockets: one complete
// request frame in, its answer out. The server and the fuzz target share it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nd::vodavo {

class TNdVodAVO;

namespace mbtcp {

// Modbus Messaging on TCP/IP Implementation Guide v1.0b, 3.1.3: the MBAP header is
// transaction (2), protocol (2), length (2), unit (1); length counts the unit and the PDU.
constexpr size_t kHeaderBytes = 6;  // the bytes before the counted part
constexpr size_t kMbapBytes = 7;
// Modbus Application Protocol v1.1b3, 4.1: a PDU is at most 253 bytes.
constexpr size_t kMaxPduBytes = 253;
constexpr size_t kMaxAduBytes = kMbapBytes + kMaxPduBytes;  // 260
constexpr uint16_t kMinLengthField = 2;                     // unit and function code
constexpr uint16_t kMaxLengthField = 1 + kMaxPduBytes;      // 254
// Modbus Application Protocol v1.1b3, 6.1, 6.2: read coils / discrete inputs, 1..2000.
constexpr uint16_t kMaxReadBits = 2000;
// 6.3, 6.4: read holding / input registers, 1..125.
constexpr uint16_t kMaxReadRegisters = 125;
// 6.11: write multiple coils, 1..1968.
constexpr uint16_t kMaxWriteCoils = 1968;
// 6.12: write multiple registers, 1..123.
constexpr uint16_t kMaxWriteRegisters = 123;
// The register numbers the handlers see run 1..65534: the protocol address plus 1, and
// first number plus quantity at most this.
constexpr uint32_t kRegisterLimit = 65535;

enum Function : uint8_t {
    kReadCoils = 1,
    kReadDiscreteInputs = 2,
    kReadHoldingRegisters = 3,
    kReadInputRegisters = 4,
    kWriteSingleCoil = 5,
    kWriteSingleRegister = 6,
    kWriteMultipleCoils = 15,
    kWriteMultipleRegisters = 16,
};

enum Exception : uint8_t {
    kIllegalFunction = 1,
    kIllegalDataAddress = 2,
    kIllegalDataValue = 3,
    kServerDeviceFailure = 4,
};

// Input registers above this number read as from it (the read start is moved down).
constexpr uint32_t kInputReadStartLimit = 100;

// The length of the frame at the head of buf: > 0 a whole frame is there, 0 more bytes
// are needed, < 0 the header cannot start a frame (the connection is closed).
long FrameLength(const uint8_t* buf, size_t len);

// What a request asked for, as far as its bytes tell.
struct RequestInfo {
    uint16_t transaction = 0;
    uint16_t protocol = 0;
    uint8_t unit = 0;
    uint8_t function = 0;
    uint16_t address = 0;   // protocol address (0-based) where the PDU has one
    uint16_t quantity = 0;  // 1 for function 6
};

RequestInfo DescribeRequest(const uint8_t* adu, size_t len);

// Answers one whole frame (as FrameLength measured it) into answer, which holds
// kMaxAduBytes. Returns the answer's length, or 0 when the connection is to be closed.
size_t HandleFrame(TNdVodAVO& plc, const uint8_t* adu, size_t len, uint8_t* answer);

// An exception answer to the request in adu; returns its length (9).
size_t ExceptionAnswer(const uint8_t* adu, uint8_t code, uint8_t* answer);

}  // namespace mbtcp
}  // namespace nd::vodavo
