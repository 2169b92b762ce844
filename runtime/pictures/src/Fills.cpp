// The gradient fills of the brushes' fill styles and the fill link's masked painting, both on
// the integer device context with its exact SRCAND and SRCINVERT copies.
#include <memory>
#include <span>

#include "nd/draw/gradient.h"
#include "nd/rtpictures/LiveDraw.h"
#include "nd/rtpictures/RtObjects.h"

namespace nd::rt {

void FillLinearGradient(draw::DC& dc, const NdRect& r, int32_t c1, int32_t c2, bool horizontal) {
    draw::GradientFillRect(dc, draw::VertexOf(r.left, r.top, draw::ColorRef(c1)),
                           draw::VertexOf(r.right, r.bottom, draw::ColorRef(c2)), horizontal);
}

void FillGradientRect(draw::DC& dc, const NdRect& r, int style, int32_t from, int32_t to) {
    if (r.left >= r.right || r.top >= r.bottom || style < 1 || style > 8) return;
    const bool horizontal = style <= 4;
    // Styles 2, 4, 6 and 8 are their predecessors with the colours exchanged.
    const bool swapped = style % 2 == 0;
    const int32_t a = swapped ? to : from, b = swapped ? from : to;
    const int kind = (style - 1) % 4 / 2;  // 0: one ramp, 1: split at the middle
    if (kind == 0) {
        FillLinearGradient(dc, r, a, b, horizontal);
        return;
    }
    if (horizontal) {
        const int mid = r.left + (r.right - r.left) / 2;
        FillLinearGradient(dc, {r.left, r.top, mid, r.bottom}, a, b, true);
        FillLinearGradient(dc, {mid, r.top, r.right, r.bottom}, b, a, true);
    } else {
        const int mid = r.top + (r.bottom - r.top) / 2;
        FillLinearGradient(dc, {r.left, r.top, r.right, mid}, a, b, false);
        FillLinearGradient(dc, {r.left, mid, r.right, r.bottom}, b, a, false);
    }
}

namespace {

constexpr draw::ColorRef kWhite = 0xFFFFFF, kBlack = 0;

// The gradient of `style` over `bounds`, limited to the black of the mask that `drawMask`
// draws: dc ^ G, then AND the mask (black inside), then ^ G again.
template <class DrawMask>
void MaskedGradient(draw::DC& dc, const NdRect& bounds, int style, int32_t from, int32_t to, DrawMask drawMask) {
    const int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    if (w <= 0 || h <= 0 || style < 1 || style > 8) return;
    std::unique_ptr<draw::DC> g = dc.CreateCompatible(w, h);
    std::unique_ptr<draw::DC> m = dc.CreateCompatible(w, h);
    if (!g || !m) return;
    FillGradientRect(*g, {0, 0, w, h}, style, from, to);
    dc.BitBlt(bounds.left, bounds.top, w, h, *g, 0, 0, draw::SRCINVERT);
    m->FillRect({0, 0, w, h}, draw::Brush{draw::BS_SOLID, kWhite, 0});
    // A black outline as well as a black inside: with a null pen the mask would stop one
    // pixel short on the right and at the bottom, and a seam would show inside the outline.
    m->SelectPen(draw::Pen{draw::PS_SOLID, 1, kBlack});
    m->SelectBrush(draw::Brush{draw::BS_SOLID, kBlack, 0});
    m->SetViewportOrg(-bounds.left, -bounds.top);
    drawMask(*m);
    m->SetViewportOrg(0, 0);
    dc.BitBlt(bounds.left, bounds.top, w, h, *m, 0, 0, draw::SRCAND);
    dc.BitBlt(bounds.left, bounds.top, w, h, *g, 0, 0, draw::SRCINVERT);
}

}  // namespace

void FillGradientRoundRect(draw::DC& dc, const NdRect& r, int cornerW, int cornerH, int style, int32_t from,
                           int32_t to) {
    MaskedGradient(dc, r, style, from, to, [&](draw::DC& m) {
        m.RoundRect(r.left, r.top, r.right, r.bottom, cornerW, cornerH);
    });
}

void FillGradientPolygon(draw::DC& dc, const NdRect& bounds, const NdPoint* points, int count, int style,
                         int32_t from, int32_t to) {
    if (!points || count < 2) return;
    MaskedGradient(dc, bounds, style, from, to, [&](draw::DC& m) {
        m.Polygon(std::span<const NdPoint>(points, size_t(count)));
    });
}

void PaintFilledPart(draw::DC& dc, CNdControl& e, const NdRect& part, const CNdBrush& fill, const draw::Pen& pen) {
    const int w = part.right - part.left, h = part.bottom - part.top;
    if (w <= 0 || h <= 0) return;
    std::unique_ptr<draw::DC> mem = dc.CreateCompatible(w, h);
    if (!mem) return;
    mem->SetBkMode(draw::TRANSPARENT);
    // The shapes take their gradient from the element's own brush, so the brush drawn with is
    // put into the element for each pass and the element's own is given back at the end.
    CNdBrush own;
    own.CopyFrom(&e.brush);
    auto drawPass = [&](const CNdBrush& b, const draw::Pen& p) {
        e.brush.CopyFrom(&b);
        mem->SetViewportOrg(-part.left, -part.top);
        e.DrawShape(*mem, b.GetGdiBrush(), p);
        mem->SetViewportOrg(0, 0);
    };
    // Black where the shape lies, white elsewhere: ANDed, the shape turns black in the part.
    CNdBrush black;
    black.CopyFrom(&fill);
    black.colour = black.FromColor = black.ToColor = 0;
    mem->FillRect({0, 0, w, h}, draw::Brush{draw::BS_SOLID, kWhite, 0});
    drawPass(black, draw::Pen{pen.style, pen.width, kBlack});
    dc.BitBlt(part.left, part.top, w, h, *mem, 0, 0, draw::SRCAND);
    // The shape in the fill brush on black: XORed onto the black, it shows as drawn.
    mem->FillRect({0, 0, w, h}, draw::Brush{draw::BS_SOLID, kBlack, 0});
    drawPass(fill, pen);
    dc.BitBlt(part.left, part.top, w, h, *mem, 0, 0, draw::SRCINVERT);
    e.brush.CopyFrom(&own);
}

}  // namespace nd::rt
