// Modbus function codes, exception codes and protocol limits, shared by the master side
// (the drivers) and the server side (the simulated PLC). The documents cited:
//   [AP]  MODBUS Application Protocol Specification V1.1b3
//   [TCP] MODBUS Messaging on TCP/IP Implementation Guide V1.0b
//   [SL]  MODBUS over Serial Line Specification and Implementation Guide V1.02
#pragma once

#include <cstddef>
#include <cstdint>

namespace nd::mbdef {

// [AP] 5.1 and chapter 6: the public function codes this system speaks.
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

// [AP] 7: an exception answer carries the function code with this bit set, then its code.
inline constexpr uint8_t kExceptionBit = 0x80;

// [AP] 7: exception codes.
enum Exception : uint8_t {
    kIllegalFunction = 1,
    kIllegalDataAddress = 2,
    kIllegalDataValue = 3,
    kServerDeviceFailure = 4,
};

// [AP] 4.1: a PDU (function code and data) is at most 253 bytes.
inline constexpr size_t kMaxPduBytes = 253;
// [AP] 6.1, 6.2: read coils / discrete inputs, quantity 1 to 2000.
inline constexpr uint16_t kMaxReadBits = 2000;
// [AP] 6.3, 6.4: read holding / input registers, quantity 1 to 125.
inline constexpr uint16_t kMaxReadRegisters = 125;
// [AP] 6.11: write multiple coils, quantity 1 to 1968.
inline constexpr uint16_t kMaxWriteCoils = 1968;
// [AP] 6.12: write multiple registers, quantity 1 to 123.
inline constexpr uint16_t kMaxWriteRegisters = 123;
// [AP] 6.5: the value of a coil written on.
inline constexpr uint16_t kCoilOn = 0xFF00;

// [TCP] 3.1.3: the MBAP header is transaction (2), protocol (2), length (2), unit (1); the
// length counts the unit and the PDU, so it follows 6 bytes that it does not count.
inline constexpr size_t kMbapBytes = 7;
inline constexpr size_t kMbapUncountedBytes = 6;
inline constexpr uint16_t kMaxLengthField = 1 + kMaxPduBytes;       // 254
inline constexpr size_t kMaxTcpAduBytes = kMbapBytes + kMaxPduBytes;  // [TCP] 3.1.3: 260

// [SL] 2.2: station 0 is broadcast, 248 to 255 are reserved.
inline constexpr int32_t kMinStation = 1;
inline constexpr int32_t kMaxStation = 247;

}  // namespace nd::mbdef
