#include "nd/CAniBrush.h"

#include <string>

#include "nd/CompiledRecord.h"

#include <algorithm>

#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniBrush, CNdLink, LS_BrushColor, -1, u"填充色", CopyAniFrom)

void CAniBrush::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    if (ar.IsStoring()) {
        ar << nd::EntryCountField(Entries.size(), "brush table");
        for (auto& e : Entries) {
            e.Brush.Serialize(ar);
            ar << e.Value;
        }
        return;
    }
    // Each entry holds at least a brush record and a value.
    Entries.assign(nd::ReadEntryCount(ar, 28), Entry{});
    for (auto& e : Entries) {
        e.Brush.Serialize(ar);
        ar >> e.Value;
    }
}

void CAniBrush::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    if (ar.IsStoring()) {
        // The count is a 16-bit field: a longer list is stored up to what it can say.
        const size_t n = std::min(Entries.size(), nd::kMaxEntries);
        ar.WriteInt(u"Num", int(n));
        for (size_t i = 0; i < n; ++i) {
            ar.WriteFloat(nd::NumberedKey(u"Val", int(i)), Entries[i].Value);
            ar.LoadStoreChild(nd::NumberedKey(u"Item", int(i)), Entries[i].Brush);
        }
        return;
    }
    // Entries are allocated as they are found, never on the count's word alone.
    const int32_t count = nd::ReadCount(ar, u"Num", 0, true);
    Entries.clear();
    for (int32_t i = 0; i < count; ++i) {
        const nd::UString val = nd::NumberedKey(u"Val", i);
        const nd::UString item = nd::NumberedKey(u"Item", i);
        if (!nd::HasKey(ar, val) && !ar.HasNode(item)) {
            nd::WarnMissingEntries(u"Num", count, i);
            break;
        }
        Entry e;
        e.Value = ar.ReadFloat(val, 0);
        ar.LoadStoreChild(item, e.Brush);
        Entries.push_back(e);
    }
}

void CAniBrush::SetDefaults() {
    Entries.clear();
    Entries.push_back({CNdBrush(0x0000FF, BS_Solid, 0), 0});
    Entries.push_back({CNdBrush(0xFF0000, BS_Solid, 0), 100});
}

void CAniBrush::CopyAniFrom(const CAniBrush& o) {
    CNdLink::CopyFrom(&o);
    Entries = o.Entries;
}
