// Any bytes given to the XML archive reader: refused or read, never a crash.
#include <cstdint>

#include "nd/CNdObjArXML.h"
#include "walk_archive.h"

extern "C" int nd_fuzz_objar_xml(const uint8_t* data, size_t size) {
    nd::CNdObjArXML ar;
    if (ar.OpenBuffer(data, size)) WalkArchive(ar);
    return 0;
}
