/*
 * The discrete output link has an on text and an off text, each with a string id. Both texts are
 * optional: they are stored in the tree store and registered for translation only when they are
 * set.
 */
#include "nd/CAniDiscOut.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniDiscOut, CNdLink, LS_Output, 2, u"开关量输出", CopyAniFrom)

void CAniDiscOut::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    // Only the two string ids are passed to the binary record.
    nd::SerializeOnOffIds(ar, ON_SID, OFF_SID);
}

void CAniDiscOut::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    nd::StoreInt(ar, u"OFF_SID", OFF_SID, 0);
    nd::StoreInt(ar, u"ON_SID", ON_SID, 0);
    nd::StoreOptText(ar, u"OnMsg", OnMsg);
    nd::StoreOptText(ar, u"OffMsg", OffMsg);
}

void CAniDiscOut::SetDefaults() {
    OnMsg = u"打开";
    OffMsg = u"关闭";
}

void CAniDiscOut::RegisterLangTexts(const nd::UString& prefix) {
    // Each text that is set is registered together with its own id.
    if (OnMsg) RegisterText(prefix, *OnMsg, ON_SID);
    if (OffMsg) RegisterText(prefix, *OffMsg, OFF_SID);
}

void CAniDiscOut::CopyAniFrom(const CAniDiscOut& o) {
    CNdLink::CopyFrom(&o);
    ON_SID = o.ON_SID;
    OFF_SID = o.OFF_SID;
    OnMsg = o.OnMsg;
    OffMsg = o.OffMsg;
}
