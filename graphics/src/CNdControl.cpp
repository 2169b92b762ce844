/*
 * Base drawable element. It adds a pen, a brush, an optional name, CID, a lock flag and a fixed
 * array of LS_Count owned link slots to CBaseRect. SetLink keeps the rule that a link sits in the
 * slot its kind info names. It deletes links whose slot is out of range and replaces whatever the
 * slot held. The binary form writes only enabled links, while the keyed form writes every link as
 * numbered Action nodes. Rotations and mirrors also turn a gradient fill style. Drawing goes
 * through a device context or a Graphics path.
 */
#include "nd/CNdControl.h"

#include <cmath>

#include "nd/CompiledLinks.h"
#include "nd/FillPaint.h"
#include "nd/FillStyle.h"
#include "nd/GraphicStore.h"
#include "nd/Palette.h"
#include "nd/mfc_archive.h"
#include "nd/numtext.h"

ND_IMPLEMENT_DYNCREATE(CNdControl, CBaseRect, 100)

namespace {

// Filter for keyed loading: only link objects whose slot lies in 0..LS_Count-1 are accepted.
bool IsSlotLink(const CObject& obj) {
    const auto* link = dynamic_cast<const CNdLink*>(&obj);
    if (!link) return false;
    const int slot = link->GetKindInfo().LinkSlot;
    return slot >= 0 && slot < LS_Count;
}

// The link set of the oldest format: one link per bit among bits 15 to 5.
int LegacyLinkCount(int linkType) { return __builtin_popcount(uint32_t(linkType) & 0xFFE0u); }

}  // namespace

CNdControl::~CNdControl() = default;

// Only enabled links are written, in slot order, with mask and sub-kind word 0; on
// reading each link kept goes to the slot its class names.
void CNdControl::Serialize(CArchive& ar) {
    CBaseRect::Serialize(ar);
    Pen.Serialize(ar);
    Brush.Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteShortString(Name ? nd::UStringView(*Name) : nd::UStringView());
        // The count covers only enabled links and matches the loop below.
        ar << int32_t(GetEnabledLinkCount()) << uint16_t(0) << uint16_t(0);
        for (const auto& link : Links)
            if (link && link->IsEnabled()) ar.WriteObject(link.get());
        return;
    }
    nd::UString name = ar.ReadShortString();
    if (name.empty()) Name.reset();
    else Name = std::move(name);
    // Existing links are dropped before the stored ones are placed.
    DeleteAllLinks();
    // Empty entries are skipped. SetLink takes ownership, deletes a link with an out-of-range
    // slot, and lets a later link for the same slot replace an earlier one.
    for (auto& link : nd::ReadCompiledLinks(ar).Links)
        if (link) SetLink(link.release());
}

void CNdControl::LoadStore(nd::CNdObjAr& ar) {
    CBaseRect::LoadStore(ar);
    if (ar.IsStoring()) {
        ar.WriteInt(u"CID", CID);
        ar.LoadStoreChild(u"Pen", Pen);
        ar.LoadStoreChild(u"Brush", Brush);
        ar.WriteInt(u"isLock", isLock);
        if (Name && !Name->empty()) ar.WriteString(u"Name", *Name);
        // This count includes disabled links, unlike the binary form.
        ar.WriteInt(u"ActionCount", GetLinkCount());
        int n = 0;
        for (const auto& link : Links)
            if (link) ar.StoreObject(nd::NumberedKey(u"Action", n++), link.get());
        return;
    }
    CID = ar.ReadInt(u"CID", 0);
    ar.LoadStoreChild(u"Pen", Pen);
    ar.LoadStoreChild(u"Brush", Brush);
    isLock = ar.ReadInt(u"isLock", 0);
    nd::UString name = ar.ReadString(u"Name", u"");
    if (name.empty()) Name.reset();
    else Name = std::move(name);

    int count = ar.ReadInt(u"ActionCount", -1);
    // -1 means the key is absent, so the count comes from an old LinkType bitmask. LinkType 0x0060
    // gives 2.
    if (count == -1) count = LegacyLinkCount(ar.ReadInt(u"LinkType", 0));
    else if (count < 0) count = nd::ReadCount(ar, u"ActionCount", 0, false);
    // The writer numbers link nodes without gaps, so the first missing one ends them.
    for (int n = 0; n < count; ++n) {
        const nd::UString node = nd::NumberedKey(u"Action", n);
        if (!ar.HasNode(node)) {
            nd::WarnMissingEntries(u"ActionCount", count, n);
            break;
        }
        // Node order does not matter, because each link goes to the slot its class names. A link
        // that fails to load or fails the filter is dropped.
        if (auto link = nd::LoadTyped<CNdLink>(ar, node, RUNTIME_CLASS(CNdLink), IsSlotLink)) SetLink(link.release());
    }
}

CNdControl* CNdControl::Clone() const {
    auto* c = new CNdControl;
    c->CopyFrom(this);
    return c;
}

void CNdControl::CopyFrom(const CBaseRect& other) {
    // Controls get the full control copy; a plain rectangle gets only its edges.
    if (auto* c = dynamic_cast<const CNdControl*>(&other)) CopyFrom(c);
    else CBaseRect::CopyFrom(other);
}

void CNdControl::CopyFrom(const CNdControl* control) {
    // A null or self source is ignored. Clone relies on this to copy edges, pen, brush,
    // deep-cloned links, name, CID and lock.
    if (!control || control == this) return;
    SetRect(control->GetLeft(), control->GetTop(), control->GetRight(), control->GetBottom());
    SetPen(&control->Pen);
    SetBrush(&control->Brush);
    CopyLinks(*control);
    SetName(control->Name);
    CID = control->CID;
    isLock = control->isLock;
}

void CNdControl::CopyLinks(const CNdControl& control) {
    // The self-check matters because DeleteAllLinks would otherwise destroy the links about to be
    // cloned.
    if (&control == this) return;
    DeleteAllLinks();
    for (int i = 0; i < LS_Count; ++i)
        if (control.Links[size_t(i)]) Links[size_t(i)].reset(control.Links[size_t(i)]->Clone());
}

bool CNdControl::PtInRect(int32_t x, int32_t y) const {
    // A control that provides a region is hit-tested against it; otherwise the plain rectangle
    // test is used.
    if (const auto rgn = CreateRgn()) return rgn->Contains(x, y);
    return CBaseRect::PtInRect(x, y);
}

void CNdControl::RotateLeftAbout(double cx, double cy) {
    CBaseRect::RotateLeftAbout(cx, cy);
    // A zero FStyle is left untouched. Any other value is turned to follow the rotation, and the
    // same applies to the three transforms below.
    if (Brush.FStyle != 0) Brush.FStyle = nd::TurnFillStyle(Brush.FStyle, nd::FillTurn::Left);
}

void CNdControl::RotateRightAbout(double cx, double cy) {
    CBaseRect::RotateRightAbout(cx, cy);
    if (Brush.FStyle != 0) Brush.FStyle = nd::TurnFillStyle(Brush.FStyle, nd::FillTurn::Right);
}

void CNdControl::MirrorX(double x) {
    CBaseRect::MirrorX(x);
    if (Brush.FStyle != 0) Brush.FStyle = nd::TurnFillStyle(Brush.FStyle, nd::FillTurn::MirrorX);
}

void CNdControl::MirrorY(double y) {
    CBaseRect::MirrorY(y);
    if (Brush.FStyle != 0) Brush.FStyle = nd::TurnFillStyle(Brush.FStyle, nd::FillTurn::MirrorY);
}

TNdControlInfo CNdControl::GetTypeInfo() const { return *GetControlInfo(OT_Control); }

ObjCaps CNdControl::GetCaps() const { return GetStaticCaps(GetTypeInfo().TypeId); }

// Selects the element's GDI brush and pen around DrawShape and restores both afterwards. The
// background mode is set to transparent and stays so.
void CNdControl::Draw(nd::draw::DC& dc) {
    const nd::draw::Brush oldBrush = dc.SelectBrush(GetGdiBrush());
    const nd::draw::Pen oldPen = dc.SelectPen(GetGdiPen());
    dc.SetBkMode(nd::draw::TRANSPARENT);
    DrawShape(dc);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// Window elements override this and draw through the device context instead.
void CNdControl::DrawPlus(nd::draw::Graphics& g) {
    const std::unique_ptr<nd::draw::Path> path = GetPath();
    if (!path) return;
    const ObjCaps caps = GetCaps();
    if (caps[ObjCap::hasBrush] && Brush.BStyle != BS_Hollow) {
        // The gradient starts at the fill colour; painting works on a copy, so drawing
        // never changes what the element stores.
        CNdBrush fill(Brush);
        fill.FromColor = fill.BColor;
        nd::DrawFillPath(g, *path, *this, fill);
    }
    if (caps[ObjCap::hasPen] && Pen.Style != PS_Null) {
        nd::draw::GPen pen;
        pen.color = nd::draw::Color::FromColorRef(uint32_t(Pen.Color));
        pen.width = float(Pen.Width);
        // Pen styles from PS_Solid to PS_DashDotDot map onto DashStyle by value; any other style
        // is drawn solid.
        pen.dashStyle = Pen.Style >= PS_Solid && Pen.Style <= PS_DashDotDot ? nd::draw::DashStyle(Pen.Style)
                                                                           : nd::draw::DashStyle::Solid;
        // Polyline-family shapes get round joins.
        if (GetTypeInfo().FamilyId == OF_PolyFamily) {
            pen.lineJoin = nd::draw::LineJoin::Round;
            pen.miterLimit = 1.0f;
        }
        g.DrawPath(pen, *path);
    }
}

void CNdControl::DrawOnGraphics(nd::draw::Graphics& g) {
    // Borrows the device context from the Graphics object for the Draw path and releases it
    // afterwards.
    nd::draw::DC& dc = g.GetDC();
    Draw(dc);
    g.ReleaseDC(dc);
}

void CNdControl::ScaleRect(const NdDRect& from, const NdDRect& to) {
    // A locked element keeps its geometry. Otherwise each edge keeps its relative position: from
    // (0,0,100,50) to (0,0,200,100), Left 10 becomes 20 and Top 10 becomes 20. The result is not
    // normalized.
    if (isLock) return;
    // A frame side below 2 counts as 2, so a degenerate frame never divides by 0.
    const double wf = std::max(from.right - from.left, 2.0);
    const double hf = std::max(from.bottom - from.top, 2.0);
    const double wt = std::max(to.right - to.left, 2.0);
    const double ht = std::max(to.bottom - to.top, 2.0);
    Left = to.left + (Left - from.left) * wt / wf;
    Right = to.left + (Right - from.left) * wt / wf;
    Top = to.top + (Top - from.top) * ht / hf;
    Bottom = to.top + (Bottom - from.top) * ht / hf;
}

void CNdControl::GetPenBounds(CBaseRect& out) const {
    // Grows the box by PenMargin on every side.
    const double m = PenMargin();
    out.SetRect(Left, Top, Right, Bottom);
    out.Inflate(m, m, m, m);
}

void CNdControl::DeflateByPen(CBaseRect& r) const {
    const double m = PenMargin();
    // Undoes GetPenBounds's inflate by the same PenMargin.
    r.Inflate(-m, -m, -m, -m);
}

// The current box is the source frame, so after the call the element fills to.
void CNdControl::ScaleTo(const NdDRect& to) { ScaleRect(NdDRect{Left, Top, Right, Bottom}, to); }

// Only the input and output slots take part in language switching.
void CNdControl::ApplyLanguage(int32_t language) {
    if (auto* in = GetLink(LS_Input)) in->ApplyLanguage(language);
    if (auto* out = GetLink(LS_Output)) out->ApplyLanguage(language);
}

void CNdControl::RegisterLangTexts(const nd::UString& prefix) {
    // Link texts are registered under the prefix followed by this element's description.
    const nd::UString d = prefix + GetDescription();
    if (auto* in = GetLink(LS_Input)) in->RegisterLangTexts(d);
    if (auto* out = GetLink(LS_Output)) out->RegisterLangTexts(d);
}

void CNdControl::SetBrush(const CNdBrush* brush) {
    // A null brush makes the element hollow instead of clearing the brush.
    if (brush) Brush.CopyFrom(brush);
    else Brush.BStyle = BS_Hollow;
}

void CNdControl::SetPen(const CNdPen* pen) { Pen.CopyFrom(pen); }

// Appends eight handles, starting at the top-left corner and going round through the corners and
// edge midpoints. Edges are truncated to int. A midpoint works out to (a+b)/2 + 0.25, truncated:
// for left 0 and right 11 it is 5.75, giving 5.
void CNdControl::AddSizeHandles(std::vector<nd::NdPoint>& handles) const {
    CBaseRect b;
    GetPenBounds(b);
    const int32_t l = int32_t(b.Left), t = int32_t(b.Top), r = int32_t(b.Right), bo = int32_t(b.Bottom);
    const int32_t mx = int32_t((double(l + r) * 10 + 5) * 0.05);
    const int32_t my = int32_t((double(t + bo) * 10 + 5) * 0.05);
    handles.insert(handles.end(), {{l, t}, {mx, t}, {r, t}, {r, my}, {r, bo}, {mx, bo}, {l, bo}, {l, my}});
}

// The hit region is the rounded pen-bounds rectangle.
std::optional<nd::draw::Region> CNdControl::CreateRgn() const {
    const nd::NdRect r = GetPenBoundsInt();
    return nd::draw::Region::Rect(r.left, r.top, r.right, r.bottom);
}

void CNdControl::RestoreGeometry(const GeometryList& list, size_t& index) {
    // Reads one entry per call and advances index even when the entry is null. It pairs with
    // SaveGeometry, which pushes exactly one entry.
    if (index >= list.size()) return;
    const CBaseRect* r = list[index++].get();
    if (r) SetRect(r->Left, r->Top, r->Right, r->Bottom);
}

void CNdControl::SaveGeometry(GeometryList& list) const {
    list.push_back(std::make_unique<CBaseRect>(Left, Top, Right, Bottom));
}

// Returns where the line from the centre through (x, y) meets the ellipse inscribed in the box. A
// box under 1 unit in either direction returns the point itself. A vertical line returns a point
// one unit beyond the top or bottom edge. For box (0,0,4,2) and point (6,1): k = 0 and d = 2,
// giving (4,1).
NdDPoint CNdControl::GetEllipseBorderPoint(double x, double y) const {
    if (Right - Left < 1 || Bottom - Top < 1) return {x, y};
    const double cx = (Left + Right) / 2, cy = (Top + Bottom) / 2;
    const double a = (Right - Left) / 2, b = (Bottom - Top) / 2;
    if (x == cx) return {cx, y <= cy ? Top - 1 : Bottom + 1};
    const double k = (y - cy) / (x - cx);
    const double d = a * b / std::sqrt(b * b + a * a * k * k);
    const double X = x > cx ? cx + d : cx - d;
    return {X, cy + k * (X - cx)};
}

int CNdControl::ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) {
    int n = 0;
    for (auto& link : Links)
        if (link) n += link->ReplaceVarName(oldName, newName);
    return n;
}

CNdLink* CNdControl::GetLink(int slot) const {
    return slot >= 0 && slot < LS_Count ? Links[size_t(slot)].get() : nullptr;
}

int CNdControl::GetLinkCount() const {
    int n = 0;
    for (const auto& link : Links) n += link ? 1 : 0;
    return n;
}

int CNdControl::GetEnabledLinkCount() const {
    int n = 0;
    for (const auto& link : Links) n += link && link->IsEnabled() ? 1 : 0;
    return n;
}

int CNdControl::GetInputKind() const { return InputKindOf(GetInputLink()); }
int CNdControl::GetOutputKind() const { return OutputKindOf(GetOutputLink()); }

bool CNdControl::SetLink(CNdLink* link) {
    // A null link resolves to the input slot, so SetLink(nullptr) empties that slot and returns
    // true.
    const int slot = link ? link->GetKindInfo().LinkSlot : int(LS_Input);
    if (slot < 0 || slot >= LS_Count) {
        // The link is owned from this point on, so a rejected one is deleted here.
        delete link;
        return false;
    }
    auto& held = Links[size_t(slot)];
    // Passing the link a slot already holds keeps it instead of deleting it.
    if (held.get() != link) held.reset(link);
    return true;
}

void CNdControl::DeleteLink(int slot) {
    if (slot >= 0 && slot < LS_Count) Links[size_t(slot)].reset();
}

void CNdControl::DeleteAllLinks() {
    for (auto& link : Links) link.reset();
}

void CNdControl::SetName(std::optional<nd::UString> name) { Name = std::move(name); }

// Builds ':' + type name, then '_' + Name when there is one, then the rounded Left and Top. With
// name P1 at (10.4, 20) this ends in "_P1(X=10,Y=20)".
nd::UString CNdControl::GetDescription() const {
    nd::UString d(1, u':');
    d.append(GetTypeNameById(GetTypeInfo().TypeId));
    if (Name && !Name->empty()) d.append(1, u'_').append(*Name);
    d.append(u"(X=").append(nd::IntToText(nd::RoundHalfAway(Left)));
    d.append(u",Y=").append(nd::IntToText(nd::RoundHalfAway(Top))).append(1, u')');
    return d;
}

void CNdControl::ShrinkByPen(double& left, double& top, double& right, double& bottom) const {
    // The constructor does not normalize, but Inflate inside DeflateByPen does. Values in the
    // wrong order come back normalized.
    CBaseRect r(left, top, right, bottom);
    DeflateByPen(r);
    r.GetRect(left, top, right, bottom);
}

nd::NdRect CNdControl::GetPenBoundsInt() const {
    CBaseRect b;
    GetPenBounds(b);
    return b.GetIntRect();
}

NdDRect CNdControl::GetPenBoundsD() const {
    CBaseRect b;
    GetPenBounds(b);
    return {b.Left, b.Top, b.Right, b.Bottom};
}

// Returns 0 for a null link or a link from another slot; otherwise it returns the link's sub-kind.
int InputKindOf(const CNdLink* link) {
    if (!link) return 0;
    const LinkKindInfo& k = link->GetKindInfo();
    return k.LinkSlot == LS_Input ? k.SubKind : 0;
}

// The output-slot counterpart of InputKindOf.
int OutputKindOf(const CNdLink* link) {
    if (!link) return 0;
    const LinkKindInfo& k = link->GetKindInfo();
    return k.LinkSlot == LS_Output ? k.SubKind : 0;
}
