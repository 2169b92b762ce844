/*
 * Text input link that adds an isPass flag to the common event.
 */
#include "nd/CEvtText.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CEvtText, CNdEvent, LS_Input, 1, u"字符串输入", CopyTypedFrom)

void CEvtText::Serialize(CArchive& ar) {
    CNdEvent::Serialize(ar);
    if (ar.IsStoring()) ar << isPass;
    else ar >> isPass;
}

void CEvtText::LoadStore(nd::CNdObjAr& ar) {
    CNdEvent::LoadStore(ar);
    // A record without the flag loads it as 0.
    nd::StoreNarrow(ar, u"isPass", isPass, uint8_t(0));
}

void CEvtText::CopyTypedFrom(const CEvtText& o) {
    CopyEventFrom(o);
    isPass = o.isPass;
}
