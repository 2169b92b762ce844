// Any bytes given to the XML archive reader: refused or read, never a crash.
#include <cstdint>

#include "nd/CNdObjArXML.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nd::CNdObjArXML ar;
    if (!ar.OpenBuffer(data, size)) return 0;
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
