/*
 * Keeps one prototype of each animation and event link kind, built on first use, with a row per
 * prototype giving its slot, sub-kind and pointer. CreateLinkOfKind searches those rows and clones
 * the match. FreeLinkPrototypes destroys the whole set, and the next call to any accessor builds
 * it again.
 */
#include "nd/LinkKindTable.h"

#include "nd/CAniBlink.h"
#include "nd/CAniBrush.h"
#include "nd/CAniDiscOut.h"
#include "nd/CAniEnable.h"
#include "nd/CAniFill.h"
#include "nd/CAniHShift.h"
#include "nd/CAniHide.h"
#include "nd/CAniMultiGraphicOut.h"
#include "nd/CAniMultiTextOut.h"
#include "nd/CAniNumOut.h"
#include "nd/CAniPen.h"
#include "nd/CAniRotate.h"
#include "nd/CAniSize.h"
#include "nd/CAniTextOut.h"
#include "nd/CAniVShift.h"
#include "nd/CEvtDisc.h"
#include "nd/CEvtNum.h"
#include "nd/CEvtShift.h"
#include "nd/CEvtText.h"

namespace {

// Owns the prototypes; rows holds raw pointers into links, so the rows stay valid only while this
// object lives.
struct Prototypes {
    Prototypes() {
        links.emplace_back(new CNdEvent);
        links.emplace_back(new CAniFill);
        links.emplace_back(new CAniVShift);
        links.emplace_back(new CAniHShift);
        links.emplace_back(new CAniBlink);
        links.emplace_back(new CAniSize);
        links.emplace_back(new CAniRotate);
        links.emplace_back(new CAniPen);
        links.emplace_back(new CAniHide);
        links.emplace_back(new CAniEnable);
        links.emplace_back(new CAniBrush);
        links.emplace_back(new CEvtNum);
        links.emplace_back(new CEvtText);
        links.emplace_back(new CEvtDisc);
        links.emplace_back(new CEvtShift);
        links.emplace_back(new CAniNumOut);
        links.emplace_back(new CAniTextOut);
        links.emplace_back(new CAniMultiTextOut);
        links.emplace_back(new CAniDiscOut);
        links.emplace_back(new CAniMultiGraphicOut);
        // Rows follow the order of links, with each row's slot and sub-kind taken from the
        // prototype's own GetKindInfo.
        for (const auto& l : links) rows.push_back({l->GetKindInfo().LinkSlot, l->GetKindInfo().SubKind, l.get()});
    }
    std::vector<std::unique_ptr<CNdLink>> links;
    std::vector<LinkKindRow> rows;
    // Plain CNdLink returned by BaseLinkPrototype; it has no row.
    CNdLink base;
};

// Builds the set when it is empty: on first use and again after FreeLinkPrototypes.
std::unique_ptr<Prototypes>& Table() {
    static std::unique_ptr<Prototypes> table;
    if (!table) table = std::make_unique<Prototypes>();
    return table;
}

}  // namespace

// The returned reference is invalid once FreeLinkPrototypes runs.
const std::vector<LinkKindRow>& LinkKindTable() { return Table()->rows; }

const CNdLink& BaseLinkPrototype() { return Table()->base; }

// The first row matching both slot and sub-kind wins; returns nullptr when no kind matches,
// otherwise a clone the caller owns.
std::unique_ptr<CNdLink> CreateLinkOfKind(int32_t slot, int32_t subKind) {
    for (const LinkKindRow& r : LinkKindTable())
        if (r.LinkSlot == slot && r.SubKind == subKind) return std::unique_ptr<CNdLink>(r.Prototype->Clone());
    return nullptr;
}

// References obtained from LinkKindTable or BaseLinkPrototype dangle after this call.
void FreeLinkPrototypes() { Table().reset(); }
