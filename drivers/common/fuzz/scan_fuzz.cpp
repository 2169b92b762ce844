// The answer scanners of the Modbus framings (RTU, ASCII, TCP) and the answer checks on what
// they accept.
#include <cstring>

#include "nd/drv/modbus_serial.h"

extern "C" int nd_fuzz_modbus_scan(const uint8_t* data, size_t size) {
    using namespace nd::drv;
    if (size < 3) return 0;
    static const modbus::Framing* const kFramings[] = {&modbus::kRtuFraming, &modbus::kAsciiFraming,
                                                       &modbus::kTcpFraming, &modbus::kTcpFraming};
    const modbus::Framing& f = *kFramings[data[0] & 3];
    const bool tcp = &f == &modbus::kTcpFraming;
    static const uint8_t kFunctions[] = {1, 2, 3, 4, 5, 6, 15, 16};
    Request req;
    req.station = 1;
    req.function = kFunctions[(data[0] >> 2) & 7];
    const size_t qty = 1 + data[1] % 125;
    req.dataBytes = req.function <= 2 ? (qty + 7) / 8 : req.function <= 4 ? 2 * qty : 0;
    req.answerLength = f.headerLength + (req.function <= 4 ? 2 + req.dataBytes : 5) + f.checksumLength;
    static RxState rx;
    static uint8_t scratch[kRxBufferSize];
    rx.len = 0;
    // Feed the rest in chunks of data[2] % 16 + 1 bytes, as reads of a line would.
    const size_t step = data[2] % 16 + 1;
    for (size_t at = 3; at < size; at += step) {
        size_t n = std::min(step, size - at);
        if (rx.len + n > kRxBufferSize) break;
        std::memcpy(rx.buf + rx.len, data + at, n);
        rx.len += n;
        Answer a;
        Scan s = f.scan(rx, req, scratch, sizeof scratch, a);
        if (s == Scan::Reject) break;
        if (s == Scan::Accept && tcp) {
            // A whole MBAP frame of a possible length, checked without reading past it.
            if (a.length < modbus::kMbapBytes + 2 || a.length > modbus::kMaxLengthField + modbus::kMbapUncountedBytes || a.length > rx.len)
                __builtin_trap();
            modbus::Verdict v = modbus::CheckTcpAnswer(req, req.function >= 5, a.data, a.length);
            if (v == modbus::Verdict::Ok && a.data[6] != req.station) __builtin_trap();
            break;
        }
        if (s == Scan::Accept) {
            if (a.length < f.headerLength + 2 || a.received < a.length || a.data[f.headerLength] == 0) __builtin_trap();
            break;
        }
        if (rx.len > kRxBufferSize) __builtin_trap();
    }
    return 0;
}
