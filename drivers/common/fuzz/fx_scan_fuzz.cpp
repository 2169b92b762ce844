// The FX answer scanner over any bytes, fed in chunks as reads of a line would bring them.
#include <cstring>

#include "nd/drv/textlink.h"

extern "C" int nd_fuzz_fx_scan(const uint8_t* data, size_t size) {
    using namespace nd::drv;
    if (size < 3) return 0;
    Request req;
    req.station = data[0] & 15;
    const bool write = data[0] & 0x80;
    const size_t units = 1 + data[1] % 64;
    req.answerLength = write ? 5 : 8 + ((data[0] & 0x40) ? 8 : 4) * units;
    static RxState rx;
    rx.len = 0;
    const size_t step = data[2] % 16 + 1;
    for (size_t at = 3; at < size; at += step) {
        const size_t n = std::min(step, size - at);
        if (rx.len + n > kRxBufferSize) break;
        std::memcpy(rx.buf + rx.len, data + at, n);
        rx.len += n;
        Answer a;
        const Scan s = textlink::FxScan(rx, req, a);
        if (rx.len > kRxBufferSize) __builtin_trap();
        if (s == Scan::Accept) {
            // An accepted answer lies in the buffer and starts with its start byte.
            if (a.data != rx.buf || a.length > rx.len || a.length < 5) __builtin_trap();
            if (a.data[0] != 0x02 && a.data[0] != 0x06 && a.data[0] != 0x15) __builtin_trap();
            if (a.data[0] == 0x02 && a.length != req.answerLength) __builtin_trap();
            break;
        }
        if (s == Scan::Reject) break;
    }
    return 0;
}
