/*
 * Stores picture properties (style, background, title flag, border width and colours, title string
 * id) in binary through Serialize and in keyed form through LoadStore, with each keyed value
 * defaulting to 0.
 */
#include "nd/CPicProp.h"

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

// The title is not written: the runtime takes it from the language table by its id.
void CPicProp::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Only the low 24 bits of TitleSID are written; loading reads them as unsigned and casts
        // them back.
        ar << Style << BkColor << hasTitle << BorderWidth << BdFromColor << BdToColor << nd::Low24(TitleSID);
    } else {
        uint32_t sid;
        ar >> Style >> BkColor >> hasTitle >> BorderWidth >> BdFromColor >> BdToColor >> sid;
        TitleSID = int32_t(sid);
    }
}

void CPicProp::LoadStore(nd::CNdObjAr& ar) {
    nd::StoreInt(ar, u"Style", Style, 0);
    nd::StoreInt(ar, u"BkColor", BkColor, 0);
    nd::StoreInt(ar, u"hasTitle", hasTitle, 0);
    nd::StoreInt(ar, u"BorderWidth", BorderWidth, 0);
    nd::StoreInt(ar, u"BdFromColor", BdFromColor, 0);
    nd::StoreInt(ar, u"BdToColor", BdToColor, 0);
    nd::StoreInt(ar, u"TitleSID", TitleSID, 0);
    nd::StoreText(ar, u"Title", Title, kUntitledTitle);
}
