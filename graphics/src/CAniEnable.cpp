/*
 * The enable link keeps one byte, EnableTrue, which is written the same way in the binary record
 * and kept in the tree store with a default of 1.
 */
#include "nd/CAniEnable.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniEnable, CNdLink, LS_Enable, -1, u"使能", CopyAniFrom)

void CAniEnable::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    if (ar.IsStoring()) ar << EnableTrue;
    else ar >> EnableTrue;
}

void CAniEnable::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    nd::StoreNarrow(ar, u"EnableTrue", EnableTrue, uint8_t(1));
}

void CAniEnable::CopyAniFrom(const CAniEnable& o) {
    CNdLink::CopyFrom(&o);
    EnableTrue = o.EnableTrue;
}
