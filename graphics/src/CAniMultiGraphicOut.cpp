/*
 * The multi-state picture link keeps a table of value and picture-id pairs. The binary record
 * writes a checked count followed by the pairs, and reading sizes the table from the count before
 * filling it in place.
 */
#include "nd/CAniMultiGraphicOut.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniMultiGraphicOut, CNdLink, LS_Output, 5, u"多状态图", CopyAniFrom)

void CAniMultiGraphicOut::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    if (ar.IsStoring()) {
        // The count goes through EntryCountField, which is given "picture table" as the table's
        // name.
        ar << nd::EntryCountField(Entries.size(), "picture table");
        for (const Entry& e : Entries) ar << e.Value << e.PID;
        return;
    }
    // Each entry holds a value and a picture id.
    Entries.assign(nd::ReadEntryCount(ar, 10), Entry{});
    for (Entry& e : Entries) ar >> e.Value >> e.PID;
}

void CAniMultiGraphicOut::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    // A missing picture id means no picture, as in a new entry.
    nd::LoadStoreValueTable(
        ar, Entries,
        [](nd::CNdObjAr& a, int i, Entry& e) { nd::StoreNarrow<int16_t>(a, nd::NumberedKey(u"PID", i), e.PID, -1); },
        [](nd::CNdObjAr& a, int i) { return nd::HasKey(a, nd::NumberedKey(u"PID", i)); });
}

// A new link has entries for values 0 and 100, both with picture id -1, meaning no picture yet.
void CAniMultiGraphicOut::SetDefaults() { Entries = {{0, -1}, {100, -1}}; }

void CAniMultiGraphicOut::CopyAniFrom(const CAniMultiGraphicOut& o) {
    CNdLink::CopyFrom(&o);
    Entries = o.Entries;
}
