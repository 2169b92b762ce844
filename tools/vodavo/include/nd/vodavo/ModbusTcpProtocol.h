// Modbus TCP request handling of the simulated PLC, free of sockets: one complete
// request frame in, its answer out. The server and the fuzz target share it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nd/modbus_def.h"

namespace nd::vodavo {

class TNdVodAVO;

namespace mbtcp {

// The codes and limits of the protocol; the names below are the server's own.
using namespace ::nd::mbdef;

constexpr uint16_t kMinLengthField = 2;  // a request's unit and function code
// The register numbers the handlers see run 1..65534: the protocol address plus 1, and
// first number plus quantity at most this.
constexpr uint32_t kRegisterLimit = 65535;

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
// kMaxTcpAduBytes. Returns the answer's length, or 0 when the connection is to be closed.
size_t HandleFrame(TNdVodAVO& plc, const uint8_t* adu, size_t len, uint8_t* answer);

// An exception answer to the request in adu; returns its length (9).
size_t ExceptionAnswer(const uint8_t* adu, uint8_t code, uint8_t* answer);

}  // namespace mbtcp
}  // namespace nd::vodavo
