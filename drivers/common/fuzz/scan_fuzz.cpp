// The answer scanners of the Modbus serial framings and the answer check on what they accept.
#include <cstring>

#include "nd/drv/modbus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nd::drv;
    if (size < 3) return 0;
    const modbus::Framing& f = data[0] & 1 ? modbus::kAsciiFraming : modbus::kRtuFraming;
    static const uint8_t kFunctions[] = {1, 2, 3, 4, 5, 6, 15, 16};
    Request req;
    req.station = 1;
    req.function = kFunctions[(data[0] >> 1) & 7];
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
        if (s == Scan::Accept) {
            if (a.length < f.headerLength + 2 || a.received < a.length || a.data[f.headerLength] == 0) __builtin_trap();
            break;
        }
        if (rx.len > kRxBufferSize) __builtin_trap();
    }
    return 0;
}
