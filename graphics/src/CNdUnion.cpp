/*
 * Implements a group element that owns a list of child elements and passes most operations on to
 * them: drawing, offsets, rotations, mirrors, pen and brush changes, language, variable renames,
 * geometry save and restore, and both storage formats. After any step that moves children,
 * RecalcRect resets the group's own rectangle to the truncated union of the children's pen bounds.
 * Children come from deep clones (CopyFromUnion, GroupFrom), from flattening a library item
 * (BuildFromLibItem), or from taking over a picture's selected objects (GroupSelection). A
 * capability holds for the group only if the base allows it and AndCaps keeps it across the
 * children.
 */
#include "nd/CNdUnion.h"

#include <algorithm>
#include <cmath>

#include "Composite.h"
#include "ShapeFrame.h"
#include "nd/CNdGraphic.h"
#include "nd/CNdLibItem.h"
#include "nd/CNdPicture.h"
#include "nd/CNdText.h"
#include "nd/CVirtualPic.h"
#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"
#include "nd/numtext.h"

ND_IMPLEMENT_DYNCREATE(CNdUnion, CNdControl, 100)

NdDRect UnionOfPenBounds(const std::vector<std::unique_ptr<CNdControl>>& elements, bool truncate) {
    // Each element's pen bounds are normalized first, so left <= right and top <= bottom before
    // the min/max merge.
    auto bounds = [](const CNdControl& c) {
        CBaseRect b;
        c.GetPenBounds(b);
        b.Normalize();
        return NdDRect{b.Left, b.Top, b.Right, b.Bottom};
    };
    // Precondition: elements must not be empty; RecalcRect checks for this before calling.
    NdDRect r = bounds(*elements[0]);
    for (size_t i = 1; i < elements.size(); ++i) {
        const NdDRect b = bounds(*elements[i]);
        r = {std::min(r.left, b.left), std::min(r.top, b.top), std::max(r.right, b.right), std::max(r.bottom, b.bottom)};
        // Truncation toward zero is applied after each merge, and the loop does not run for one
        // element. Example: {1.7,2.2,5.9,6.1} merged with {3.4,0.5,8.8,4.0} gives
        // {1.7,0.5,8.8,6.1}, which truncates to {1,0,8,6}.
        if (truncate) r = {std::trunc(r.left), std::trunc(r.top), std::trunc(r.right), std::trunc(r.bottom)};
    }
    return r;
}

// Scales the element from its current rect toward the target for up to ten passes. It returns true
// as soon as all four edges match after rounding half away from zero, and false if no pass
// matches.
bool ScaleRepeatedly(CNdControl& element, const NdDRect& to) {
    auto same = [&](const CNdControl& e) {
        return nd::RoundHalfAway(e.Left) == nd::RoundHalfAway(to.left) &&
               nd::RoundHalfAway(e.Top) == nd::RoundHalfAway(to.top) &&
               nd::RoundHalfAway(e.Right) == nd::RoundHalfAway(to.right) &&
               nd::RoundHalfAway(e.Bottom) == nd::RoundHalfAway(to.bottom);
    };
    for (int round = 0; round < 10; ++round) {
        // Each pass starts from the rect left by the previous pass; for a group, RecalcRect's
        // truncation may have shifted that rect.
        element.ScaleRect({element.Left, element.Top, element.Right, element.Bottom}, to);
        if (same(element)) return true;
    }
    return false;
}

CNdUnion::~CNdUnion() = default;

// Binary form: base fields, the child count, then each child as an object. Loading clears the
// existing children first, so a reload replaces them instead of appending.
void CNdUnion::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    if (ar.IsStoring()) {
        ar << nd::EntryCountField(Children.size(), "group children");
        for (const auto& c : Children) ar.WriteObject(c.get());
        return;
    }
    Children.clear();
    const size_t n = nd::ReadEntryCount(ar, 2);
    for (size_t i = 0; i < n; ++i) Children.emplace_back(ar.ReadObjectOf<CNdControl>());
}

// Keyed form: "Count", then children under numbered "OBJ" keys. On load, a missing key warns and
// stops, keeping the children read so far. A node that yields no CNdControl is skipped, so fewer
// children than Count may result.
void CNdUnion::LoadStore(nd::CNdObjAr& ar) {
    CNdControl::LoadStore(ar);
    if (ar.IsStoring()) {
        ar.WriteInt(u"Count", GetChildCount());
        for (int i = 0; i < GetChildCount(); ++i) ar.StoreObject(nd::NumberedKey(u"OBJ", i), GetChild(i));
        return;
    }
    Children.clear();
    const int32_t count = nd::ReadCount(ar, u"Count", 0, false);
    for (int32_t i = 0; i < count; ++i) {
        const nd::UString node = nd::NumberedKey(u"OBJ", i);
        if (!ar.HasNode(node)) {
            nd::WarnMissingEntries(u"Count", count, i);
            break;
        }
        if (auto obj = nd::LoadTyped<CNdControl>(ar, node, RUNTIME_CLASS(CNdControl))) Children.push_back(std::move(obj));
    }
}

// The group rect and every child move by the same delta, so their relative layout is unchanged and
// no RecalcRect is needed.
void CNdUnion::Offset(double dx, double dy) {
    CBaseRect::Offset(dx, dy);
    for (auto& c : Children) c->Offset(dx, dy);
}

// Returns a new heap object that the caller owns, with its children deep-cloned.
CNdUnion* CNdUnion::Clone() const {
    auto* c = new CNdUnion;
    c->CopyFromUnion(*this);
    return c;
}

// The base rotates first, then every child about the same centre. RecalcRect then replaces the
// rotated group rect with the union of the children's new bounds. The mirror methods below follow
// the same pattern.
void CNdUnion::RotateLeftAbout(double cx, double cy) {
    CNdControl::RotateLeftAbout(cx, cy);
    for (auto& c : Children) c->RotateLeftAbout(cx, cy);
    RecalcRect();
}

void CNdUnion::RotateRightAbout(double cx, double cy) {
    CNdControl::RotateRightAbout(cx, cy);
    for (auto& c : Children) c->RotateRightAbout(cx, cy);
    RecalcRect();
}

void CNdUnion::MirrorX(double x) {
    CNdControl::MirrorX(x);
    for (auto& c : Children) c->MirrorX(x);
    RecalcRect();
}

void CNdUnion::MirrorY(double y) {
    CNdControl::MirrorY(y);
    for (auto& c : Children) c->MirrorY(y);
    RecalcRect();
}

TNdControlInfo CNdUnion::GetTypeInfo() const { return *GetControlInfo(OT_Union); }

ObjCaps CNdUnion::GetCaps() const {
    ObjCaps caps = CNdControl::GetCaps();
    nd::composite::AndCaps(caps, Children);
    return caps;
}

// An empty group keeps its own normalized rect, truncated to whole values; otherwise the rect
// becomes the truncated union of the children's pen bounds.
void CNdUnion::RecalcRect() {
    Normalize();
    if (Children.empty()) {
        SetRect(std::trunc(Left), std::trunc(Top), std::trunc(Right), std::trunc(Bottom));
        return;
    }
    const NdDRect r = UnionOfPenBounds(Children, true);
    SetRect(r.left, r.top, r.right, r.bottom);
}

// The group paints nothing of its own; children draw in list order.
void CNdUnion::Draw(nd::draw::DC& dc) {
    for (auto& c : Children) c->Draw(dc);
}

void CNdUnion::DrawPlus(nd::draw::Graphics& g) {
    for (auto& c : Children) c->DrawPlus(g);
}

void CNdUnion::DrawShape(nd::draw::DC& dc) { Draw(dc); }

// Maps the group rect and all children with the same from→to rectangles, then RecalcRect so the
// group rect matches where the children ended up.
void CNdUnion::ScaleChildren(const NdDRect& from, const NdDRect& to) {
    CNdControl::ScaleRect(from, to);
    nd::composite::ScaleAll(Children, from, to);
    RecalcRect();
}

void CNdUnion::ScaleRect(const NdDRect& from, const NdDRect& to) {
    // A locked group ignores ScaleRect; ScaleChildren does not check the lock.
    if (isLock) return;
    ScaleChildren(from, to);
}

// Reports the group rect, which RecalcRect keeps equal to the children's union; an enclosing group
// merges this value.
void CNdUnion::GetPenBounds(CBaseRect& out) const { out.SetRect(Left, Top, Right, Bottom); }

void CNdUnion::ScaleTo(const NdDRect& to) { ScaleToTarget(to); }

bool CNdUnion::ScaleToTarget(const NdDRect& to) { return ScaleRepeatedly(*this, to); }

void CNdUnion::ApplyLanguage(int32_t language) {
    CNdControl::ApplyLanguage(language);
    for (auto& c : Children) c->ApplyLanguage(language);
}

// Children register under the prefix extended by this group's description, so each nesting level
// adds its own description.
void CNdUnion::RegisterLangTexts(const nd::UString& prefix) {
    CNdControl::RegisterLangTexts(prefix);
    const nd::UString inner = prefix + GetDescription();
    nd::composite::RegisterAll(Children, inner);
}

void CNdUnion::SetBrush(const CNdBrush* brush) {
    CNdControl::SetBrush(brush);
    for (auto& c : Children) c->SetBrush(brush);
}

void CNdUnion::SetPen(const CNdPen* pen) {
    CNdControl::SetPen(pen);
    for (auto& c : Children) c->SetPen(pen);
}

// An empty group has no region. Otherwise the children's regions are ORed together; if any child
// has none, the group returns its whole integer rect instead, dropping what was already combined.
std::optional<nd::draw::Region> CNdUnion::CreateRgn() const {
    if (Children.empty()) return std::nullopt;
    nd::draw::Region all = nd::draw::Region::Empty();
    for (const auto& c : Children) {
        const auto rgn = c->CreateRgn();
        if (!rgn)
            return nd::draw::Region::Rect(nd::shape::TruncToInt(Left), nd::shape::TruncToInt(Top),
                                          nd::shape::TruncToInt(Right), nd::shape::TruncToInt(Bottom));
        all = nd::draw::Region::Combine(all, *rgn, nd::draw::CombineMode::Or);
    }
    return all;
}

// Children consume entries from the shared list in the order SaveGeometry appended them, advancing
// index; the group saves nothing itself and recomputes its rect.
void CNdUnion::RestoreGeometry(const GeometryList& list, size_t& index) {
    for (auto& c : Children) c->RestoreGeometry(list, index);
    RecalcRect();
}

void CNdUnion::SaveGeometry(GeometryList& list) const {
    for (const auto& c : Children) c->SaveGeometry(list);
}

// Returns the total number of replacements: the base count plus each child's.
int CNdUnion::ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) {
    int n = CNdControl::ReplaceVarName(oldName, newName);
    for (auto& c : Children) n += c->ReplaceVarName(oldName, newName);
    return n;
}

// A source that is a group gets its children deep-cloned; any other control supplies only the base
// fields.
void CNdUnion::CopyFrom(const CNdControl* control) {
    if (const auto* u = dynamic_cast<const CNdUnion*>(control)) CopyFromUnion(*u);
    else CNdControl::CopyFrom(control);
}

void CNdUnion::CopyFromUnion(const CNdUnion& other) {
    // Self-copy returns early, since clearing Children would otherwise destroy the source's own
    // children before cloning them.
    if (&other == this) return;
    CNdControl::CopyFrom(&other);
    Children.clear();
    Children.reserve(other.Children.size());
    for (const auto& c : other.Children) Children.emplace_back(c->Clone());
}

namespace {

// Depth first: groups, library elements and pictures give their children, any other
// element a link-less clone of itself.
void CollectLeaves(const CNdControl& e, std::vector<std::unique_ptr<CNdControl>>& out) {
    if (const auto* u = dynamic_cast<const CNdUnion*>(&e)) {
        for (const auto& c : u->Children) CollectLeaves(*c, out);
    } else if (const auto* item = dynamic_cast<const CNdLibItem*>(&e)) {
        for (const auto& c : item->Children) CollectLeaves(*c, out);
    } else if (const auto* pic = dynamic_cast<const CNdPicture*>(&e)) {
        for (const CNdControl* c : pic->Objects()) CollectLeaves(*c, out);
    } else {
        // A null clone is left out of the output.
        std::unique_ptr<CNdControl> leaf(e.Clone());
        if (!leaf) return;
        leaf->DeleteAllLinks();
        out.push_back(std::move(leaf));
    }
}

}  // namespace

// Works on a clone with its layout reset, so the source item is untouched. Nested groups, library
// items and pictures are flattened into one level of link-less leaf clones.
void CNdUnion::BuildFromLibItem(const CNdLibItem& item) {
    std::unique_ptr<CNdLibItem> copy(item.Clone());
    copy->ResetLayout();
    SetName(item.Name);
    std::vector<std::unique_ptr<CNdControl>> leaves;
    for (const auto& c : copy->Children) CollectLeaves(*c, leaves);
    // Any previous children are destroyed here.
    Children = std::move(leaves);
    RecalcRect();
}

// Only direct children are tested; a text inside a nested group does not count.
bool CNdUnion::HasTextOrImage() const {
    return std::any_of(Children.begin(), Children.end(), [](const auto& c) {
        return dynamic_cast<const CNdText*>(c.get()) || dynamic_cast<const CNdGraphic*>(c.get());
    });
}

// Each picked object is removed from the picture and owned by this group, and the selection list
// is then emptied. The group rect is taken from the selection and not recomputed.
void CNdUnion::GroupSelection(CNdPicture& picture, CVirtualPic& selection) {
    SetRect(selection.Left, selection.Top, selection.Right, selection.Bottom);
    Children.clear();
    // The selection lists the topmost first; children keep the picture's drawing order.
    const std::vector<CNdControl*> picked = selection.Objects();
    for (auto it = picked.rbegin(); it != picked.rend(); ++it) {
        picture.RemoveObject(*it);
        Children.emplace_back(*it);
    }
    selection.ClearObjectList();
}

void CNdUnion::Ungroup(int index, CNdPicture& picture, CVirtualPic& selection) {
    nd::composite::HandBack(Children, index, picture, selection);
}

// Only the children's pens change; the group's own pen is left as it is, unlike SetPen.
void CNdUnion::SetChildrenPenStyle(int32_t style, int32_t width) {
    for (auto& c : Children) {
        c->GetPen().SetStyle(style);
        c->GetPen().SetWidth(width);
    }
}

void CNdUnion::SetChildrenPenColor(int32_t colour) {
    for (auto& c : Children) c->GetPen().SetColor(colour);
}

void CNdUnion::SetChildrenBrushStyle(uint32_t style, int32_t hatch) {
    for (auto& c : Children) {
        c->GetBrush().SetStyle(style);
        c->GetBrush().SetHatch(hatch);
    }
}

void CNdUnion::SetChildrenBrushColor(int32_t colour) {
    for (auto& c : Children) c->GetBrush().SetColor(colour);
}

// Every picture object is deep-cloned, and the picture keeps its own. The picture's rect only
// stands until RecalcRect replaces it, unless there are no objects.
void CNdUnion::GroupFrom(const CNdPicture& picture) {
    SetRect(picture.Left, picture.Top, picture.Right, picture.Bottom);
    Children.clear();
    for (const CNdControl* obj : picture.Objects()) Children.emplace_back(obj->Clone());
    RecalcRect();
}
