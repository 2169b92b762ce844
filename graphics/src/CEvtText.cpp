#include "nd/CEvtText.h"

#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CEvtText, CNdEvent, LS_Input, 1, u"字符串输入", CopyTypedFrom)

void CEvtText::LoadStore(nd::CNdObjAr& ar) {
    CNdEvent::LoadStore(ar);
    nd::StoreNarrow(ar, u"isPass", isPass, uint8_t(0));
}

void CEvtText::CopyTypedFrom(const CEvtText& o) {
    CopyEventFrom(o);
    isPass = o.isPass;
}
