/*
 * The line-colour link keeps a table of pens, each paired with a value, and stores it through the
 * shared item-table helpers keyed on each entry's Pen member.
 */
#include "nd/CAniPen.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniPen, CNdLink, LS_PenColor, -1, u"线条色", CopyAniFrom)

void CAniPen::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    // Each entry holds at least a pen record and a value.
    nd::SerializeItemTable(ar, Entries, &Entry::Pen, "pen table", 16);
}

void CAniPen::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    nd::LoadStoreItemTable(ar, Entries, &Entry::Pen);
}

void CAniPen::SetDefaults() {
    Entries.clear();
    // A new link has two solid 1-pixel pens, the first for value 0 and the second for 100.
    Entries.push_back({CNdPen(PS_Solid, 1, 0x0000FF), 0});
    Entries.push_back({CNdPen(PS_Solid, 1, 0xFF0000), 100});
}

void CAniPen::CopyAniFrom(const CAniPen& o) {
    CNdLink::CopyFrom(&o);
    Entries = o.Entries;
}
