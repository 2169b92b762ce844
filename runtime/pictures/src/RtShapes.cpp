// The geometric elements: line, polyline and polygon, curve, arc and sector, rectangle, pipe.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "DcSelection.h"
#include "nd/rtpictures/LiveDraw.h"
#include "nd/rtpictures/RtObjects.h"

namespace nd::rt {

namespace {

// A gradient is painted only under a solid brush: a hollow or hatched brush with a fill style
// left over must not fill what its brush leaves empty (the editor draws it so as well). The
// editor's styles beyond the eight the runtime paints fall back to the plain brush, not to an
// empty shape.
bool UsesGradient(const CNdBrush& own, const draw::Brush& b) {
    return own.FStyle >= 1 && own.FStyle <= 8 && b.style == draw::BS_SOLID;
}

// Maps about the centres of `from` and `to`: x' = tc + (x - fc) * s + 0.5, truncated; a side of
// 0 collapses onto the target centre.
struct CentreMap {
    double fcx, fcy, tcx, tcy, sx, sy;
    CentreMap(const NdRect& from, const NdRect& to)
        : fcx((from.left + from.right) * 0.5), fcy((from.top + from.bottom) * 0.5),
          tcx((to.left + to.right) * 0.5), tcy((to.top + to.bottom) * 0.5),
          sx(from.right != from.left ? double(to.right - to.left) / (from.right - from.left) : 0),
          sy(from.bottom != from.top ? double(to.bottom - to.top) / (from.bottom - from.top) : 0) {}
    int X(int x) const { return int(std::trunc(tcx + (x - fcx) * sx + 0.5)); }
    int Y(int y) const { return int(std::trunc(tcy + (y - fcy) * sy + 0.5)); }
    NdPoint operator()(NdPoint p) const { return {X(p.x), Y(p.y)}; }
};

}  // namespace

// ---- line ------------------------------------------------------------------------------

void CNdLine::GetBounds(CBaseRect& out) const {
    const NdRect n = GetNormRectOf();
    if (n.right != n.left && n.bottom != n.top) {
        CNdControl::GetBounds(out);
        return;
    }
    const int g = std::max(pen.width / 2, 1);
    out.SetRect(n.left - g, n.top - g, n.right + g, n.bottom + g);
}

void CNdLine::DrawShape(draw::DC& dc, const draw::Brush&, const draw::Pen& p) {
    ShapeObjects s(dc, draw::NullBrush(), p);
    dc.MoveTo(left, top);
    dc.LineTo(right, bottom);
}

// ---- polyline, polygon, curve ----------------------------------------------------------

void CNdPoly::CopyOwn(const CNdControl& o) {
    const auto& r = static_cast<const CNdPoly&>(o);
    open = r.open, points = r.points;
}

void CNdPoly::RecalcRect() {
    if (points.empty()) {
        SetRectEmpty();
        return;
    }
    NdRect b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (NdPoint p : points) {
        b.left = std::min(b.left, p.x), b.right = std::max(b.right, p.x);
        b.top = std::min(b.top, p.y), b.bottom = std::max(b.bottom, p.y);
    }
    SetRect(b.left, b.top, b.right, b.bottom);
}

void CNdPoly::Clear() {
    points.clear();
    SetRect(left, top, left, top);
}

void CNdPoly::AppendPoint(NdPoint p) {
    if (points.empty()) {
        SetRect(p.x, p.y, p.x, p.y);
    } else {
        CBaseRect::Normalize();
        SetRect(std::min(left, p.x), std::min(top, p.y), std::max(right, p.x), std::max(bottom, p.y));
    }
    points.push_back(p);
}

void CNdPoly::Offset(int dx, int dy) {
    CNdControl::Offset(dx, dy);
    for (NdPoint& p : points) p.x += dx, p.y += dy;
}

void CNdPoly::ScaleRect(const NdRect& from, const NdRect& to) {
    const CentreMap map(from, to);
    for (NdPoint& p : points) p = map(p);
    RecalcRect();
}

void CNdPoly::DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p) {
    if (points.empty()) return;
    ShapeObjects s(dc, b, p);
    if (open) {
        dc.Polyline(points);
        return;
    }
    if (!UsesGradient(brush, b)) {
        dc.Polygon(points);
        return;
    }
    const NdRect box = GetNormRectOf();
    FillGradientPolygon(dc, box, points.data(), int(points.size()), brush.FStyle, brush.FromColor, brush.ToColor);
    dc.SelectBrush(draw::NullBrush());
    dc.Polygon(points);
}

void CNdPoly::DrawLive(draw::DC& dc) {
    if (!(linkMask & (LMB_HShift | LMB_VShift | LMB_Size | LMB_Rotate))) {
        CNdControl::DrawLive(dc);
        return;
    }
    const std::vector<NdPoint> saved = points;
    const CBaseRect savedRect(left, top, right, bottom);
    // The base draws a turned element as a closed outline; an open line (or a pipe) is turned
    // in place instead and drawn as itself, with the rotate link set aside meanwhile. Turning
    // about the centre moved by the link's offset commutes with the shifts.
    const auto* turn = open ? dynamic_cast<const CAniRotate*>(FindLink(LMB_Rotate)) : nullptr;
    if (!turn) {
        CNdControl::DrawLive(dc);
    } else {
        points = GetRotatedOutline(turn->GetAngle(), turn->centreX, turn->centreY, false);
        const size_t at = size_t(GetLinkIndex(LMB_Rotate));
        std::unique_ptr<CNdLink> aside = std::move(links[at]);
        links.erase(links.begin() + ptrdiff_t(at));
        linkMask = uint16_t(linkMask & ~LMB_Rotate);
        CNdControl::DrawLive(dc);
        linkMask = uint16_t(linkMask | LMB_Rotate);
        links.insert(links.begin() + ptrdiff_t(at), std::move(aside));
    }
    points = saved;
    AssignRectOf(savedRect);
}

// ---- pipe ------------------------------------------------------------------------------

void CNdPipe::CopyOwn(const CNdControl& o) {
    CNdPoly::CopyOwn(o);
    const auto& r = static_cast<const CNdPipe&>(o);
    pipeWidth = r.pipeWidth, flow = r.flow, flowPhase = r.flowPhase, lastFlow = r.lastFlow;
}

void CNdPipe::RecalcRect() {
    CNdPoly::RecalcRect();
    if (!points.empty()) Inflate(pipeWidth, pipeWidth, pipeWidth, pipeWidth);
}

void CNdPipe::GetBounds(CBaseRect& out) const {
    CNdControl::GetBounds(out);
    out.Inflate(pipeWidth, pipeWidth, pipeWidth, pipeWidth);
}

namespace {

constexpr int kMaxPipeStrokes = 64;

// Dashes of `len` pixels with gaps of `gap` and square ends, `width` across, along the
// polyline; the pattern moved on by `phase` pixels.
void DrawDashes(draw::DC& dc, const std::vector<NdPoint>& pts, int width, int len, int gap, int phase) {
    const int period = len + gap;
    if (len <= 0 || period <= 0) return;
    // Where along the line the period holding the start began.
    double at = double(((phase % period) + period) % period) - period;
    const double half = width / 2.0;
    for (size_t i = 1; i < pts.size(); ++i) {
        const double x0 = pts[i - 1].x + 0.5, y0 = pts[i - 1].y + 0.5;
        const double dx = pts[i].x - pts[i - 1].x, dy = pts[i].y - pts[i - 1].y;
        const double segment = std::hypot(dx, dy);
        if (segment == 0) continue;
        const double ux = dx / segment, uy = dy / segment, nx = -uy * half, ny = ux * half;
        for (double s = at; s < segment; s += period) {
            const double a = std::max(s, 0.0), b = std::min(s + len, segment);
            if (b <= a) continue;
            auto pt = [&](double d, double side) {
                return NdPoint{int(std::floor(x0 + ux * d + nx * side)), int(std::floor(y0 + uy * d + ny * side))};
            };
            const NdPoint quad[] = {pt(a, 1), pt(b, 1), pt(b, -1), pt(a, -1)};
            dc.Polygon(quad);
        }
        // The pattern runs on across the corner.
        at = std::fmod(at - segment, double(period));
        if (at > 0) at -= period;
    }
}

}  // namespace

void CNdPipe::DrawShape(draw::DC& dc, const draw::Brush&, const draw::Pen& p) {
    if (points.size() < 2) return;
    const int w = std::max(pipeWidth, 0);
    const int c = w == 0 ? 1 : std::min((w + 1) / 2, kMaxPipeStrokes);
    const draw::ColorRef outer = draw::ResolveColor(draw::ColorRef(brush.FromColor));
    const draw::ColorRef inner = draw::ResolveColor(draw::ColorRef(brush.ToColor));
    auto channel = [&](int i, uint8_t o, uint8_t in) {
        const double step = c == 1 ? 0 : (double(in) - o) / (c - 1);
        return uint8_t(std::clamp(int(i * step + o + 0.5), 0, 255));
    };
    ShapeObjects s(dc, draw::NullBrush(), draw::NullPen());
    for (int i = 0; i < c; ++i) {
        const draw::ColorRef colour =
            draw::Rgb(channel(i, draw::RedOf(outer), draw::RedOf(inner)), channel(i, draw::GreenOf(outer), draw::GreenOf(inner)),
                      channel(i, draw::BlueOf(outer), draw::BlueOf(inner)));
        dc.SelectPen(draw::Pen{draw::PS_SOLID, int(int64_t(c - i) * w / c), colour});
        dc.Polyline(points);
    }
    // The flow dashes need a pipe-flow link; a dash width of 0 has none to draw.
    if (!(linkMask & LMB_Output) || (linkSubKinds >> 8) != RTO_Pipe || flow[0] <= 0) return;
    dc.SelectPen(draw::NullPen());
    dc.SelectBrush(draw::Brush{draw::BS_SOLID, p.color, 0});
    DrawDashes(dc, points, flow[0], flow[1], flow[2], flowPhase);
}

void CNdPipe::BlinkStep(ILiveWindow& wnd, int elapsedMs) {
    CNdControl::BlinkStep(wnd, elapsedMs);
    const auto* link = linkSubKinds == uint16_t(RTO_Pipe << 8) ? dynamic_cast<const CAniPipe*>(FindLink(LMB_Output))
                                                               : nullptr;
    if (!link) return;
    const int now = link->GetFlow(), last = lastFlow;
    const bool step = now == last ? now != 0 : (std::abs(last) <= 10 || std::abs(now) <= 10);
    lastFlow = now;
    if (!step) return;
    flowPhase = (flowPhase + std::clamp(now, -10, 10)) % 0x10000;
    // Where the pipe is drawn now and where it was: moved by the shifts, or turned.
    const auto* h = dynamic_cast<const CAniHShift*>(FindLink(LMB_HShift));
    const auto* v = dynamic_cast<const CAniVShift*>(FindLink(LMB_VShift));
    const auto* r = dynamic_cast<const CAniRotate*>(FindLink(LMB_Rotate));
    const int grow = pen.width + 5;
    for (bool before : {false, true}) {
        CBaseRect area;
        GetBounds(area);
        if (r) {
            const NdPoint c = r->GetCentreOffset();
            const auto outline = GetRotatedOutline(before ? r->GetAngleBefore() : r->GetAngle(), c.x, c.y, false);
            if (!outline.empty()) {
                NdRect b{outline[0].x, outline[0].y, outline[0].x, outline[0].y};
                for (NdPoint q : outline)
                    b = {std::min(b.left, q.x), std::min(b.top, q.y), std::max(b.right, q.x), std::max(b.bottom, q.y)};
                area.SetRect(b.left - pipeWidth, b.top - pipeWidth, b.right + pipeWidth, b.bottom + pipeWidth);
            }
        }
        area.CBaseRect::Offset(h ? (before ? h->GetOffsetBefore() : h->GetOffset()) : 0,
                               v ? (before ? v->GetOffsetBefore() : v->GetOffset()) : 0);
        wnd.InvalidateRect({area.left - grow, area.top - grow, area.right + grow, area.bottom + grow});
    }
}

// ---- arc and sector --------------------------------------------------------------------

void CNdPie::CopyOwn(const CNdControl& o) {
    const auto& r = static_cast<const CNdPie&>(o);
    startX = r.startX, startY = r.startY, endX = r.endX, endY = r.endY, kind = r.kind;
}

void CNdPie::DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p) {
    ShapeObjects s(dc, b, p);
    if (kind) dc.Arc(left, top, right, bottom, startX, startY, endX, endY);
    else dc.Pie(left, top, right, bottom, startX, startY, endX, endY);
}

NdPoint CNdPie::PlaceOnEllipse(NdPoint p) const {
    const NdRect n = GetNormRectOf();
    const int cx = (n.left + n.right) / 2, cy = (n.top + n.bottom) / 2;
    if (p.x == cx) return {cx, p.y < cy ? n.top - 1 : n.bottom + 1};
    const double rx = (n.right - n.left) / 2.0, ry = (n.bottom - n.top) / 2.0;
    const double m = double(p.y - cy) / (p.x - cx);
    const double d = std::sqrt(rx * rx * m * m + ry * ry);
    const double dx = d == 0 ? 0 : rx * ry / d;
    const double x = p.x > cx ? cx + dx : cx - dx;
    const double y = cy + m * (x - cx);
    return {int(std::trunc(x + 0.5)), int(std::trunc(y + 0.5))};
}

namespace {

// Quadrants counter-clockwise on the screen: 0 right and above, 1 left and above, 2 left and
// below, 3 right and below. Level with the centre counts as below, straight above or below as left.
int Quadrant(NdPoint p, int cx, int cy) {
    const bool above = p.y < cy;
    const bool right = p.x > cx;
    if (above) return right ? 0 : 1;
    return right ? 3 : 2;
}

}  // namespace

void CNdPie::GetBounds(CBaseRect& out) const {
    const NdRect n = GetNormRectOf();
    const int cx = (n.left + n.right) / 2, cy = (n.top + n.bottom) / 2;
    const NdPoint s = PlaceOnEllipse({startX, startY}), e = PlaceOnEllipse({endX, endY});
    NdRect b{std::min({s.x, e.x, cx}), std::min({s.y, e.y, cy}), std::max({s.x, e.x, cx}), std::max({s.y, e.y, cy})};
    // The extreme points one pixel outside: rightmost, topmost, leftmost, bottommost, each
    // reached when the arc passes from one quadrant into the next.
    const NdPoint extremes[4] = {{n.right + 1, cy}, {cx, n.top - 1}, {n.left - 1, cy}, {cx, n.bottom + 1}};
    const int qs = Quadrant(s, cx, cy), qe = Quadrant(e, cx, cy);
    auto take = [&](NdPoint p) {
        b.left = std::min(b.left, p.x), b.right = std::max(b.right, p.x);
        b.top = std::min(b.top, p.y), b.bottom = std::max(b.bottom, p.y);
    };
    if (qs == qe) {
        const bool upper = qs <= 1;
        const bool allRound = upper ? e.x >= s.x : e.x < s.x;
        if (allRound)
            for (NdPoint p : extremes) take(p);
    } else {
        // Leaving quadrant q counter-clockwise passes extreme (q + 1) % 4: the top after the
        // upper right, the left after the upper left, and so on.
        for (int q = qs; q != qe; q = (q + 1) % 4) take(extremes[(q + 1) % 4]);
    }
    const int g = pen.width / 2;
    out.SetRect(b.left - g, b.top - g, b.right + g, b.bottom + g);
}

namespace {
// The end points are 16-bit as the record holds them; far moves stop at the edge, not wrap.
int16_t Point16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }
}  // namespace

void CNdPie::Offset(int dx, int dy) {
    CNdControl::Offset(dx, dy);
    startX = Point16(int64_t(startX) + dx), startY = Point16(int64_t(startY) + dy);
    endX = Point16(int64_t(endX) + dx), endY = Point16(int64_t(endY) + dy);
}

void CNdPie::ScaleRect(const NdRect& from, const NdRect& to) {
    CNdControl::ScaleRect(from, to);
    const CentreMap map(from, to);
    startX = Point16(map.X(startX)), startY = Point16(map.Y(startY));
    endX = Point16(map.X(endX)), endY = Point16(map.Y(endY));
}

void CNdPie::EvaluateLinks() {
    CBaseRect b;
    GetBounds(b);
    for (auto& l : links)
        if (l) l->Evaluate(b.GetRect());
}

std::vector<NdPoint> CNdPie::OutlinePoints() const {
    const NdRect n = GetNormRectOf();
    const double cx = (n.left + n.right) / 2.0, cy = (n.top + n.bottom) / 2.0;
    const double rx = (n.right - n.left) / 2.0, ry = (n.bottom - n.top) / 2.0;
    if (rx <= 0 || ry <= 0) return CNdControl::OutlinePoints();
    // Angles counter-clockwise on the screen (y grows downwards).
    auto angle = [&](int x, int y) { return std::atan2(-(y - cy) / ry, (x - cx) / rx); };
    const double a0 = angle(startX, startY);
    constexpr double kTurn = 6.283185307179586;
    double sweep = std::fmod(angle(endX, endY) - a0 + 2 * kTurn, kTurn);
    if (sweep == 0) sweep = kTurn;
    constexpr int kSteps = 48;
    std::vector<NdPoint> arc;
    for (int i = 0; i <= kSteps; ++i) {
        const double a = a0 + sweep * i / kSteps;
        arc.push_back({int(std::lround(cx + rx * std::cos(a))), int(std::lround(cy - ry * std::sin(a)))});
    }
    if (kind) {
        arc.insert(arc.end(), arc.rbegin() + 1, arc.rend());
    } else {
        arc.push_back({int(std::lround(cx)), int(std::lround(cy))});
    }
    return arc;
}

void CNdPie::DrawLive(draw::DC& dc) {
    // Arcs and sectors have no filled part: the fill link's part is made empty while drawing.
    auto* fill = dynamic_cast<CAniFill*>(FindLink(LMB_Fill));
    const uint8_t direction = fill ? fill->direction : 0;
    const int16_t amount = fill ? fill->amount : 0;
    if (fill) fill->direction = FD_Left, fill->amount = 0;
    const int16_t saved[4] = {startX, startY, endX, endY};
    CNdControl::DrawLive(dc);
    startX = saved[0], startY = saved[1], endX = saved[2], endY = saved[3];
    if (fill) fill->direction = direction, fill->amount = amount;
}

// ---- rectangle -------------------------------------------------------------------------

void CNdRndRect::CopyOwn(const CNdControl& o) {
    const auto& r = static_cast<const CNdRndRect&>(o);
    cornerW = r.cornerW, cornerH = r.cornerH;
}

void CNdRndRect::SetCornerWidth(int w) { cornerW = int16_t(std::clamp(w, 0, std::min(GetWidth(), 32767))); }
void CNdRndRect::SetCornerHeight(int h) { cornerH = int16_t(std::clamp(h, 0, std::min(GetHeight(), 32767))); }

void CNdRndRect::ScaleRect(const NdRect& from, const NdRect& to) {
    const double fw = from.right - from.left, fh = from.bottom - from.top;
    const double sx = fw != 0 ? (to.right - to.left) / fw : 0, sy = fh != 0 ? (to.bottom - to.top) / fh : 0;
    cornerW = int16_t(std::trunc(cornerW * sx));
    cornerH = int16_t(std::trunc(cornerH * sy));
    const CentreMap map(from, to);
    SetRect(map.X(left), map.Y(top), map.X(right), map.Y(bottom));
}

void CNdRndRect::DrawShape(draw::DC& dc, const draw::Brush& b, const draw::Pen& p) {
    if (GetWidth() < p.width && GetHeight() < p.width) return;
    ShapeObjects s(dc, b, p);
    if (!UsesGradient(brush, b)) {
        dc.RoundRect(left, top, right, bottom, cornerW, cornerH);
        return;
    }
    const NdRect n = GetNormRectOf();
    const NdRect fill{n.left, n.top, n.right - 1, n.bottom - 1};
    if (cornerW > 0 || cornerH > 0)
        FillGradientRoundRect(dc, fill, cornerW, cornerH, brush.FStyle, brush.FromColor, brush.ToColor);
    else
        FillGradientRect(dc, fill, brush.FStyle, brush.FromColor, brush.ToColor);
    dc.SelectBrush(draw::NullBrush());
    dc.RoundRect(n.left, n.top, n.right, n.bottom, cornerW, cornerH);
}

void CNdRndRect::DrawLive(draw::DC& dc) {
    const int16_t w = cornerW, h = cornerH;
    CNdControl::DrawLive(dc);
    cornerW = w, cornerH = h;
}

}  // namespace nd::rt
