/*
 * The fill-colour link keeps a table of brushes, each paired with a value. The binary record and
 * the tree store both go through the shared item-table helpers, keyed on each entry's Brush
 * member.
 */
#include "nd/CAniBrush.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniBrush, CNdLink, LS_BrushColor, -1, u"填充色", CopyAniFrom)

void CAniBrush::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    // Each entry holds at least a brush record and a value.
    nd::SerializeItemTable(ar, Entries, &Entry::Brush, "brush table", 28);
}

void CAniBrush::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    nd::LoadStoreItemTable(ar, Entries, &Entry::Brush);
}

void CAniBrush::SetDefaults() {
    Entries.clear();
    // A new link has two solid brushes, the first for value 0 and the second for 100.
    Entries.push_back({CNdBrush(0x0000FF, BS_Solid, 0), 0});
    Entries.push_back({CNdBrush(0xFF0000, BS_Solid, 0), 100});
}

void CAniBrush::CopyAniFrom(const CAniBrush& o) {
    CNdLink::CopyFrom(&o);
    Entries = o.Entries;
}
