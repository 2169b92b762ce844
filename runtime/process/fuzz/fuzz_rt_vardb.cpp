// vardb.dat as the runtime reads it: any bytes give records and kept texts that fit.
#include <cstdint>
#include <cstdlib>

#include "nd/process/VarFileLayout.h"

extern "C" int nd_fuzz_rt_vardb(const uint8_t* data, size_t size) {
    nd::rt::VarDbImage img;
    if (nd::rt::ParseVarDb(data, size, img) != 0) return 0;
    if (img.records.size() != img.count || size < 128 * (size_t(img.count) + 1)) std::abort();
    for (const auto& r : img.records)
        if (r.name.size() > 32 || r.text.size() > 127 || (r.kept && uint32_t(r.keptIndex) >= img.keptBlocks)) std::abort();
    return 0;
}
