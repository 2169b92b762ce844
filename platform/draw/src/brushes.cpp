// The brush values of the graphics surface: plain geometry, no Qt.
#include <algorithm>
#include <cmath>

#include "nd/draw/graphics.h"

namespace nd::draw {

// The colour is resolved first, so a palette entry becomes its RGB value, and alpha is always 255;
// without a palette resolver installed, ResolveColor throws PaletteNotInstalled.
Color Color::FromColorRef(ColorRef c) {
    const ColorRef v = ResolveColor(c);
    return FromArgb(255, RedOf(v), GreenOf(v), BlueOf(v));
}

// The brush maps a point to t = a*x + b*y + c, which is 0 at p1 and 1 at p2 along their direction.
// Example: p1=(0,0), p2=(10,0) gives len2=100, a=0.1, b=0, c=0, so x=5 gives t=0.5. If p1 equals
// p2, the coefficients are left as initialised.
LinearGradientBrush::LinearGradientBrush(PointF p1, PointF p2, Color a1, Color a2) : c1(a1), c2(a2) {
    const double dx = p2.x - p1.x, dy = p2.y - p1.y, len2 = dx * dx + dy * dy;
    if (len2 > 0) {
        a = dx / len2;
        b = dy / len2;
        c = -(a * p1.x + b * p1.y);
    }
}

// A rectangle with zero width or height leaves the coefficients as initialised. The diagonal modes
// give each axis half the weight, so t runs from 0 at the named start corner to 1 at the opposite
// corner. Backward check: at (x+w, y), t=0, and at (x, y+h), t=1.
LinearGradientBrush::LinearGradientBrush(RectF r, Color a1, Color a2, LinearGradientMode mode) : c1(a1), c2(a2) {
    const double w = r.width, h = r.height;
    if (w == 0 || h == 0) return;
    switch (mode) {
        case LinearGradientMode::Horizontal: a = 1 / w; c = -r.x / w; break;
        case LinearGradientMode::Vertical: b = 1 / h; c = -r.y / h; break;
        case LinearGradientMode::ForwardDiagonal:  // upper left to lower right
            a = 0.5 / w;
            b = 0.5 / h;
            c = -(a * r.x + b * r.y);
            break;
        case LinearGradientMode::BackwardDiagonal:  // upper right to lower left
            a = -0.5 / w;
            b = 0.5 / h;
            c = -(a * (r.x + w) + b * r.y);
            break;
    }
}

LinearGradientBrush::LinearGradientBrush(RectF r, Color a1, Color a2, float angle, bool isAngleScalable)
    : c1(a1), c2(a2) {
    const double w = r.width, h = r.height;
    if (w == 0 || h == 0) return;
    // The angle is in degrees. Example: angle 0 with x=10 and w=20 projects the corners to 10 and
    // 30, so a=1/20 and c=-0.5, and t runs from 0 at the left edge to 1 at the right edge.
    const double rad = double(angle) * 3.14159265358979323846 / 180.0;
    double dx = std::cos(rad), dy = std::sin(rad);
    if (isAngleScalable) {  // the angle holds in the unit square, stretched onto the rectangle
        dx /= w;
        dy /= h;
    }
    // The rectangle's corners span t from 0 to 1 along the direction.
    const double xs[] = {r.x, r.x + w}, ys[] = {r.y, r.y + h};
    double lo = 0, hi = 0;
    bool first = true;
    for (double x : xs) {
        for (double y : ys) {
            const double v = dx * x + dy * y;
            // The first corner seeds both bounds; the min and max then take in the other three.
            if (first) lo = hi = v, first = false;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (hi - lo <= 0) return;
    a = dx / (hi - lo);
    b = dy / (hi - lo);
    c = -lo / (hi - lo);
}

bool LinearGradientBrush::SetWrapMode(WrapMode mode) {
    // Clamp is refused with false and the wrap mode stays as it was.
    if (mode == WrapMode::Clamp) return false;
    wrap = mode;
    return true;
}

bool LinearGradientBrush::SetBlend(std::span<const float> factors, std::span<const float> positions) {
    // The blend is accepted only with matching sizes, at least two stops, a first position of 0, a
    // last position of 1 and positions that never decrease (equal neighbours pass). On any failure
    // the previous blend is kept.
    if (factors.size() != positions.size() || factors.size() < 2 || positions.front() != 0 || positions.back() != 1)
        return false;
    for (size_t i = 1; i < positions.size(); ++i)
        if (positions[i] < positions[i - 1]) return false;
    blendFactors.assign(factors.begin(), factors.end());
    blendPositions.assign(positions.begin(), positions.end());
    return true;
}

namespace {

// The centre is the mean of every stored point, Bezier control points included, summed in double.
// An empty path gives a default PointF.
PointF Average(const Path& path) {
    const auto& pts = path.Points();
    if (pts.empty()) return {};
    double x = 0, y = 0;
    for (const PointF& p : pts) x += p.x, y += p.y;
    return {float(x / double(pts.size())), float(y / double(pts.size()))};
}

}  // namespace

PathGradientBrush::PathGradientBrush(const Path& p) : path(p), center(Average(p)) {}

PathGradientBrush::PathGradientBrush(std::span<const PointF> polygon) {
    path.AddPolygon(polygon);
    center = Average(path);
}

bool PathGradientBrush::SetSurroundColors(std::span<const Color> colors) {
    // Between one colour and as many colours as the path has points are accepted; anything else
    // returns false and leaves the colours unchanged.
    if (colors.size() > size_t(path.PointCount()) || colors.empty()) return false;
    surround.assign(colors.begin(), colors.end());
    return true;
}

}  // namespace nd::draw
