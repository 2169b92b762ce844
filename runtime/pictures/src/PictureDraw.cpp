/*
 * Paints the static layer of a picture. ClassifyDynamic marks the elements to be redrawn live.
 * DrawBackground fills the background, draws the graded border with DrawPictureBorder, and draws
 * each unmarked element once.
 */
#include "nd/rtpictures/PictureDraw.h"

#include <algorithm>

namespace nd::rt {

void DrawPictureBorder(draw::DC& dc, int top, int left, int right, int bottom, int width, int32_t light, int32_t dark) {
    if (width <= 0) return;
    const draw::Pen oldPen = dc.SelectPen(draw::Pen{draw::PS_SOLID, 1, draw::ColorRef(dark)});
    const draw::Brush oldBrush = dc.SelectBrush(draw::NullBrush());
    int n = width;
    // Right and bottom come in by one so the ring lines stay inside the area. The ring count is
    // capped at half the width so opposite rings never cross.
    if (width >= 2) {
        right -= 1, bottom -= 1;
        n = std::min(width, (right - left) / 2);
    }
    // A ring count of 1 has no step between the colours: it is the one-pixel frame.
    if (n <= 1) {
        if (width >= 2) right += 1, bottom += 1;
        dc.Rectangle(left, top, right, bottom);
        dc.SelectBrush(oldBrush);
        dc.SelectPen(oldPen);
        return;
    }
    auto channel = [](int32_t c, int shift) { return double((c >> shift) & 0xFF); };
    double step[3], base[3];
    for (int k = 0; k < 3; ++k) {
        base[k] = channel(light, 8 * k);
        // Each channel steps evenly from light to dark: with n = 3 and a channel going from 200 to
        // 50, the step is -75 and the rings get 200, 125, 50.
        step[k] = (channel(dark, 8 * k) - base[k]) / (n - 1);
    }
    for (int i = 0; i < n; ++i) {
        draw::ColorRef c = 0;
        for (int k = 0; k < 3; ++k) c |= draw::ColorRef(int(base[k] + i * step[k] + 0.5) & 0xFF) << (8 * k);
        dc.SelectPen(draw::Pen{draw::PS_SOLID, 1, c});
        dc.MoveTo(left + i, top + i);
        dc.LineTo(right - i, top + i);
        dc.MoveTo(left + i, top + i);
        dc.LineTo(left + i, bottom - i);
        // Bottom and right edges use ring n-1-i, so the outer bottom-right is darkest while the
        // outer top-left is lightest. These lines run one pixel past the top and left lines to
        // close the corners.
        const int j = n - 1 - i;
        dc.MoveTo(right - j, bottom - j);
        dc.LineTo(right - j, top + j - 1);
        dc.MoveTo(right - j, bottom - j);
        dc.LineTo(left + j - 1, bottom - j);
    }
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

namespace {
bool HasTokens(const CNdControl& e) {
    for (const auto& l : e.links) {
        if (!l) continue;
        if (l->Tokens()) return true;
        if (auto* b = dynamic_cast<const CEvtBtn*>(l.get()); b && (b->press.Tokens() || b->repeat.Tokens())) return true;
    }
    return false;
}
bool Overlap(const NdRect& a, const NdRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
}  // namespace

std::vector<bool> ClassifyDynamic(const std::vector<std::unique_ptr<CNdControl>>& elements) {
    std::vector<bool> dyn(elements.size(), false);
    std::vector<NdRect> dynRects;
    for (size_t i = 0; i < elements.size(); ++i) {
        const CNdControl& e = *elements[i];
        const NdRect r = e.GetNormRectOf();
        bool d = HasTokens(e) || dynamic_cast<const CNdText*>(&e) || dynamic_cast<const CNdTrend*>(&e);
        // Each marked element adds its rectangle, so marks chain: if A has scripts, B overlaps A
        // and C overlaps only B, all three are marked. Touching edges count as overlap.
        for (size_t k = 0; !d && k < dynRects.size(); ++k) d = Overlap(r, dynRects[k]);
        if (d) {
            dyn[i] = true;
            dynRects.push_back(r);
        }
    }
    return dyn;
}

void DrawBackground(draw::DC& dc, const PicTables& t, const std::vector<bool>& dynamic, int width, int height) {
    dc.FillRect({0, 0, width, height}, draw::Brush{draw::BS_SOLID, draw::ColorRef(t.background), 0});
    if (t.borderWidth > 0) DrawPictureBorder(dc, 0, 0, width, height, t.borderWidth, t.borderLight, t.borderDark);
    // Elements past the end of dynamic are treated as static.
    for (size_t i = 0; i < t.elements.size(); ++i)
        if (i >= dynamic.size() || !dynamic[i]) t.elements[i]->Draw(dc);
}

}  // namespace nd::rt
