// VarIO.dat as the runtime reads it: records and register names never reach past the file.
#include <cstdint>
#include <cstdlib>

#include "nd/process/VarFileLayout.h"

extern "C" int nd_fuzz_rt_vario(const uint8_t* data, size_t size) {
    std::vector<nd::rt::VarIORecord> recs;
    if (nd::rt::ParseVarIO(data, size, recs) != 0) return 0;
    if (64 * (recs.size() + 1) > size) std::abort();
    for (const auto& r : recs)
        if (r.regName.size() > 128 || r.varIndex < -1) std::abort();
    return 0;
}
