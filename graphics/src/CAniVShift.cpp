#include "nd/CAniVShift.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniVShift, CNdLink, LS_VShift, -1, u"竖向移动", CopyAniFrom)

void CAniVShift::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    if (ar.IsStoring()) ar << UpVal << DownVal << PosUp << PosDown << int16_t(0) << int16_t(0);
    else ar >> UpVal >> DownVal >> PosUp >> PosDown >> Reserved[0] >> Reserved[1];
}

void CAniVShift::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    const CAniVShift def;
    nd::StoreReal(ar, u"UpVal", UpVal, def.UpVal);
    nd::StoreReal(ar, u"DownVal", DownVal, def.DownVal);
    nd::StoreNarrow(ar, u"PosUp", PosUp, def.PosUp);
    nd::StoreNarrow(ar, u"PosDown", PosDown, def.PosDown);
}

void CAniVShift::CopyAniFrom(const CAniVShift& o) {
    CNdLink::CopyFrom(&o);
    UpVal = o.UpVal;
    DownVal = o.DownVal;
    PosUp = o.PosUp;
    PosDown = o.PosDown;
    Reserved[0] = o.Reserved[0];
    Reserved[1] = o.Reserved[1];
}
