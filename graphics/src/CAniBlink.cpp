/*
 * The blink link keeps a single interval in milliseconds. The binary record stores it as a signed
 * 16-bit field, and the tree store keeps it under "Interval" with a default of 1000.
 */
#include "nd/CAniBlink.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniBlink, CNdLink, LS_Blink, -1, u"闪烁", CopyAniFrom)

void CAniBlink::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    // The field is signed: a longer interval would read back negative.
    if (ar.IsStoring()) {
        // An interval such as 40000 stops the save with a PictureLimitError.
        if (Interval > 32767) throw nd::PictureLimitError("blink interval " + std::to_string(Interval) + " ms beyond 32767");
        ar << int16_t(Interval);
    } else {
        int16_t v;
        ar >> v;
        // The value goes back through uint16_t, so a negative stored field becomes a large
        // interval.
        Interval = uint16_t(v);
    }
}

void CAniBlink::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    nd::StoreNarrow(ar, u"Interval", Interval, uint16_t(1000));
}

void CAniBlink::CopyAniFrom(const CAniBlink& o) {
    CNdLink::CopyFrom(&o);
    Interval = o.Interval;
}
