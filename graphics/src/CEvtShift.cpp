/*
 * Slider-position input link that adds an IsContinue flag to the common event.
 */
#include "nd/CEvtShift.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CEvtShift, CNdEvent, LS_Input, 5, u"滑动位置输入", CopyTypedFrom)

void CEvtShift::Serialize(CArchive& ar) {
    CNdEvent::Serialize(ar);
    if (ar.IsStoring()) ar << IsContinue;
    else ar >> IsContinue;
}

void CEvtShift::LoadStore(nd::CNdObjAr& ar) {
    CNdEvent::LoadStore(ar);
    // A record without the flag loads it as 1.
    nd::StoreInt(ar, u"IsContinue", IsContinue, 1);
}

void CEvtShift::CopyTypedFrom(const CEvtShift& o) {
    CopyEventFrom(o);
    IsContinue = o.IsContinue;
}
