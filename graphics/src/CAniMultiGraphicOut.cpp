#include "nd/CAniMultiGraphicOut.h"

#include <string>

#include "nd/CompiledRecord.h"

#include <algorithm>

#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniMultiGraphicOut, CNdLink, LS_Output, 5, u"多状态图", CopyAniFrom)

void CAniMultiGraphicOut::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    if (ar.IsStoring()) {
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
    if (ar.IsStoring()) {
        // The count is a 16-bit field: a longer list is stored up to what it can say.
        const size_t n = std::min(Entries.size(), nd::kMaxEntries);
        ar.WriteInt(u"Num", int(n));
        for (size_t i = 0; i < n; ++i) {
            ar.WriteFloat(nd::NumberedKey(u"Val", int(i)), Entries[i].Value);
            ar.WriteInt(nd::NumberedKey(u"PID", int(i)), Entries[i].PID);
        }
        return;
    }
    const int32_t count = nd::ReadCount(ar, u"Num", 0, true);
    Entries.clear();
    for (int32_t i = 0; i < count; ++i) {
        const nd::UString val = nd::NumberedKey(u"Val", i);
        const nd::UString pid = nd::NumberedKey(u"PID", i);
        if (!nd::HasKey(ar, val) && !nd::HasKey(ar, pid)) {
            nd::WarnMissingEntries(u"Num", count, i);
            break;
        }
        // A missing picture id means no picture, as in a new entry.
        Entries.push_back({ar.ReadFloat(val, 0), int16_t(ar.ReadInt(pid, -1))});
    }
}

void CAniMultiGraphicOut::SetDefaults() { Entries = {{0, -1}, {100, -1}}; }

void CAniMultiGraphicOut::CopyAniFrom(const CAniMultiGraphicOut& o) {
    CNdLink::CopyFrom(&o);
    Entries = o.Entries;
}
