/*
 * Button input link: on top of the common event fields it carries two nested records, Down and
 * Press, and an Interval. Copying, renaming and the enabled check all reach into both records.
 */
#include "nd/CEvtBtn.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CEvtBtn, CNdEvent, LS_Input, 4, u"按钮输入", CopyTypedFrom)

void CEvtBtn::Serialize(CArchive& ar) {
    CNdEvent::Serialize(ar);
    Down.Serialize(ar);
    Press.Serialize(ar);
    if (ar.IsStoring()) ar << Interval;
    else ar >> Interval;
}

void CEvtBtn::LoadStore(nd::CNdObjAr& ar) {
    CNdEvent::LoadStore(ar);
    ar.LoadStoreChild(u"Down", Down);
    ar.LoadStoreChild(u"Press", Press);
    // A record without Interval loads as 1000.
    nd::StoreNarrow(ar, u"Interval", Interval, int16_t(1000));
}

void CEvtBtn::CopyTypedFrom(const CEvtBtn& o) {
    CopyEventFrom(o);
    Down.CopyFrom(&o.Down);
    Press.CopyFrom(&o.Press);
    Interval = o.Interval;
}

// Returns the total number of replacements made by the event and both nested records.
int CEvtBtn::ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) {
    return CNdEvent::ReplaceVarName(oldName, newName) + Down.ReplaceVarName(oldName, newName) +
           Press.ReplaceVarName(oldName, newName);
}

// The link counts as enabled when any one of the three parts is. CNdControl writes a link to the
// binary record only when it is enabled.
bool CEvtBtn::IsEnabled() const { return CNdEvent::IsEnabled() || Down.IsEnabled() || Press.IsEnabled(); }
