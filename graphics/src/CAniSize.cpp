/*
 * The size link keeps a direction, a value range and a percentage range. The binary record writes
 * Dir first and then the four numbers, and reading follows the same order.
 */
#include "nd/CAniSize.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniSize, CNdLink, LS_Size, -1, u"缩放", CopyAniFrom)

void CAniSize::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    if (ar.IsStoring()) ar << Dir << minVal << maxVal << minPer << maxPer;
    else ar >> Dir >> minVal >> maxVal >> minPer >> maxPer;
}

void CAniSize::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    // Missing keys take the values of a default-constructed link, not the values SetDefaults puts
    // into a new link.
    const CAniSize def;
    nd::StoreReal(ar, u"maxVal", maxVal, def.maxVal);
    nd::StoreReal(ar, u"minVal", minVal, def.minVal);
    nd::StoreNarrow(ar, u"maxPer", maxPer, def.maxPer);
    nd::StoreNarrow(ar, u"minPer", minPer, def.minPer);
    nd::StoreNarrow(ar, u"Dir", Dir, def.Dir);
}

void CAniSize::SetDefaults() {
    // A new link uses direction 3 and maps values 0 .. 100 onto 0 .. 100 percent.
    Dir = 3;
    minVal = 0;
    minPer = 0;
    maxPer = 100;
    maxVal = 100;
}

void CAniSize::CopyAniFrom(const CAniSize& o) {
    CNdLink::CopyFrom(&o);
    Dir = o.Dir;
    minVal = o.minVal;
    minPer = o.minPer;
    maxPer = o.maxPer;
    maxVal = o.maxVal;
}
