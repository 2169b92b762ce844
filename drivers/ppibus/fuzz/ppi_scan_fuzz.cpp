// The PPI receive classification over any bytes while waiting for the acknowledge or the
// data, and the completion of a read or write request on each data frame it accepts.
#include <cstring>
#include <algorithm>
#include <deque>

#include "nd/drv/ppi.h"

extern "C" int nd_fuzz_ppi_scan(const uint8_t* data, size_t size) {
    using namespace nd::drv::ppi;
    if (size < 3) return 0;
    static Port port;
    static Device dev;
    dev.port = &port;
    dev.station = 2;
    dev.rxLen = 0;
    const bool write = data[0] & 1;
    // Nodes of three items of several types, in V and in the bit areas.
    static const struct {
        uint16_t area;
        uint32_t addr;
        uint16_t type;
    } kNodes[] = {{1, 100, ND_INT8}, {1, 102, ND_INT32}, {2, 8 * 300 + 5, ND_BIT}, {9, 7, ND_UINT16}, {1, 120, ND_BCD32}};
    std::deque<NdVarDesc> descs;
    std::deque<NdItemNode> nodes;
    dev.itemCount = 0;
    dev.collect = Collect::None;
    dev.state = kIdle;
    for (auto& it : dev.items) it.nodes.clear();
    for (size_t i = 0; i < std::size(kNodes); ++i) {
        if (!(data[1] >> i & 1)) continue;
        NdVarDesc& d = descs.emplace_back();
        d.area = kNodes[i].area;
        d.address = kNodes[i].addr;
        d.dataType = write && kNodes[i].type == ND_BCD32 ? uint16_t(ND_UINT32) : kNodes[i].type;
        NdItemNode& n = nodes.emplace_back();
        n.desc = &d;
        AddNode(dev, &n, write);
    }
    const bool ack = data[0] & 2;
    const size_t step = data[2] % 16 + 1;
    for (size_t at = 3; at < size; at += step) {
        const size_t n = std::min<size_t>({step, size - at, sizeof dev.rx - dev.rxLen});
        if (n == 0) break;
        std::memcpy(dev.rx + dev.rxLen, data + at, n);
        dev.rxLen += n;
        const Rx r = Classify(dev, ack);
        if (dev.rxLen > sizeof dev.rx) __builtin_trap();
        if (r == Rx::Data) {
            if (ack || dev.rxLen != size_t(dev.rx[1]) + 6) __builtin_trap();
            Complete(dev);
            for (const NdItemNode& x : nodes)
                if (x.status != ND_READOK && x.status != ND_READFAIL && x.status != ND_WRITEOK &&
                    x.status != ND_WRITEFAIL)
                    __builtin_trap();
            break;
        }
        if (r != Rx::Incomplete && r != Rx::Nothing && r != Rx::Bad) break;
    }
    return 0;
}
