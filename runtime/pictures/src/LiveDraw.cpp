// The live operations of the element base class.
#include "nd/rtpictures/LiveDraw.h"

#include <algorithm>
#include <cmath>

#include "nd/rtpictures/RtObjects.h"
#include "nd/rtpictures/RtPicture.h"

namespace nd::rt {

// Each non-null link is given the element's rectangle as it stands at the time of the call.
void CNdControl::EvaluateLinks() {
    const NdRect r = GetRect();
    for (auto& l : links)
        if (l) l->Evaluate(r);
}

namespace {

// Grown widens every side by m; Normal orders the corners so that left <= right and top <= bottom.
NdRect Grown(const NdRect& r, int m) { return {r.left - m, r.top - m, r.right + m, r.bottom + m}; }
NdRect Moved(const NdRect& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
NdRect Normal(const NdRect& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// Null when no link sits under that bit or when it is of another type.
template <class L>
L* LinkOf(const CNdControl& e, uint16_t bit) {
    return dynamic_cast<L*>(e.FindLink(bit));
}

}  // namespace

// sizeState packs two signed 16-bit halves: w in the low half and high in the high half. Edge
// anchors set one side w away from the opposite edge: SA_Top keeps the bottom edge and SA_Bottom
// keeps the top. SA_Centre takes high as half-width and w as half-height; e.g. (0,0,100,50) with
// 0x000A0005 gives (40,20,60,30). Unknown anchors return the normalised rectangle unchanged.
NdRect AnchoredRect(const NdRect& rect, int anchor, int32_t sizeState) {
    const NdRect n = Normal(rect);
    const int w = int16_t(sizeState & 0xFFFF), high = int16_t(uint32_t(sizeState) >> 16);
    const int cx = (n.left + n.right) / 2, cy = (n.top + n.bottom) / 2;
    NdRect r = n;
    switch (anchor) {
    case SA_Left: r.right = n.left + w; break;
    case SA_Right: r.left = n.right - w; break;
    case SA_Top: r.top = n.bottom - w; break;
    case SA_Bottom: r.bottom = n.top + w; break;
    case SA_Centre: r = {cx - high, cy - w, cx + high, cy + w}; break;
    case SA_HCentre: r.left = cx - w, r.right = cx + w; break;
    case SA_VCentre: r.top = cy - w, r.bottom = cy + w; break;
    default: break;
    }
    return r;
}

static NdRect SizedRect(const CAniSize& s, const NdRect& rect, int32_t state) { return AnchoredRect(rect, s.anchor, state); }

// The element's own bounds, with no link effects.
static NdRect BoundsOf(const CNdControl& e) {
    CBaseRect b;
    e.GetBounds(b);
    return b.GetRect();
}

// amount is in pixels from the named edge; e.g. (0,0,100,50) with FD_Bottom and 20 gives
// (0,30,100,50). An unknown direction returns the whole rectangle.
NdRect FilledPart(const NdRect& rect, int direction, int amount) {
    NdRect r = Normal(rect);
    switch (direction) {
    case FD_Left: r.right = r.left + amount; break;
    case FD_Right: r.left = r.right - amount; break;
    case FD_Bottom: r.top = r.bottom - amount; break;
    case FD_Top: r.bottom = r.top + amount; break;
    default: break;
    }
    return r;
}

// The four corners are turned about centre with y measured upward, so positive degrees turn
// counter-clockwise on screen. Floor and ceil round outward so the box covers every corner; a
// 10x20 rectangle turned 90 degrees gives a box about 20 wide and 10 high.
NdRect TurnedBounds(const NdRect& r, int degrees, NdPoint centre) {
    const double rad = degrees * 0.0174533, cs = std::cos(rad), sn = std::sin(rad);
    double l = 1e18, t = 1e18, rr = -1e18, b = -1e18;
    for (NdPoint p : {NdPoint{r.left, r.top}, NdPoint{r.right, r.top}, NdPoint{r.left, r.bottom}, NdPoint{r.right, r.bottom}}) {
        const double dx = p.x - centre.x, dy = centre.y - p.y;
        const double x = dx * cs - dy * sn + centre.x, y = centre.y - (dx * sn + dy * cs);
        l = std::min(l, x), rr = std::max(rr, x), t = std::min(t, y), b = std::max(b, y);
    }
    return {int(std::floor(l)), int(std::floor(t)), int(std::ceil(rr)), int(std::ceil(b))};
}

// The pivot is the rectangle's middle moved by the link's centre offset.
static NdRect TurnedAbout(const NdRect& r, int degrees, NdPoint offset) {
    return TurnedBounds(r, degrees, {(r.left + r.right) / 2 + offset.x, (r.top + r.bottom) / 2 + offset.y});
}

// With before set, the previous offsets are used, giving the place the element was last drawn.
static NdPoint ShiftOf(const CNdControl& e, bool before) {
    NdPoint d{0, 0};
    if (auto* h = LinkOf<CAniHShift>(e, LMB_HShift)) d.x = before ? h->GetOffsetBefore() : h->GetOffset();
    if (auto* v = LinkOf<CAniVShift>(e, LMB_VShift)) d.y = before ? v->GetOffsetBefore() : v->GetOffset();
    return d;
}

// Hidden when a hide link's state is 0, or when a blink link is blinking in phase 0.
bool LiveHidden(const CNdControl& e) {
    if (auto* h = LinkOf<CAniHide>(e, LMB_Hide); h && !h->GetState()) return true;
    if (auto* b = LinkOf<CAniBlink>(e, LMB_Blink); b && b->blinking && !b->phase) return true;
    return false;
}

// Same order as DrawLive: hide empties the bounds; otherwise shift first, then size, or rotation
// only when there is no size link. The margin uses the linked pen's width only while the pen index
// differs from the previous one.
void CNdControl::GetLiveBounds(CBaseRect& out) const {
    GetBounds(out);
    if (GetLinkCount() == 0) return;
    int m = pen.width + 2;
    if (auto* h = LinkOf<CAniHide>(*this, LMB_Hide); h && !h->GetState()) {
        out.SetRectEmpty();
        return;
    }
    NdRect r = out.GetRect();
    const NdPoint d = ShiftOf(*this, false);
    r = Moved(r, d.x, d.y);
    if (auto* s = LinkOf<CAniSize>(*this, LMB_Size))
        r = SizedRect(*s, r, s->GetSizeState());
    else if (auto* t = LinkOf<CAniRotate>(*this, LMB_Rotate))
        r = TurnedAbout(r, t->GetAngle(), t->GetCentreOffset());
    if (auto* p = LinkOf<CAniPen>(*this, LMB_Pen); p && p->pens.index != p->pens.indexBefore && p->GetEntry())
        m = p->GetEntry()->pen.width + 2;
    r = Grown(r, m);
    out.SetRect(r.left, r.top, r.right, r.bottom);
}

// With no links the plain Draw is used. Otherwise the element is shifted, sized and given linked
// pens and brushes, drawn, then restored, so no link change outlives the call.
void CNdControl::DrawLive(draw::DC& dc) {
    if (GetLinkCount() == 0) return Draw(dc);
    if (LiveHidden(*this)) return;
    // The links change the element only for this drawing.
    const CBaseRect savedRect(left, top, right, bottom);
    CNdBrush savedBrush, fillBrush;
    savedBrush.CopyFrom(&brush);
    const CNdPen savedPen = pen;

    const NdPoint d = ShiftOf(*this, false);
    Offset(d.x, d.y);
    if (auto* s = LinkOf<CAniSize>(*this, LMB_Size)) {
        // The size target comes from the normalised rectangle after the shift.
        const NdRect from = GetRect(), to = SizedRect(*s, GetNormRectOf(), s->GetSizeState());
        ScaleRect(from, to);
    }
    auto* fill = LinkOf<CAniFill>(*this, LMB_Fill);
    if (fill) fillBrush.CopyFrom(&fill->brush);
    if (auto* p = LinkOf<CAniPen>(*this, LMB_Pen); p && p->GetEntry()) pen.CopyFrom(&p->GetEntry()->pen);
    // With a fill link the brush link colours only the filled part and the base brush stays.
    if (auto* b = LinkOf<CAniBrush>(*this, LMB_Brush); b && b->GetEntry())
        (fill ? fillBrush : brush).CopyFrom(&b->GetEntry()->brush);

    const int oldMode = dc.SetBkMode(draw::TRANSPARENT);
    if (auto* t = LinkOf<CAniRotate>(*this, LMB_Rotate)) {
        // A turned element is drawn as its outline, without a filled part.
        CNdPoly outline;
        outline.points = GetRotatedOutline(t->GetAngle(), t->centreX, t->centreY, false);
        outline.DrawShape(dc, GetGdiBrush(), GetGdiPen());
    } else {
        DrawShape(dc, GetGdiBrush(), GetGdiPen());
        if (fill) PaintFilledPart(dc, *this, FilledPart(GetRect(), fill->direction, fill->amount), fillBrush, GetGdiPen());
    }
    dc.SetBkMode(oldMode);
    // Restoring rect, brush and pen undoes every change made above.
    AssignRectOf(savedRect);
    brush.CopyFrom(&savedBrush);
    pen = savedPen;
}

// Works out which screen areas changed since the previous values of each link and invalidates
// their old and new places. It returns early when the only links present did not change.
void CNdControl::InvalidateLive(ILiveWindow& wnd, draw::DC* dc) {
    (void)dc;
    const int m = pen.width + 2;
    NdRect now = BoundsOf(*this), old = now;
    bool changed = false;
    if (FindLink(LMB_HShift) || FindLink(LMB_VShift)) {
        const NdPoint d = ShiftOf(*this, false), p = ShiftOf(*this, true);
        const bool same = d.x == p.x && d.y == p.y;
        // Only shift links, and they did not move.
        if (same && (linkMask & ~(LMB_HShift | LMB_VShift)) == 0) return;
        now = Moved(now, d.x, d.y), old = Moved(old, p.x, p.y);
        changed = !same;
    }
    if (auto* t = LinkOf<CAniRotate>(*this, LMB_Rotate)) {
        const bool turned = t->GetAngle() != t->GetAngleBefore();
        // Rotation takes precedence over size, as in GetLiveBounds.
        if (!turned && linkMask == LMB_Rotate && !changed) return;
        changed |= turned;
        now = TurnedAbout(now, t->GetAngle(), t->GetCentreOffset());
        old = TurnedAbout(old, t->GetAngleBefore(), t->GetCentreOffset());
    } else if (auto* s = LinkOf<CAniSize>(*this, LMB_Size)) {
        const bool resized = s->GetSizeState() != s->GetSizeStateBefore();
        if (!resized && linkMask == LMB_Size && !changed) return;
        changed |= resized;
        now = SizedRect(*s, now, s->GetSizeState());
        old = SizedRect(*s, old, s->GetSizeStateBefore());
    }
    auto* fill = LinkOf<CAniFill>(*this, LMB_Fill);
    auto filledOfNow = [&] {
        // The larger of the two amounts covers both the old and new fill, whether it grew or
        // shrank.
        return FilledPart(now, fill->direction, std::max(fill->amount, fill->amountBefore));
    };
    auto* blink = LinkOf<CAniBlink>(*this, LMB_Blink);
    auto* pens = LinkOf<CAniPen>(*this, LMB_Pen);
    auto* brushes = LinkOf<CAniBrush>(*this, LMB_Brush);
    // A hide toggle always repaints the old place, and the new place only if the element also
    // moved.
    if (auto* h = LinkOf<CAniHide>(*this, LMB_Hide); h && h->GetState() != h->GetStateBefore()) {
        LiveInputVisibility(wnd, dc, *this, h->GetState() != 0);
        if (changed) wnd.InvalidateRect(Grown(now, m));
        wnd.InvalidateRect(Grown(old, m));
    } else if (changed || (blink && (blink->blinking || blink->blinkingBefore)) ||
               (pens && pens->pens.index != pens->pens.indexBefore)) {
        wnd.InvalidateRect(Grown(now, m));
        wnd.InvalidateRect(Grown(old, m));
    } else if (brushes && brushes->brushes.index != brushes->brushes.indexBefore) {
        wnd.InvalidateRect(Grown(fill ? filledOfNow() : now, m));
    } else if (fill && fill->amount != fill->amountBefore) {
        wnd.InvalidateRect(Grown(filledOfNow(), m));
    }
}

// Repaints only when AdvancePhase reports true for the elapsed time. The size link is not applied,
// and the margin is pen width + 5 rather than + 2.
void CNdControl::BlinkStep(ILiveWindow& wnd, int elapsedMs) {
    auto* b = LinkOf<CAniBlink>(*this, LMB_Blink);
    if (!b || !b->blinking || !b->AdvancePhase(elapsedMs)) return;
    const NdPoint d = ShiftOf(*this, false), p = ShiftOf(*this, true);
    const NdRect bounds = BoundsOf(*this);
    NdRect now = Moved(bounds, d.x, d.y), old = Moved(bounds, p.x, p.y);
    if (auto* t = LinkOf<CAniRotate>(*this, LMB_Rotate)) {
        now = TurnedAbout(now, t->GetAngle(), t->GetCentreOffset());
        old = TurnedAbout(old, t->GetAngleBefore(), t->GetCentreOffset());
    }
    wnd.InvalidateRect(Grown(now, pen.width + 5));
    wnd.InvalidateRect(Grown(old, pen.width + 5));
}

// The high byte of linkSubKinds holds the output kind and the low byte the input kind; the input
// link is taken to be the last link.
void CNdControl::ApplyLanguage(ILiveWindow& wnd) {
    const CLanguageMgr* lang = wnd.Language();
    if (!lang) return;
    if ((linkMask & LMB_Output) && (linkSubKinds >> 8) == RTO_Disc)
        if (auto* d = dynamic_cast<CAniDiscOut*>(GetLink(LMB_Output))) FetchOnOffTexts(d->texts, *lang);
    if ((linkMask & LMB_Input) && (linkSubKinds & 0xFF) == RTI_Disc)
        if (auto* d = dynamic_cast<CEvtDisc*>(GetLastLink())) FetchOnOffTexts(d->texts, *lang);
}

// ---- groups ----------------------------------------------------------------------------

void CNdUnion::DrawLive(draw::DC& dc) {
    if (GetLinkCount() == 0) return Draw(dc);
    if (LiveHidden(*this)) return;
    // Offset and ScaleRect move the children, so these links trigger the saving below.
    constexpr uint16_t kMoves = LMB_HShift | LMB_VShift | LMB_Size | LMB_Rotate;
    // Moving the group moves its children: they are put back from copies afterwards.
    std::vector<std::unique_ptr<CNdControl>> saved;
    const CBaseRect savedRect(left, top, right, bottom);
    if (linkMask & kMoves)
        for (const auto& c : children) saved.emplace_back(c->Clone());

    const NdPoint d = ShiftOf(*this, false);
    if (d.x || d.y) {
        Offset(d.x, d.y);
        for (auto& c : children) c->Offset(d.x, d.y);
    }
    if (auto* s = LinkOf<CAniSize>(*this, LMB_Size)) {
        CBaseRect b;
        GetBounds(b);
        // The group scales from its bounds to the sized rectangle, taking the children with it.
        ScaleRect(b.GetRect(), SizedRect(*s, b.GetRect(), s->GetSizeState()));
    }
    const CNdPen* linkPen = nullptr;
    const CNdBrush* linkBrush = nullptr;
    if (auto* p = LinkOf<CAniPen>(*this, LMB_Pen); p && p->GetEntry()) linkPen = &p->GetEntry()->pen;
    if (auto* b = LinkOf<CAniBrush>(*this, LMB_Brush); b && b->GetEntry()) linkBrush = &b->GetEntry()->brush;

    const int oldMode = dc.SetBkMode(draw::TRANSPARENT);
    if (auto* t = LinkOf<CAniRotate>(*this, LMB_Rotate)) {
        // Every child turns about the group's centre plus the link's offsets, each drawn in the
        // linked pen or brush if set, else its own.
        const NdPoint c = GetCenter();
        const int x = c.x + t->centreX, y = c.y + t->centreY;
        for (auto& child : children) {
            CNdPoly outline;
            outline.points = child->GetRotatedOutline(t->GetAngle(), x, y, true);
            outline.SetPen(linkPen ? *linkPen : child->pen);
            outline.SetBrush(linkBrush ? linkBrush : &child->brush);
            outline.Draw(dc);
        }
    } else {
        for (auto& child : children)
            child->DrawShape(dc, linkBrush ? linkBrush->GetGdiBrush() : child->GetGdiBrush(),
                             linkPen ? linkPen->GetGdiPen() : child->GetGdiPen());
    }
    dc.SetBkMode(oldMode);
    AssignRectOf(savedRect);
    // The originals are replaced by clones, so any pointer to a child taken before the call no
    // longer points into the group.
    if (linkMask & kMoves) children = std::move(saved);
}

// One tracking frame for the whole program: only one element is pressed at a time, and
// only on the user-interface thread.
static NdRect g_trackRect;

// NOTXORPEN makes a second draw at the same rectangle erase the first, which is how EndTrack
// removes the frame.
static void DrawFrameAt(draw::DC& dc, const NdRect& r) {
    const int rop = dc.SetROP2(draw::R2_NOTXORPEN);
    const draw::Pen pen = dc.SelectPen({draw::PS_DOT, 1, 0});
    const draw::Brush brush = dc.SelectBrush(draw::NullBrush());
    dc.Rectangle(r);
    dc.SelectBrush(brush);
    dc.SelectPen(pen);
    dc.SetROP2(rop);
}

// Empty when no element is pressed.
NdRect CNdControl::TrackRect() { return g_trackRect; }

// Only an element whose last link is an input event reacts; it is marked pressed and framed at its
// live bounds.
void CNdControl::Press(ILiveWindow&, draw::DC& dc, int) {
    auto* input = (linkMask & LMB_Input) ? dynamic_cast<CNdEvent*>(GetLastLink()) : nullptr;
    if (!input) return;
    input->pressed = true;
    DrawTrackRect(dc);
}

// The frame is taken away where it was drawn: the element may have moved, or been
// hidden (no bounds at all), since it was pressed.
void CNdControl::EndTrack(draw::DC* dc) {
    auto* input = (linkMask & LMB_Input) ? dynamic_cast<CNdEvent*>(GetLastLink()) : nullptr;
    // The pressed check keeps the frame from being XORed a second time, which would draw it back.
    if (!input || !input->pressed) return;
    input->pressed = false;
    if (dc && !g_trackRect.IsEmpty()) DrawFrameAt(*dc, g_trackRect);
    g_trackRect = {};
}

// Release only ends the tracking; the window argument is not used.
void CNdControl::Release(draw::DC& dc, ILiveWindow*) { EndTrack(&dc); }

void CNdControl::DrawTrackRect(draw::DC& dc) {
    CBaseRect live;
    GetLiveBounds(live);
    // Stored so EndTrack can erase the frame at this exact place.
    g_trackRect = live.GetRect();
    DrawFrameAt(dc, g_trackRect);
}

}  // namespace nd::rt
