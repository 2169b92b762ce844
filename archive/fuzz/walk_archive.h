// What both archive fuzzers do with an archive that opened: walk a few names the fuzzer can
// discover, reading every kind, entering and leaving nodes.
#pragma once

#include "nd/CNdObjAr.h"

inline void WalkArchive(nd::CNdObjAr& ar) {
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
}
