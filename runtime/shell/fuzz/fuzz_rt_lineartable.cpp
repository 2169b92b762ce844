// LinearTable.dat: any bytes give tables that convert without reading past their points.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "nd/runtime/NltMgr.h"

extern "C" int nd_fuzz_rt_lineartable(const uint8_t* data, size_t size) {
    nd::rt::CNltMgr m;
    m.LoadBytes(data, size);
    if (m.Count() > size / 12) std::abort();  // every table read whole takes at least 12 bytes
    for (int32_t t : {0, 1, 100, 101, -1})
        for (double v : {-1e300, -1.0, 0.0, 0.5, 1e300, double(NAN)}) {
            (void)m.RawToEng(t, v);
            (void)m.EngToRaw(t, v);
        }
    return 0;
}
