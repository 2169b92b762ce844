// Any bytes given to the binary archive reader: refused or read, never out of bounds.
#include <cstdint>
#include <vector>

#include "nd/CNdObjArBin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nd::CNdObjArBin ar;
    if (!ar.OpenBuffer(std::vector<uint8_t>(data, data + size))) return 0;
    // Walk a few names the fuzzer can discover, reading every kind.
    static const char16_t* const names[] = {u"Pen", u"A", u"B", u""};
    for (int depth = 0; depth < 4; ++depth) {
        for (const char16_t* n : names) {
            ar.ReadInt(n, 0);
            ar.ReadFloat(n, 0);
            ar.ReadString(n, u"");
            ar.HasNode(n);
        }
        ar.EnterNode(names[depth % 3]);
    }
    for (int depth = 0; depth < 5; ++depth) ar.LeaveNode();
    return 0;
}
