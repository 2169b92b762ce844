// Any bytes given to the binary archive reader: refused or read, never out of bounds.
#include <cstdint>
#include <vector>

#include "nd/CNdObjArBin.h"
#include "walk_archive.h"

extern "C" int nd_fuzz_objar_bin(const uint8_t* data, size_t size) {
    nd::CNdObjArBin ar;
    if (ar.OpenBuffer(std::vector<uint8_t>(data, data + size))) WalkArchive(ar);
    return 0;
}
