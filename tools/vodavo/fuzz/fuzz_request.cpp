// Feeds bytes through the server's framing and request handling as one connection's
// stream: no input may crash it, and every answer must be a well-formed frame.
#include <cstdint>
#include <cstdlib>

#include "nd/vodavo/ModbusTcpProtocol.h"
#include "nd/vodavo/VodAVO.h"

using namespace nd::vodavo;

extern "C" int nd_fuzz_vodavo_request(const uint8_t* data, size_t size) {
    static TNdVodAVO* plc = [] {
        auto* p = new TNdVodAVO;
        p->SetClock([] { return LocalTime{}; });
        return p;
    }();
    // The first byte switches the enable flag so that both write paths are reached.
    if (size > 0) plc->SetEnabled(data[0] & 1);
    size_t used = size > 0 ? 1 : 0;
    uint8_t answer[mbtcp::kMaxTcpAduBytes];
    while (used < size) {
        const long frame = mbtcp::FrameLength(data + used, size - used);
        if (frame <= 0) break;
        const size_t len = mbtcp::HandleFrame(*plc, data + used, static_cast<size_t>(frame), answer);
        if (len != 0) {
            if (len < mbtcp::kMbapBytes + 2 || len > mbtcp::kMaxTcpAduBytes) std::abort();
            const size_t counted = static_cast<size_t>((answer[4] << 8) | answer[5]);
            if (counted + mbtcp::kMbapUncountedBytes != len) std::abort();
            if (answer[6] != data[used + 6]) std::abort();
        }
        used += static_cast<size_t>(frame);
    }
    plc->Tick();
    return 0;
}
