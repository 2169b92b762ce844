/*
 * Fills a path with an element's brush. Style 0 is a solid fill. Styles 1 to kMaxFillStyle pair
 * into kinds by (style + 1) / 2, and the even style of each pair swaps the start and end colours.
 * Each kind builds a linear, diagonal, blended or path-gradient brush laid over the element's
 * rectangle, with its edges truncated and ordered.
 */
#include "nd/FillPaint.h"

#include <cmath>

#include "nd/numtext.h"

namespace nd {
namespace {

using draw::Color;
using draw::GBrush;
using draw::LinearGradientBrush;
using draw::PathGradientBrush;
using draw::PointF;
using draw::RectF;
using draw::WrapMode;

// The wrap mode decides what lies past b; the flip modes mirror the ramp back.
GBrush Linear(PointF a, PointF b, Color c1, Color c2, WrapMode wrap) {
    LinearGradientBrush br(a, b, c1, c2);
    br.SetWrapMode(wrap);
    return br;
}

// A path gradient over `path` whose every point has the surround colour.
GBrush Radial(const draw::Path& path, PointF centre, Color centreColor, Color surround) {
    // Every point of the path gets the surround colour and the centre gets the centre colour; a
    // path without points leaves the surround colours unset.
    PathGradientBrush br(path);
    br.SetCenterPoint(centre);
    br.SetCenterColor(centreColor);
    std::vector<Color> ring(size_t(br.path.PointCount()), surround);
    if (!ring.empty()) br.SetSurroundColors(ring);
    return br;
}

}  // namespace

// Halves round away from zero: left 0 and right 5 give x = 3.
NdPoint GetRoundedCenter(const CBaseRect& e) {
    return {RoundHalfAway((e.Left + e.Right) / 2.0), RoundHalfAway((e.Top + e.Bottom) / 2.0)};
}

void DrawFillPath(draw::Graphics& g, const draw::Path& path, const CBaseRect& element, const CNdBrush& brush) {
    const int32_t style = brush.FStyle;
    if (style == 0) {
        g.FillPath(draw::SolidBrush{Color::FromColorRef(uint32_t(brush.BColor))}, path);
        return;
    }
    // Negative styles and styles above kMaxFillStyle draw nothing.
    if (style < 0 || style > kMaxFillStyle) return;

    // Edges are truncated toward zero before ordering, so 10.7 and -3.2 become 10 and -3.
    double l = std::trunc(element.Left), t = std::trunc(element.Top);
    double r = std::trunc(element.Right), b = std::trunc(element.Bottom);
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    const float L = float(l), T = float(t), R = float(r), B = float(b);
    const float W = float(std::trunc(r - l)), H = float(std::trunc(b - t));
    const NdPoint c = GetRoundedCenter(element);
    const float cx = float(c.x), cy = float(c.y);
    const RectF box{L, T, W, H};

    Color s = Color::FromColorRef(uint32_t(brush.FromColor));
    Color e = Color::FromColorRef(uint32_t(brush.ToColor));
    // Style 3 gives kind 2 plain and style 4 kind 2 reversed; style 13 gives kind 7, whose plain
    // form swaps.
    const bool reversed = style % 2 == 0;
    const int kind = (style + 1) / 2;
    // Kind 7 is the one whose plain style runs from the end colour.
    if (kind == 7 ? !reversed : reversed) std::swap(s, e);

    switch (kind) {
        case 1: g.FillPath(Linear({L, T}, {R, T}, s, e, WrapMode::TileFlipX), path); break;
        // Kind 2 ends its ramp at the centre, and the flipped wrap runs it back to the start
        // colour at the right edge; kind 4 does the same vertically.
        case 2: g.FillPath(Linear({L, T}, {cx, T}, s, e, WrapMode::TileFlipX), path); break;
        case 3: g.FillPath(Linear({L, T}, {L, B}, s, e, WrapMode::TileFlipX), path); break;
        case 4: g.FillPath(Linear({L, T}, {L, cy}, s, e, WrapMode::TileFlipXY), path); break;
        case 5: {
            g.FillPath(draw::SolidBrush{s}, path);
            draw::Path ellipse(draw::FillMode::Alternate);
            ellipse.AddEllipse(box);
            // The start colour underneath shows outside the ellipse, where the radial brush does
            // not reach.
            g.FillPath(Radial(ellipse, {cx, cy}, e, s), path);
            break;
        }
        case 6:
            g.FillPath(LinearGradientBrush(box, s, e, draw::LinearGradientMode::ForwardDiagonal), path);
            break;
        case 7:
            g.FillPath(LinearGradientBrush(box, s, e, draw::LinearGradientMode::BackwardDiagonal), path);
            break;
        case 8:
        case 9: {
            // The angle of the rectangle's diagonal, from the unrounded sides, in single precision.
            CBaseRect n(element.Left, element.Top, element.Right, element.Bottom);
            n.Normalize();
            // A 100 by 100 element gives 45 degrees, and kind 9 then uses 135.
            const float theta = float(std::atan2(n.Right - n.Left, n.Bottom - n.Top) * 180 / 3.1415926);
            LinearGradientBrush br(box, s, e, kind == 8 ? theta : 180.0f - theta, false);
            // The blend puts the start colour at both ends and the end colour at the middle.
            const float factors[] = {0, 1, 0}, positions[] = {0, 0.5f, 1};
            br.SetBlend(factors, positions);
            g.FillPath(br, path);
            break;
        }
        case 10: case 11: case 12: case 13: case 14: {
            // Kinds 10 to 13 centre the gradient on the top left, top right, bottom right and
            // bottom left corners; kind 14 uses the rounded centre.
            const PointF centres[] = {{L, T}, {R, T}, {R, B}, {L, B}, {cx, cy}};
            draw::Path rect;
            rect.AddRectangle(box);
            g.FillPath(Radial(rect, centres[kind - 10], e, s), path);
            break;
        }
        case 15: {
            // The diamond's tips lie a full width and height from the centre, so the element's box
            // sits inside it.
            const PointF diamond[] = {{cx, cy - H}, {cx - W, cy}, {cx, cy + H}, {cx + W, cy}};
            g.FillPath(Radial(draw::PathGradientBrush(diamond).path, {cx, cy}, e, s), path);
            break;
        }
        default: break;
    }
}

}  // namespace nd
