/*
 * The hide link keeps one byte, ShowTrue, in both stored forms, with a tree-store default of 1.
 */
#include "nd/CAniHide.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniHide, CNdLink, LS_Hide, -1, u"隐藏", CopyAniFrom)

void CAniHide::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    if (ar.IsStoring()) ar << ShowTrue;
    else ar >> ShowTrue;
}

void CAniHide::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    nd::StoreNarrow(ar, u"ShowTrue", ShowTrue, uint8_t(1));
}

void CAniHide::CopyAniFrom(const CAniHide& o) {
    CNdLink::CopyFrom(&o);
    ShowTrue = o.ShowTrue;
}
