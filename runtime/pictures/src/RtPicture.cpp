/*
 * Registers the group, library-item and picture classes for dynamic creation and lists the runtime
 * classes an archive may create. It also implements the controls that own child controls, and the
 * picture document that holds them. Loading a group reads its children through ReadObjects and
 * then flattens nested groups into one list. A depth counter in the shared read context bounds
 * that recursion. The picture keeps its rectangle as the union of its elements' bounds: it grows
 * on add and insert, and is recomputed on remove and copy. The document reads and writes its
 * header, the picture, the period and three further members in one fixed order.
 */
#include "nd/rtpictures/RtPicture.h"

#include <algorithm>

namespace nd::rt {

ND_IMPLEMENT_DYNCREATE(CNdUnion, CNdControl, 100)
ND_IMPLEMENT_DYNCREATE(CNdParamUnion, CNdUnion, 100)
ND_IMPLEMENT_DYNCREATE(CNdLibItem, CNdControl, 100)
ND_IMPLEMENT_DYNCREATE(CNdParamItem, CNdLibItem, 100)
ND_IMPLEMENT_DYNCREATE(CNdPicture, CNdControl, 100)

std::span<const CRuntimeClass* const> RtClassTable() {
    // Built on the first call; each call returns a span over this same static array.
    static const CRuntimeClass* const table[] = {
        RUNTIME_CLASS(CBaseRect), RUNTIME_CLASS(CNdControl), RUNTIME_CLASS(CNdEllipse), RUNTIME_CLASS(CNdLine),
        RUNTIME_CLASS(CNdRndRect), RUNTIME_CLASS(CNdGraphic), RUNTIME_CLASS(CNdPie), RUNTIME_CLASS(CNdPoly),
        RUNTIME_CLASS(CNdCurve), RUNTIME_CLASS(CNdPipe), RUNTIME_CLASS(CNdText), RUNTIME_CLASS(CNdButton),
        RUNTIME_CLASS(CNdAlarmWin), RUNTIME_CLASS(CNdEventWin), RUNTIME_CLASS(CBaseTrend), RUNTIME_CLASS(CNdTrend),
        RUNTIME_CLASS(CNdRealTrend), RUNTIME_CLASS(CNdHisTrend), RUNTIME_CLASS(CNdUnion), RUNTIME_CLASS(CNdParamUnion),
        RUNTIME_CLASS(CNdLibItem), RUNTIME_CLASS(CNdParamItem), RUNTIME_CLASS(CNdPicture), RUNTIME_CLASS(CNdPen),
        RUNTIME_CLASS(CNdBrush), RUNTIME_CLASS(CNdFont), RUNTIME_CLASS(CNdLink), RUNTIME_CLASS(CAniHide),
        RUNTIME_CLASS(CAniBlink), RUNTIME_CLASS(CAniHShift), RUNTIME_CLASS(CAniVShift), RUNTIME_CLASS(CAniSize),
        RUNTIME_CLASS(CAniPen), RUNTIME_CLASS(CAniBrush), RUNTIME_CLASS(CAniRotate), RUNTIME_CLASS(CAniFill),
        RUNTIME_CLASS(CAniEnable), RUNTIME_CLASS(CAniTextOut), RUNTIME_CLASS(CAniNumOut), RUNTIME_CLASS(CAniDiscOut),
        RUNTIME_CLASS(CAniMultiTextOut), RUNTIME_CLASS(CAniMultiGraphicOut), RUNTIME_CLASS(CAniPipe),
        RUNTIME_CLASS(CNdEvent), RUNTIME_CLASS(CEvtNum), RUNTIME_CLASS(CEvtText), RUNTIME_CLASS(CEvtDisc),
        RUNTIME_CLASS(CEvtBtn), RUNTIME_CLASS(CEvtShift),
    };
    return table;
}

namespace {
// Groups inside groups are bounded so a hostile file cannot exhaust the stack.
struct DepthGuard {
    RtReadContext* ctx;
    // Without a read context the guard does nothing. On overflow the increment is undone before
    // throwing, because a destructor does not run for a constructor that throws.
    explicit DepthGuard(CArchive& ar) : ctx(CurrentReadContext()) {
        if (!ctx) return;
        if (++ctx->depth > kMaxGroupDepth) {
            --ctx->depth;
            throw CArchiveException(CArchiveException::generic, "groups nested deeper than 64");
        }
        (void)ar;
    }
    // Restores the depth on normal exit and when reading the children throws, so sibling groups
    // start from the same level.
    ~DepthGuard() {
        if (ctx) --ctx->depth;
    }
};

void WriteChildren(CArchive& ar, const std::vector<std::unique_ptr<CNdControl>>& v) {
    // The count is capped to fit int16, and the loop uses the same cap so the count matches the
    // objects written. With 40000 children, 32767 are written and the rest are dropped.
    ar << int16_t(std::min<size_t>(v.size(), 32767));
    for (size_t i = 0; i < std::min<size_t>(v.size(), 32767); ++i) ar.WriteObject(v[i].get());
}

int16_t ReadCount16(CArchive& ar) {
    int16_t n;
    ar >> n;
    return n;
}

NdRect UnionOf(const NdRect& a, const NdRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Reads the control's own GetBounds, which for some shapes includes pen or pipe margins beyond the
// stored rectangle.
NdRect BoundsOf(const CNdControl& e) {
    CBaseRect b;
    e.GetBounds(b);
    return b.GetRect();
}
}  // namespace

// ---- groups ----------------------------------------------------------------------------

void CNdUnion::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    // Base fields come first, then the child list; loading reads them in the same order.
    if (ar.IsStoring()) return WriteChildren(ar, children);
    // Held for the rest of the load, so nested groups read inside ReadObjects count against the
    // limit.
    DepthGuard depth(ar);
    children = ReadObjects<CNdControl>(ar, ReadCount16(ar));
    // Any nested group, including a CNdParamUnion, is replaced by its leaves, and null entries are
    // dropped. For example, [A, G{B, G2{C}}, D] becomes [A, B, C, D].
    FlattenGroups();
}

void CNdUnion::FlattenGroups() {
    if (children.empty()) return;
    std::vector<std::unique_ptr<CNdControl>> flat;
    // std::function lets the lambda call itself. Moving leaves nulls behind in the nested groups,
    // which are destroyed when children is reassigned.
    std::function<void(std::vector<std::unique_ptr<CNdControl>>&)> walk = [&](auto& list) {
        for (auto& c : list) {
            if (!c) continue;
            if (auto* g = dynamic_cast<CNdUnion*>(c.get())) walk(g->children);
            else flat.push_back(std::move(c));
        }
    };
    walk(children);
    children = std::move(flat);
}

// The group's rectangle is scaled first; each child is then mapped from the original `from` onto
// the group's new normalized rectangle.
void CNdUnion::ScaleRect(const NdRect& from, const NdRect& to) {
    CNdControl::ScaleRect(from, to);
    const NdRect mine = GetNormRectOf();
    for (auto& c : children) c->ScaleRect(from, mine);
}

// Passes the caller's brush and pen to every child, whereas Draw lets each child use its own.
void CNdUnion::DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p) {
    for (auto& c : children) c->DrawShape(dc, b, p);
}

void CNdUnion::Draw(draw::DC& dc) {
    for (auto& c : children) c->Draw(dc);
}

// `o` must be a CNdUnion; its children are deep-copied with Clone and replace the current ones.
void CNdUnion::CopyOwn(const CNdControl& o) {
    children.clear();
    for (const auto& c : static_cast<const CNdUnion&>(o).children) children.emplace_back(c->Clone());
}

// ---- library elements ------------------------------------------------------------------

void CNdLibItem::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    if (ar.IsStoring()) {
        WriteChildren(ar, children);
        ar << int16_t(geometry.size());
        for (const auto& g : geometry) ar.WriteObject(g.get());
        ar << int16_t(params.size());
        for (const Param& p : params) {
            ar << p.code;
            ar.WriteCString(p.text);
        }
        return;
    }
    // The stored order is base fields, children, geometry, then each parameter as a code followed
    // by its text.
    DepthGuard depth(ar);
    children = ReadObjects<CNdControl>(ar, ReadCount16(ar));
    geometry = ReadObjects<CBaseRect>(ar, ReadCount16(ar));
    params.clear();
    const int16_t n = ReadCount16(ar);
    if (n > 0) ar.RequireRemaining(uint64_t(n), 3);
    // A zero or negative count reads no parameters.
    for (int16_t i = 0; i < n; ++i) {
        Param p;
        ar >> p.code;
        p.text = ar.ReadCString();
        params.push_back(std::move(p));
    }
}

// With no children, only normalization happens. Otherwise the rectangle becomes the union of all
// child bounds.
void CNdLibItem::RecalcRect() {
    Normalize();
    if (children.empty()) return;
    NdRect r = BoundsOf(*children[0]);
    for (const auto& c : children) r = UnionOf(r, BoundsOf(*c));
    SetRect(r.left, r.top, r.right, r.bottom);
}

// With no children, scaling is skipped entirely. Children are scaled with the same from/to, and
// RecalcRect then replaces the base-scaled rectangle with their union.
void CNdLibItem::ScaleRect(const NdRect& from, const NdRect& to) {
    if (children.empty()) return;
    CNdControl::ScaleRect(from, to);
    for (auto& c : children) c->ScaleRect(from, to);
    RecalcRect();
}

// The given brush and pen are ignored; each child draws with its own.
void CNdLibItem::DrawShape(draw::DC& dc, const draw::Brush&, const draw::Pen&) {
    for (auto& c : children) c->Draw(dc);
}

void CNdLibItem::CopyOwn(const CNdControl& o) {
    const auto& r = static_cast<const CNdLibItem&>(o);
    children.clear();
    geometry.clear();
    for (const auto& c : r.children) children.emplace_back(c->Clone());
    for (const auto& g : r.geometry) geometry.push_back(std::make_unique<CBaseRect>(g->left, g->top, g->right, g->bottom));
    params = r.params;
}

// ---- the picture -----------------------------------------------------------------------

void CNdPicture::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    if (ar.IsStoring()) {
        // An unsigned count, capped at 65535 and matched by the loop's cap.
        ar << uint16_t(std::min<size_t>(elements.size(), 65535));
        for (size_t i = 0; i < std::min<size_t>(elements.size(), 65535); ++i) ar.WriteObject(elements[i].get());
        return;
    }
    uint16_t n;
    ar >> n;
    // Clear collapses the rectangle read by the base to its top-left corner. Loading does not
    // recompute it from the elements.
    Clear();
    elements = ReadObjects<CNdControl>(ar, n);
}

void CNdPicture::RecalcRect() {
    Normalize();
    if (elements.empty()) return;
    NdRect r = BoundsOf(*elements[0]);
    for (const auto& e : elements) r = UnionOf(r, BoundsOf(*e));
    SetRect(r.left, r.top, r.right, r.bottom);
}

void CNdPicture::Clear() {
    elements.clear();
    // Zero width and height at the current top-left corner.
    right = left, bottom = top;
}

void CNdPicture::IncludeInRect(const CNdControl& e) {
    const NdRect b = BoundsOf(e);
    // Runs after the element is stored, so a size above 1 means other elements exist. Bounds
    // (10,10,50,40) then (0,20,30,60) give (10,10,50,40), then (0,10,50,60).
    const NdRect r = elements.size() > 1 ? UnionOf(GetRect(), b) : b;
    SetRect(r.left, r.top, r.right, r.bottom);
}

// Takes ownership of `e`; a null pointer is ignored.
void CNdPicture::AddObject(CNdControl* e) {
    if (!e) return;
    elements.emplace_back(e);
    IncludeInRect(*e);
}

void CNdPicture::InsertAt(size_t n, CNdControl* e) {
    if (!e) return;
    // An index at or past the end appends.
    if (n < elements.size()) elements.emplace(elements.begin() + ptrdiff_t(n), e);
    else elements.emplace_back(e);
    IncludeInRect(*e);
}

int CNdPicture::IndexOf(const CNdControl* e) const {
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i].get() == e) return int(i);
    return -1;
}

std::unique_ptr<CNdControl> CNdPicture::RemoveAt(size_t n) {
    // Out of range returns null and leaves the picture unchanged; otherwise ownership passes to
    // the caller and the rectangle is recomputed.
    if (n >= elements.size()) return nullptr;
    std::unique_ptr<CNdControl> e = std::move(elements[n]);
    elements.erase(elements.begin() + ptrdiff_t(n));
    RecalcRect();
    return e;
}

CNdControl* CNdPicture::HitTest(NdPoint p) const {
    // Searches from last to first, so the element drawn on top wins. The `i-- > 0` form stops
    // cleanly on an empty list.
    for (size_t i = elements.size(); i-- > 0;)
        if (elements[i]->PtInRect(p)) return elements[i].get();
    return nullptr;
}

void CNdPicture::CopyOwn(const CNdControl& o) {
    // `o` must be a CNdPicture; elements are cloned and the rectangle rebuilt from them.
    Clear();
    for (const auto& e : static_cast<const CNdPicture&>(o).elements) elements.emplace_back(e->Clone());
    RecalcRect();
}

// ---- the document ----------------------------------------------------------------------

void CNdPicDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Written as top, bottom, left, right in 16 bits; reading rebuilds {left, top, right,
        // bottom} from that order.
        ar << int16_t(rect.top) << int16_t(rect.bottom) << int16_t(rect.left) << int16_t(rect.right);
        ar.WriteFixedText(name, kNameUnits);
        ar.WriteFixedText(comment, kCommentUnits);
        ar << kind << background << hasTitle << borderWidth << borderLight << borderDark << titleId;
    } else {
        int16_t t, b, l, r;
        ar >> t >> b >> l >> r;
        rect = {l, t, r, b};
        name = ar.ReadFixedText(kNameUnits);
        comment = ar.ReadFixedText(kCommentUnits);
        ar >> kind >> background >> hasTitle >> borderWidth >> borderLight >> borderDark >> titleId;
    }
    // The picture, period, open, cyclic and close follow in the same order for both directions, so
    // the two branches must stay in step.
    picture.Serialize(ar);
    if (ar.IsStoring()) ar << period;
    else ar >> period;
    open.Serialize(ar);
    cyclic.Serialize(ar);
    close.Serialize(ar);
}

}  // namespace nd::rt
