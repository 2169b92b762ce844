// The push button (bevelled face or library pictures), the image and the ellipse with its
// gradient clipped to the ellipse.
#include <algorithm>

#include "DcSelection.h"
#include "nd/rtpictures/BitmapMgr.h"
#include "nd/rtpictures/RtObjects.h"
#include "nd/runtime/LanguageMgr.h"

namespace nd::rt {

ND_IMPLEMENT_DYNCREATE(CNdButton, CNdControl, 100)
ND_IMPLEMENT_DYNCREATE(CNdGraphic, CNdControl, 100)

namespace {

// Shared by all buttons and images; while it is null they draw no library picture. It is only
// stored here and never freed.
CBitmapMgr* gLiveBitmaps = nullptr;

// Red goes in the low byte and blue in the high, matching how DrawBevel unpacks channels.
draw::ColorRef Rgb(int r, int g, int b) { return draw::ColorRef(r | (g << 8) | (b << 16)); }
NdRect Grown(const NdRect& r, int m) { return {r.left - m, r.top - m, r.right + m, r.bottom + m}; }

}  // namespace

void SetLiveBitmaps(CBitmapMgr* mgr) { gLiveBitmaps = mgr; }
CBitmapMgr* LiveBitmaps() { return gLiveBitmaps; }

// ---- button ----------------------------------------------------------------------------

CNdControl* CNdButton::Clone() const {
    auto* c = new CNdButton;
    c->CopyButtonFrom(*this);
    return c;
}

void CNdButton::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    // A button has no outline, so the pen read from the file is replaced with a 1-pixel null pen.
    // Field order must match between storing and loading.
    if (ar.IsLoading()) pen.width = 1, pen.style = draw::PS_NULL;
    font.Serialize(ar);
    if (ar.IsStoring()) {
        ar << spare[0] << spare[1] << bevel << options << captionId << armedColour << downColour << disabledColour;
        for (int32_t p : pictures) ar << p;
        return;
    }
    ar >> spare[0] >> spare[1] >> bevel >> options >> captionId >> armedColour >> downColour >> disabledColour;
    for (int32_t& p : pictures) ar >> p;
    // Only the id is stored; the text is looked up again on each load.
    caption = RtText(captionId);
}

void CNdButton::CopyButtonFrom(const CNdButton& o) { CopyFrom(o); }

// The caption's text id goes with the copy: a group redrawn from copies would otherwise
// lose its buttons' captions at the next language switch.
void CNdButton::CopyOwn(const CNdControl& o) {
    const auto& b = static_cast<const CNdButton&>(o);
    std::copy(std::begin(b.spare), std::end(b.spare), spare);
    bevel = b.bevel, options = b.options, enabled = b.enabled, down = b.down;
    caption = b.caption;
    captionId = b.captionId;
    font.CopyFrom(&b.font);
    armedColour = b.armedColour, downColour = b.downColour, disabledColour = b.disabledColour;
    std::copy(std::begin(b.pictures), std::end(b.pictures), pictures);
}

// Down wins over enabled, and enabled picks armed or normal; otherwise the disabled picture is
// used. A -1 entry falls back to the normal picture, so a disabled button with no disabled picture
// shows the normal one.
int32_t CNdButton::StatePicture() const {
    const int32_t normal = pictures[PicNormal];
    int32_t p;
    if (down) p = pictures[PicDown];
    else if (enabled) p = armed ? pictures[PicArmed] : normal;
    else p = pictures[PicDisabled];
    return p == -1 ? normal : p;
}

void CNdButton::DrawBevel(draw::DC& dc, const CNdBrush& b, bool isDown) {
    const int r = b.colour & 0xFF, g = (b.colour >> 8) & 0xFF, bl = (b.colour >> 16) & 0xFF;
    // The light edge is halfway to white and the dark edge is half the face colour: a red channel
    // of 200 gives 228 and 100.
    const draw::Pen light{draw::PS_SOLID, 1, Rgb(128 + r / 2, 128 + g / 2, 128 + bl / 2)};
    const draw::Pen dark{draw::PS_SOLID, 1, Rgb(r / 2, g / 2, bl / 2)};
    {
        CNdRndRect face(left, top, right, bottom);
        face.SetBrush(&b);
        face.Draw(dc);
    }
    const int w = GetWidth(), h = GetHeight();
    // Bevel depth is capped at a quarter of the shorter side: 40 by 20 with bevel 8 gives 5 lines.
    const int n = std::min(w / 4 < h / 4 ? w / 4 : h / 4, bevel);
    if (n <= 0) return;
    // A raised button has light top-left edges and dark bottom-right edges; a pressed button swaps
    // them.
    const draw::Pen old = dc.SelectPen(isDown ? dark : light);
    for (int i = 0; i < n; ++i) {
        dc.MoveTo(left + i, top);
        dc.LineTo(left + i, bottom - i);
        dc.MoveTo(left, top + i);
        dc.LineTo(right - i, top + i);
    }
    dc.SelectPen(isDown ? light : dark);
    for (int i = 0; i < n; ++i) {
        dc.MoveTo(left + i, bottom - i);
        dc.LineTo(right, bottom - i);
        dc.MoveTo(right - i, top + i);
        dc.LineTo(right - i, bottom + 1);
    }
    dc.SelectPen(old);
}

void CNdButton::DrawShape(draw::DC& dc, const draw::Brush&, const draw::Pen&) {
    const int oldMode = dc.SetBkMode(draw::TRANSPARENT);
    // Bit 0 of options picks library pictures over the bevelled face.
    if (options & 1) {
        if (CBitmapMgr* lib = LiveBitmaps()) lib->DrawBitmap(dc, StatePicture(), left, top, GetWidth(), GetHeight());
    } else {
        DrawBevel(dc, brush, down != 0);
    }
    if (!caption.empty()) {
        const NdPoint c = GetCenter();
        const draw::LogFont oldFont = dc.SelectFont(font.CreateGdiFont());
        const draw::Size s = dc.GetTextExtent(caption);
        const int shift = down ? 1 : 0;
        // The caption is centred and nudged 1 pixel down and right while the button is pressed.
        NdRect at{c.x - s.cx / 2 + shift, c.y - s.cy / 2 + shift, 0, 0};
        at.right = at.left + s.cx, at.bottom = at.top + s.cy;
        // Colour precedence is disabled, then down, then armed, then the font colour.
        const int32_t colour = !enabled ? disabledColour : down ? downColour : armed ? armedColour : font.colour;
        const draw::ColorRef oldColour = dc.SetTextColor(draw::ColorRef(colour));
        const int saved = dc.SaveDC();
        // DT_NOCLIP leaves clipping to this 5-pixel inset, and SaveDC/RestoreDC undo the clip
        // afterwards.
        dc.IntersectClipRect(left + 5, top + 5, right - 5, bottom - 5);
        dc.DrawText(caption, at, draw::DT_LEFT | draw::DT_SINGLELINE | draw::DT_NOPREFIX | draw::DT_NOCLIP);
        dc.RestoreDC(saved);
        dc.SetTextColor(oldColour);
        dc.SelectFont(oldFont);
    }
    dc.SetBkMode(oldMode);
}

void CNdButton::Press(ILiveWindow& wnd, draw::DC& dc, int byKey) {
    // armed makes StatePicture and the caption colour show the armed state until Release.
    armed = 1;
    wnd.InvalidateRect(GetRect());
    CNdControl::Press(wnd, dc, byKey);
}

void CNdButton::Release(draw::DC& dc, ILiveWindow* wnd) {
    // Invalidation uses the live bounds, so a shifted button repaints where it is shown.
    armed = 0, down = 0;
    if (wnd) {
        CBaseRect live;
        GetLiveBounds(live);
        wnd->InvalidateRect(live.GetRect());
    }
    CNdControl::Release(dc, wnd);
}

void CNdButton::DrawLive(draw::DC& dc) {
    // A button with no links is drawn as stored, and a hidden linked button draws nothing.
    if (GetLinkCount() == 0) return Draw(dc);
    if (LiveHidden(*this)) return;
    const NdPoint d = LiveShift(*this, false);
    // The shift is undone after drawing so the stored geometry stays unchanged.
    Offset(d.x, d.y);
    DrawShape(dc, GetGdiBrush(), GetGdiPen());
    Offset(-d.x, -d.y);
}

void CNdButton::InvalidateLive(ILiveWindow& wnd, draw::DC* dc) {
    // Areas are grown by the pen width plus 2 pixels on each side.
    const int m = pen.width + 2;
    bool changed = false;
    if (auto* en = dynamic_cast<const CAniEnable*>(FindLink(LMB_Enable)); en && en->GetState() != en->GetStateBefore()) {
        const auto* input = dynamic_cast<const CNdEvent*>(FindLink(LMB_Input));
        // The button is enabled only while the enable link is on and the window grants access to
        // the input link's group (group 0 when there is no input link). It is recomputed only when
        // the enable state changed.
        const int32_t now = en->GetState() && wnd.CheckAccess(input ? input->group : 0) ? 1 : 0;
        changed = now != enabled;
        enabled = now;
    }
    CBaseRect bounds;
    GetBounds(bounds);
    NdRect nowRect = bounds.GetRect(), oldRect = nowRect;
    // Stops when LiveShiftAreas reports nothing to repaint. The last argument is true when the
    // button has no links other than shifts.
    if (!LiveShiftAreas(*this, nowRect, oldRect, changed, (linkMask & ~(LMB_HShift | LMB_VShift)) == 0)) return;
    auto* blink = dynamic_cast<const CAniBlink*>(FindLink(LMB_Blink));
    if (auto* h = dynamic_cast<const CAniHide*>(FindLink(LMB_Hide)); h && h->GetState() != h->GetStateBefore()) {
        LiveInputVisibility(wnd, dc, *this, h->GetState() != 0);
        if (!h->GetState()) armed = 0, down = 0;  // a hidden button cannot stay held
        if (changed) wnd.InvalidateRect(Grown(nowRect, m));
        wnd.InvalidateRect(Grown(oldRect, m));
    } else if (changed) {
        wnd.InvalidateRect(Grown(nowRect, m));
        wnd.InvalidateRect(Grown(oldRect, m));
    } else if (blink && blink->blinkingBefore && !blink->blinking) {
        wnd.InvalidateRect(oldRect);
    } else if (blink && blink->blinking) {
        wnd.InvalidateRect(Grown(oldRect, m));
    }
}

void CNdButton::ApplyLanguage(ILiveWindow& wnd) {
    // A zero caption id clears the caption. Without a language manager the caption is kept, but
    // the button is still repainted.
    if (const CLanguageMgr* lang = wnd.Language()) caption = captionId ? lang->GetText(uint32_t(captionId)) : UString();
    CBaseRect live;
    GetLiveBounds(live);
    wnd.InvalidateRect(live.GetRect());
}

// ---- image -----------------------------------------------------------------------------

void CNdGraphic::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    if (ar.IsLoading()) pen.width = 1, pen.style = draw::PS_NULL;
    if (ar.IsStoring()) ar << cornerW << cornerH << picture;
    else ar >> cornerW >> cornerH >> picture;
}

void CNdGraphic::CopyImageFrom(const CNdGraphic& o) { CopyFrom(o); }

void CNdGraphic::CopyOwn(const CNdControl& o) {
    const auto& g = static_cast<const CNdGraphic&>(o);
    // Corners go through the setters, so they are clamped against this image's own size at the
    // time of the call.
    SetCornerWidth(g.cornerW);
    SetCornerHeight(g.cornerH);
    picture = g.picture;
}

// The clamp also keeps the value within int16_t.
void CNdGraphic::SetCornerWidth(int w) { cornerW = int16_t(std::clamp(w, 0, std::min(GetWidth(), 32767))); }
void CNdGraphic::SetCornerHeight(int h) { cornerH = int16_t(std::clamp(h, 0, std::min(GetHeight(), 32767))); }

void CNdGraphic::ScaleRect(const NdRect& from, const NdRect& to) {
    const int fw = from.right - from.left, fh = from.bottom - from.top;
    // Corners scale with the rectangle: going from 100 to 50 wide turns cornerW 20 into 10,
    // truncated. A zero-width or zero-height source gives scale 0, so that corner becomes 0.
    const double sx = fw != 0 ? double(to.right - to.left) / fw : 0, sy = fh != 0 ? double(to.bottom - to.top) / fh : 0;
    cornerW = int16_t(int(cornerW * sx));
    cornerH = int16_t(int(cornerH * sy));
    CNdControl::ScaleRect(from, to);
}

void CNdGraphic::DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p) {
    // A picture of -1 means a plain rounded rectangle. With a picture set but no library, nothing
    // is drawn.
    if (picture != -1) {
        if (CBitmapMgr* lib = LiveBitmaps()) lib->DrawBitmap(dc, picture, left, top, GetWidth(), GetHeight());
        return;
    }
    PenAndBrush s(dc, b, p);
    dc.RoundRect(left, top, right, bottom, cornerW, cornerH);
}

void CNdGraphic::DrawLive(draw::DC& dc) {
    if (GetLinkCount() == 0) return Draw(dc);
    if (LiveHidden(*this)) return;
    // Shift, size and multi-picture links change the members Draw reads, so all of them are saved
    // here and restored after drawing.
    const CBaseRect savedRect(left, top, right, bottom);
    const int16_t savedW = cornerW, savedH = cornerH;
    const int32_t savedPicture = picture;
    const NdPoint d = LiveShift(*this, false);
    Offset(d.x, d.y);
    // Size is applied after the shift and anchored on the shifted, normalized rectangle.
    if (auto* s = dynamic_cast<const CAniSize*>(FindLink(LMB_Size)))
        ScaleRect(GetRect(), AnchoredRect(GetNormRectOf(), s->anchor, s->GetSizeState()));
    // Only images whose sub-kind high byte marks them as multi-picture take their picture from the
    // output link's current entry.
    if ((linkSubKinds >> 8) == RTO_MultiGraphic)
        if (auto* g = dynamic_cast<const CAniMultiGraphicOut*>(FindLink(LMB_Output)); g && g->GetEntry())
            picture = g->GetEntry()->picture;
    Draw(dc);
    AssignRectOf(savedRect);
    cornerW = savedW, cornerH = savedH, picture = savedPicture;
}

// An image's areas are not grown by its pen: it has none.
void CNdGraphic::InvalidateLive(ILiveWindow& wnd, draw::DC* dc) {
    bool changed = false;
    if (auto* g = dynamic_cast<const CAniMultiGraphicOut*>(FindLink(LMB_Output)))
        changed = g->pictures.index != g->pictures.indexBefore;
    CBaseRect bounds;
    GetBounds(bounds);
    NdRect now = bounds.GetRect(), old = now;
    // The last argument is true when the only links are the two shifts.
    if (!LiveShiftAreas(*this, now, old, changed, linkMask == (LMB_HShift | LMB_VShift))) return;
    if (auto* s = dynamic_cast<const CAniSize*>(FindLink(LMB_Size))) {
        const bool resized = s->GetSizeState() != s->GetSizeStateBefore();
        // An image whose only link is size needs no repaint while its size is unchanged.
        if (!resized && !changed && linkMask == LMB_Size) return;
        changed |= resized;
        // Each area is anchored with its own size state, so the old area covers the previous size.
        now = AnchoredRect(now, s->anchor, s->GetSizeState());
        old = AnchoredRect(old, s->anchor, s->GetSizeStateBefore());
    }
    auto* blink = dynamic_cast<const CAniBlink*>(FindLink(LMB_Blink));
    if (auto* h = dynamic_cast<const CAniHide*>(FindLink(LMB_Hide)); h && h->GetState() != h->GetStateBefore()) {
        LiveInputVisibility(wnd, dc, *this, h->GetState() != 0);
        if (changed) wnd.InvalidateRect(now);
        wnd.InvalidateRect(old);
    } else if (changed) {
        wnd.InvalidateRect(now);
        wnd.InvalidateRect(old);
    } else if (blink && (blink->blinking || blink->blinkingBefore)) {
        wnd.InvalidateRect(old);
    }
}

// ---- ellipse ---------------------------------------------------------------------------

void CNdEllipse::DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p) {
    PenAndBrush s(dc, b, p);
    const int oldMode = dc.SetBkMode(draw::TRANSPARENT);
    // With a gradient style the ellipse is filled first, then outlined with a null brush so the
    // fill survives.
    if (brush.FStyle != 0) {
        const NdRect r = GetNormRectOf();
        FillGradientEllipse(dc, r, brush.FStyle, brush.FromColor, brush.ToColor);
        dc.SelectBrush(draw::NullBrush());
        dc.Ellipse(r);
    } else {
        dc.Ellipse(left, top, right, bottom);
    }
    dc.SetBkMode(oldMode);
}

void FillGradientEllipse(draw::DC& dc, const NdRect& r, int style, int32_t from, int32_t to) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Empty rectangles and failed off-screen surfaces draw nothing.
    if (w <= 0 || h <= 0) return;
    auto gradient = dc.CreateCompatible(w, h);
    auto mask = dc.CreateCompatible(w, h);
    if (!gradient || !mask) return;
    FillGradientRect(*gradient, {0, 0, w, h}, style, from, to);
    // The mask is white outside the ellipse and black inside.
    mask->FillRect({0, 0, w, h}, draw::Brush{draw::BS_SOLID, 0xFFFFFF, 0});
    {
        PenAndBrush black(*mask, draw::Brush{draw::BS_SOLID, 0, 0}, draw::Pen{draw::PS_SOLID, 1, 0});
        mask->Ellipse(0, 0, w, h);
    }
    // dc ^ G, then black inside the ellipse, then G again: the gradient inside, dc outside.
    dc.BitBlt(r.left, r.top, w, h, *gradient, 0, 0, draw::SRCINVERT);
    // ANDing with white keeps dc ^ G outside the ellipse. Black clears the inside to 0, which the
    // second XOR turns into G.
    dc.BitBlt(r.left, r.top, w, h, *mask, 0, 0, draw::SRCAND);
    dc.BitBlt(r.left, r.top, w, h, *gradient, 0, 0, draw::SRCINVERT);
}

}  // namespace nd::rt
