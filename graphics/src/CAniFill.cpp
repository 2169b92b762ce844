/*
 * The fill-ratio link maps a value range onto a percentage range, with a direction and its own
 * brush. The binary record writes the five numbers first and then the brush record.
 */
#include "nd/CAniFill.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniFill, CNdLink, LS_Fill, -1, u"填充比例", CopyAniFrom)

void CAniFill::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    if (ar.IsStoring()) ar << minVal << maxVal << minPer << maxPer << Dir;
    else ar >> minVal >> maxVal >> minPer >> maxPer >> Dir;
    Brush.Serialize(ar);
}

void CAniFill::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    // Missing keys take the values of a default-constructed link, not the values SetDefaults puts
    // into a new link.
    const CAniFill def;
    nd::StoreReal(ar, u"minVal", minVal, def.minVal);
    nd::StoreReal(ar, u"maxVal", maxVal, def.maxVal);
    nd::StoreNarrow(ar, u"minPer", minPer, def.minPer);
    nd::StoreNarrow(ar, u"maxPer", maxPer, def.maxPer);
    nd::StoreNarrow(ar, u"Dir", Dir, def.Dir);
    ar.LoadStoreChild(u"Brush", Brush);
}

void CAniFill::SetDefaults() {
    minVal = 0;
    maxVal = 100;
    minPer = 0;
    maxPer = 100;
    Dir = 3;
    // A new link fills with colour 0 and a solid brush style.
    Brush.BColor = 0;
    Brush.BStyle = BS_Solid;
}

void CAniFill::CopyAniFrom(const CAniFill& o) {
    CNdLink::CopyFrom(&o);
    minVal = o.minVal;
    maxVal = o.maxVal;
    minPer = o.minPer;
    maxPer = o.maxPer;
    Dir = o.Dir;
    Brush = o.Brush;
}
