/*
 * Numeric input link that adds a minVal..maxVal range to the common event.
 */
#include "nd/CEvtNum.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CEvtNum, CNdEvent, LS_Input, 3, u"数字输入", CopyTypedFrom)

void CEvtNum::Serialize(CArchive& ar) {
    CNdEvent::Serialize(ar);
    if (ar.IsStoring()) ar << minVal << maxVal;
    else ar >> minVal >> maxVal;
}

void CEvtNum::LoadStore(nd::CNdObjAr& ar) {
    CNdEvent::LoadStore(ar);
    nd::StoreReal(ar, u"minVal", minVal, 0);
    // A missing key falls back to the same 0..100 range that SetDefaults gives.
    nd::StoreReal(ar, u"maxVal", maxVal, 100);
}

void CEvtNum::CopyTypedFrom(const CEvtNum& o) {
    CopyEventFrom(o);
    minVal = o.minVal;
    maxVal = o.maxVal;
}

void CEvtNum::SetDefaults() {
    CNdEvent::SetDefaults();
    minVal = 0;
    maxVal = 100;
}
