/*
 * Builds and measures vector paths kept as parallel lists: points and one type byte per point
 * (Start, Line, or three Bezier entries), with CloseFlag ORed into a figure's last type. The Add
 * methods append to these lists, joining the current open figure through ContinueAt or starting a
 * new figure; arcs, ellipses and cardinal curves are first turned into cubic Béziers. Flatten
 * walks the lists into polygons of line points, each tagged with the fractional index of the
 * stored point it came from, and GetBounds measures those polygons.
 */
#include "nd/draw/path.h"

#include <algorithm>
#include <cmath>

#include "nd/draw/graphics.h"

namespace nd::draw {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// The parametric angle of the ellipse point met by the ray at true angle `theta` (radians).
double Unstretch(double theta, double rx, double ry) {
    // If either radius is zero or negative there is nothing to unstretch, so the true angle is
    // used as it is.
    if (rx <= 0 || ry <= 0) return theta;
    // Example: rx=2, ry=1 and theta=45° give atan2(0.707, 0.354), about 63.4°; the point (2cos,
    // sin) at that angle is (0.894, 0.894), which lies on the 45° ray.
    return std::atan2(std::sin(theta) / ry, std::cos(theta) / rx);
}

PointF Lerp(PointF a, PointF b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

double DistToChord(PointF p, PointF a, PointF b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    // When the chord's ends coincide, the distance to its start is used instead.
    if (len < 1e-9) return std::hypot(p.x - a.x, p.y - a.y);
    // The cross product divided by the chord length is the perpendicular distance from p to the
    // line through a and b.
    return std::abs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
}

// Cuts a cubic Bezier into lines; appends the points after p0 with their curve parameter.
void FlattenBezier(PointF p0, PointF p1, PointF p2, PointF p3, float t0, float t1, float flatness, int depth,
                   std::vector<PointF>& out, std::vector<float>& params) {
    // Only the end point is emitted because the start is already in the output. A piece counts as
    // flat when both control points lie within flatness of the chord, and depth 16 caps the
    // recursion at 65536 pieces.
    if (depth >= 16 || (DistToChord(p1, p0, p3) <= flatness && DistToChord(p2, p0, p3) <= flatness)) {
        out.push_back(p3);
        params.push_back(t1);
        return;
    }
    // This is a de Casteljau split at t=0.5: m lies on the curve, and the two halves share it with
    // their own control points.
    const PointF a = Lerp(p0, p1, 0.5f), b = Lerp(p1, p2, 0.5f), c = Lerp(p2, p3, 0.5f);
    const PointF d = Lerp(a, b, 0.5f), e = Lerp(b, c, 0.5f), m = Lerp(d, e, 0.5f);
    const float tm = (t0 + t1) / 2;
    FlattenBezier(p0, a, d, m, t0, tm, flatness, depth + 1, out, params);
    FlattenBezier(m, e, c, p3, tm, t1, flatness, depth + 1, out, params);
}

// Each segment from a to b gets control points a + k(b - prev) and b - k(next - a), with k =
// tension/3. Open curves clamp neighbour indices, so the end tangents use the end points
// themselves, and make n-1 segments; closed curves wrap and make n. Each segment adds three
// points, and at least one input point is required.
void CardinalBeziers(std::span<const PointF> p, float tension, bool closed, std::vector<PointF>& out) {
    const size_t n = p.size();
    const float k = tension / 3.0f;
    auto at = [&](long i) -> PointF {
        // The double modulo maps negative indices into range: with n=4, i=-1 becomes 3.
        if (closed) return p[size_t((i % long(n) + long(n)) % long(n))];
        return p[size_t(std::clamp(i, 0L, long(n) - 1))];
    };
    const size_t segments = closed ? n : n - 1;
    for (size_t s = 0; s < segments; ++s) {
        const long i = long(s);
        const PointF a = at(i), b = at(i + 1), prev = at(i - 1), next = at(i + 2);
        out.push_back({a.x + k * (b.x - prev.x), a.y + k * (b.y - prev.y)});
        out.push_back({b.x - k * (next.x - a.x), b.y - k * (next.y - a.y)});
        out.push_back(b);
    }
}

}  // namespace

PointF EllipseRayPoint(RectF box, float angle) {
    const double rx = box.width / 2.0, ry = box.height / 2.0;
    // The angle is measured on the stretched ellipse, so the returned point is where the ray from
    // the box centre at that angle meets the outline, not the parametric point at that angle.
    const double phi = Unstretch(angle * kDeg, rx, ry);
    return {float(box.x + rx + rx * std::cos(phi)), float(box.y + ry + ry * std::sin(phi))};
}

void Path::Append(PointF p, uint8_t type) {
    points_.push_back(p);
    types_.push_back(type);
}

void Path::ContinueAt(PointF p) {
    // A new figure starts when none is open or the path is empty. Otherwise the point is joined by
    // a line, unless it repeats the last point, so adjacent pieces that meet add no zero-length
    // segment.
    if (!figureOpen_ || points_.empty()) {
        Append(p, Start);
        figureOpen_ = true;
    } else if (!(points_.back() == p)) {
        Append(p, Line);
    }
}

// Only the flag changes; the next point added becomes a Start.
void Path::StartFigure() { figureOpen_ = false; }

void Path::CloseFigure() {
    // Only an open figure with points gets the flag, on its last point.
    if (figureOpen_ && !types_.empty()) types_.back() |= CloseFlag;
    figureOpen_ = false;
}

void Path::AddLine(PointF a, PointF b) {
    ContinueAt(a);
    Append(b, Line);
}

void Path::AddLines(std::span<const PointF> pts) {
    if (pts.empty()) return;
    ContinueAt(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i) Append(pts[i], Line);
}

void Path::AddBezier(PointF p0, PointF p1, PointF p2, PointF p3) {
    ContinueAt(p0);
    Append(p1, Bezier);
    Append(p2, Bezier);
    Append(p3, Bezier);
}

void Path::AddArcPoints(RectF box, float startAngle, float sweepAngle, bool connect) {
    const double rx = box.width / 2.0, ry = box.height / 2.0;
    const double cx = box.x + rx, cy = box.y + ry;
    // Sweeps beyond a full turn are cut to ±360 degrees, which draws one whole ellipse.
    double sweep = std::clamp(double(sweepAngle), -360.0, 360.0);
    const double phi0 = Unstretch(startAngle * kDeg, rx, ry);
    double delta;
    if (std::abs(sweep) >= 360.0) {
        delta = sweep > 0 ? 2 * kPi : -2 * kPi;
    } else {
        // The end angle is unstretched on its own, and the difference is then wrapped to the
        // sweep's sign. Example on a circle: start 350 and sweep 20 give phi0=-10° and an end of
        // 10°, so delta=20°.
        delta = Unstretch((startAngle + sweep) * kDeg, rx, ry) - phi0;
        if (sweep > 0) {
            while (delta < 0) delta += 2 * kPi;
        } else if (sweep < 0) {
            while (delta > 0) delta -= 2 * kPi;
        } else {
            delta = 0;
        }
    }
    auto pt = [&](double phi) { return PointF{float(cx + rx * std::cos(phi)), float(cy + ry * std::sin(phi))}; };
    const PointF first = pt(phi0);
    // With connect, the arc joins the current figure with a line to its first point; otherwise it
    // opens a new figure there.
    if (connect) ContinueAt(first);
    else Append(first, Start);
    // A zero sweep leaves only the start point.
    if (delta == 0) return;
    // Each Bezier piece covers at most 90°; delta=π gives two pieces. The 1e-9 stops float noise
    // from turning an exact quarter into two pieces.
    const int segments = std::max(1, int(std::ceil(std::abs(delta) / (kPi / 2) - 1e-9)));
    const double step = delta / segments;
    // Each control point sits 4/3·tan(step/4) times the radius from its end point, along the
    // ellipse tangent (-rx sin, ry cos). This is the usual cubic fit to an arc.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int s = 0; s < segments; ++s) {
        const double a = phi0 + step * s, b = a + step;
        const PointF p0 = pt(a), p3 = pt(b);
        Append({float(p0.x - k * rx * std::sin(a)), float(p0.y + k * ry * std::cos(a))}, Bezier);
        Append({float(p3.x + k * rx * std::sin(b)), float(p3.y - k * ry * std::cos(b))}, Bezier);
        Append(p3, Bezier);
    }
}

void Path::AddArc(RectF box, float startAngle, float sweepAngle) {
    AddArcPoints(box, startAngle, sweepAngle, true);
}

void Path::AddCurve(std::span<const PointF> pts, float tension) {
    // Fewer than two points draw nothing. The curve is joined to the current figure like AddLines.
    if (pts.size() < 2) return;
    std::vector<PointF> bez;
    CardinalBeziers(pts, tension, false, bez);
    ContinueAt(pts[0]);
    for (const PointF& p : bez) Append(p, Bezier);
}

void Path::AddClosedCurve(std::span<const PointF> pts, float tension) {
    if (pts.size() < 2) return;
    std::vector<PointF> bez;
    CardinalBeziers(pts, tension, true, bez);
    StartFigure();
    Append(pts[0], Start);
    for (const PointF& p : bez) Append(p, Bezier);
    // The final point is flagged, so Flatten and ToQPath close back to pts[0], and the figure is
    // ended.
    types_.back() |= CloseFlag;
    figureOpen_ = false;
}

void Path::AddPolygon(std::span<const PointF> pts) {
    if (pts.size() < 2) return;
    StartFigure();
    Append(pts[0], Start);
    for (size_t i = 1; i < pts.size(); ++i) Append(pts[i], Line);
    types_.back() |= CloseFlag;
    figureOpen_ = false;
}

void Path::AddRectangle(RectF r) {
    const PointF pts[] = {{r.x, r.y}, {r.Right(), r.y}, {r.Right(), r.Bottom()}, {r.x, r.Bottom()}};
    AddPolygon(pts);
}

// w and h are the full width and height of the corner ellipses. The four quarter arcs go clockwise
// from the top right, each joined to the previous one by ContinueAt. The last line finishes the
// top edge back to the first arc's start. Zero or negative corner sizes fall back to a plain
// rectangle.
void Path::AddRoundedRectangle(RectF r, float w, float h) {
    if (w <= 0 || h <= 0) {
        AddRectangle(r);
        return;
    }
    const float L = r.x, T = r.y, R = r.Right(), B = r.Bottom();
    StartFigure();
    AddArc({R - w, T, w, h}, 270, 90);
    AddArc({R - w, B - h, w, h}, 0, 90);
    AddArc({L, B - h, w, h}, 90, 90);
    AddArc({L, T, w, h}, 180, 90);
    AddLine({L + w / 2, T}, {R - w / 2, T});
    CloseFigure();
}

void Path::AddEllipse(RectF box) {
    StartFigure();
    // connect=false makes the ellipse its own figure of four 90° Bezier pieces.
    AddArcPoints(box, 0, 360, false);
    types_.back() |= CloseFlag;
    figureOpen_ = false;
}

void Path::AddPie(RectF box, float startAngle, float sweepAngle) {
    StartFigure();
    Append({box.x + box.width / 2, box.y + box.height / 2}, Start);
    // Marking the figure open makes AddArcPoints join the arc to the centre with a line; the close
    // flag then runs the last edge back to the centre.
    figureOpen_ = true;
    AddArcPoints(box, startAngle, sweepAngle, true);
    types_.back() |= CloseFlag;
    figureOpen_ = false;
}

std::vector<Path::Polygon> Path::Flatten(float flatness) const {
    std::vector<Polygon> out;
    // The floor of 0.01 keeps a zero or negative flatness from driving every curve to the depth
    // limit.
    flatness = std::max(flatness, 0.01f);
    for (size_t i = 0; i < points_.size();) {
        // A polygon starts at each Start, and also at the first point if the path does not begin
        // with one.
        if ((types_[i] & 0x7F) == Start || out.empty()) out.emplace_back();
        Polygon& poly = out.back();
        const uint8_t kind = types_[i] & 0x7F;
        // A Bezier triple is flattened from the point before it. Its sources run from base to
        // base+3, so the curve's end point maps exactly to index i+2. An incomplete triple falls
        // through and is copied as plain points.
        if (kind == Bezier && i + 2 < points_.size() && i > 0) {
            std::vector<PointF> pts;
            std::vector<float> params;
            const float base = float(i - 1);
            FlattenBezier(points_[i - 1], points_[i], points_[i + 1], points_[i + 2], 0, 3, flatness, 0, pts, params);
            for (size_t k = 0; k < pts.size(); ++k) {
                poly.points.push_back(pts[k]);
                poly.source.push_back(base + params[k]);
            }
            i += 3;
        } else {
            poly.points.push_back(points_[i]);
            poly.source.push_back(float(i));
            ++i;
        }
        // i-1 is the last point consumed in this pass, so a flag on a Bezier end point closes the
        // polygon too.
        if (types_[i - 1] & CloseFlag) poly.closed = true;
    }
    return out;
}

// The bounds are those of the flattened outline, so Bezier control points outside the curve do not
// widen the box, unlike the centre in the brushes. An empty path gives an all-zero rectangle.
RectF Path::GetBounds() const {
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const Polygon& poly : Flatten()) {
        for (const PointF& p : poly.points) {
            if (!any) {
                x0 = x1 = p.x;
                y0 = y1 = p.y;
                any = true;
            }
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

RectI Path::BoundsToPixels(RectF r) {
    // A small allowance keeps float noise of the outline from adding a pixel.
    const int x = int(std::floor(r.x + 1e-3f)), y = int(std::floor(r.y + 1e-3f));
    const int right = int(std::ceil(r.Right() - 1e-3f)), bottom = int(std::ceil(r.Bottom() - 1e-3f));
    return {x, y, right - x, bottom - y};
}

}  // namespace nd::draw
