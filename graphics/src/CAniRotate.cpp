/*
 * The rotation link maps a value range onto an angle range about a centre point. In the binary
 * record the centre goes out through CoordinateField, labelled "rotation centre", and comes back
 * as two 16-bit values widened into CenterX and CenterY.
 */
#include "nd/CAniRotate.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniRotate, CNdLink, LS_Rotate, -1, u"旋转", CopyAniFrom)

void CAniRotate::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    if (ar.IsStoring()) {
        ar << minVal << maxVal << minAngel << maxAngel << nd::CoordinateField(CenterX, "rotation centre")
           << nd::CoordinateField(CenterY, "rotation centre");
    } else {
        int16_t x, y;
        ar >> minVal >> maxVal >> minAngel >> maxAngel >> x >> y;
        CenterX = x;
        CenterY = y;
    }
}

void CAniRotate::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    // Missing keys take the values of a default-constructed link; the order of the keys does not
    // matter because each one is looked up by name.
    const CAniRotate def;
    nd::StoreReal(ar, u"maxVal", maxVal, def.maxVal);
    nd::StoreReal(ar, u"minVal", minVal, def.minVal);
    nd::StoreNarrow(ar, u"maxAngel", maxAngel, def.maxAngel);
    nd::StoreNarrow(ar, u"minAngel", minAngel, def.minAngel);
    nd::StoreInt(ar, u"CenterX", CenterX, def.CenterX);
    nd::StoreInt(ar, u"CenterY", CenterY, def.CenterY);
}

void CAniRotate::CopyAniFrom(const CAniRotate& o) {
    CNdLink::CopyFrom(&o);
    minVal = o.minVal;
    maxVal = o.maxVal;
    CenterX = o.CenterX;
    CenterY = o.CenterY;
    minAngel = o.minAngel;
    maxAngel = o.maxAngel;
}
