/*
 * Switch input link that adds on and off prompt texts, each with its string id, to the common
 * event.
 */
#include "nd/CEvtDisc.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CEvtDisc, CNdEvent, LS_Input, 2, u"开关量输入", CopyTypedFrom)

void CEvtDisc::Serialize(CArchive& ar) {
    CNdEvent::Serialize(ar);
    // The binary record carries only the two string ids. The OnMsg and OffMsg texts live only in
    // the keyed form.
    nd::SerializeOnOffIds(ar, ON_SID, OFF_SID);
}

void CEvtDisc::LoadStore(nd::CNdObjAr& ar) {
    CNdEvent::LoadStore(ar);
    nd::StoreInt(ar, u"ON_SID", ON_SID, 0);
    nd::StoreInt(ar, u"OFF_SID", OFF_SID, 0);
    nd::StoreText(ar, u"OnMsg", OnMsg, u"");
    nd::StoreText(ar, u"OffMsg", OffMsg, u"");
}

void CEvtDisc::CopyTypedFrom(const CEvtDisc& o) {
    CopyEventFrom(o);
    ON_SID = o.ON_SID;
    OFF_SID = o.OFF_SID;
    OnMsg = o.OnMsg;
    OffMsg = o.OffMsg;
}

// The prompt is kept.
void CEvtDisc::SetDefaults() {
    OnMsg = u"打开";
    OffMsg = u"关闭";
}

// Registers the prompt and both state texts, each under its own id.
void CEvtDisc::RegisterLangTexts(const nd::UString& prefix) {
    RegisterText(prefix, Msg, SID);
    RegisterText(prefix, OnMsg, ON_SID);
    RegisterText(prefix, OffMsg, OFF_SID);
}
