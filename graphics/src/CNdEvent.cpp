/*
 * An input link that adds a group, a hot key, a language text id (SID) and a message to the base
 * link. These fields are kept in both the binary archive and the keyed store. Cloning and typed
 * copying both go through CopyEventFrom, which copies the base link before these fields.
 */
#include "nd/CNdEvent.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_DYNCREATE(CNdEvent, CNdLink, 100)

const LinkKindInfo CNdEvent::KindInfo = {-1, -1, u"基础输入连接"};

void CNdEvent::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    if (ar.IsStoring()) {
        // SID is written through nd::Low24; loading reads a full unsigned 32-bit value and casts
        // it back to signed.
        ar << Group << nd::Low24(SID) << HotKey;
    } else {
        uint32_t sid;
        ar >> Group >> sid >> HotKey;
        SID = int32_t(sid);
    }
}

void CNdEvent::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    nd::StoreNarrow(ar, u"Group", Group, int16_t(0));
    nd::StoreNarrow(ar, u"HotKey", HotKey, int16_t(0));
    nd::StoreInt(ar, u"SID", SID, 0);
    nd::StoreText(ar, u"Msg", Msg, u"");
}

CNdEvent* CNdEvent::Clone() const {
    auto* c = new CNdEvent;
    c->CopyEventFrom(*this);
    return c;
}

void CNdEvent::CopyFrom(const CNdLink* link) {
    // A source of another link type copies only its base link part.
    if (auto* e = dynamic_cast<const CNdEvent*>(link)) CopyEventFrom(*e);
    else CNdLink::CopyFrom(link);
}

void CNdEvent::RegisterLangTexts(const nd::UString& prefix) { RegisterText(prefix, Msg, SID); }

void CNdEvent::CopyEventFrom(const CNdEvent& o) {
    CNdLink::CopyFrom(&o);
    Group = o.Group;
    Msg = o.Msg;
    HotKey = o.HotKey;
    SID = o.SID;
}
