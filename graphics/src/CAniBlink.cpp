#include "nd/CAniBlink.h"

#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniBlink, CNdLink, LS_Blink, -1, u"闪烁", CopyAniFrom)

void CAniBlink::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    nd::StoreNarrow(ar, u"Interval", Interval, uint16_t(1000));
}

void CAniBlink::CopyAniFrom(const CAniBlink& o) {
    CNdLink::CopyFrom(&o);
    Interval = o.Interval;
}
