// The Host Link answer scanner over any bytes, fed in chunks as reads of a line would bring them.
#include <cstring>

#include "nd/drv/textlink.h"

extern "C" int nd_fuzz_host_scan(const uint8_t* data, size_t size) {
    using namespace nd::drv;
    if (size < 3) return 0;
    static const char kCodes[][3] = {"RD", "RR", "WD", "MS", "SC", "RH", "WH", "RC"};
    Request req;
    req.station = data[0] & 31;
    req.code[0] = kCodes[data[1] & 7][0];
    req.code[1] = kCodes[data[1] & 7][1];
    req.answerLength = 11 + 4 * (1 + (data[1] >> 3) % 30);
    static RxState rx;
    rx.len = 0;
    const size_t step = data[2] % 16 + 1;
    for (size_t at = 3; at < size; at += step) {
        const size_t n = std::min(step, size - at);
        if (rx.len + n > kRxBufferSize) break;
        std::memcpy(rx.buf + rx.len, data + at, n);
        rx.len += n;
        Answer a;
        const Scan s = textlink::HostScan(rx, req, a);
        if (rx.len > kRxBufferSize) __builtin_trap();
        if (s == Scan::Accept) {
            // A whole frame of this unit and command, with its FCS right.
            if (a.data != rx.buf || a.length > rx.len || a.length < 9) __builtin_trap();
            if (a.data[0] != '@' || a.data[a.length - 2] != '*' || a.data[a.length - 1] != '\r') __builtin_trap();
            if (a.data[3] != uint8_t(req.code[0]) || a.data[4] != uint8_t(req.code[1])) __builtin_trap();
            auto fcs = textlink::GetHex(a.data + a.length - 4, 2);
            if (!fcs || *fcs != textlink::HostFcs(a.data, a.length - 4)) __builtin_trap();
            break;
        }
        if (s == Scan::Reject) break;
    }
    return 0;
}
