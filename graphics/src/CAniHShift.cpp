#include "nd/CAniHShift.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniHShift, CNdLink, LS_HShift, -1, u"横向移动", CopyAniFrom)

void CAniHShift::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    if (ar.IsStoring()) ar << LeftVal << RightVal << PosLeft << PosRight << int16_t(0) << int16_t(0);
    else ar >> LeftVal >> RightVal >> PosLeft >> PosRight >> Reserved[0] >> Reserved[1];
}

void CAniHShift::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    const CAniHShift def;
    nd::StoreReal(ar, u"LeftVal", LeftVal, def.LeftVal);
    nd::StoreReal(ar, u"RightVal", RightVal, def.RightVal);
    nd::StoreNarrow(ar, u"PosLeft", PosLeft, def.PosLeft);
    nd::StoreNarrow(ar, u"PosRight", PosRight, def.PosRight);
}

void CAniHShift::CopyAniFrom(const CAniHShift& o) {
    CNdLink::CopyFrom(&o);
    LeftVal = o.LeftVal;
    RightVal = o.RightVal;
    PosLeft = o.PosLeft;
    PosRight = o.PosRight;
    Reserved[0] = o.Reserved[0];
    Reserved[1] = o.Reserved[1];
}
