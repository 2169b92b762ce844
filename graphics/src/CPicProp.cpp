#include "nd/CPicProp.h"

#include "nd/GraphicStore.h"

void CPicProp::Serialize(CArchive&) {}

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
