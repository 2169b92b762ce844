// Sector and arc-band regions: the inscribed ellipse cut by a polygon of the centre, the two
// end points and the rectangle corners the sweep passes.
#include "nd/SectorRegion.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "ShapeFrame.h"

namespace nd {
namespace {

using draw::CombineMode;
using draw::FillMode;
using draw::Region;

bool FitsInt(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

using shape::Ordered;

// The rectangle's centre, each coordinate halved toward zero.
NdPoint CentreOf(const NdRect& r) {
    return {int32_t((int64_t(r.left) + r.right) / 2), int32_t((int64_t(r.top) + r.bottom) / 2)};
}

// The corners counterclockwise on the screen.
std::array<NdPoint, 4> Corners(const NdRect& r) {
    return {{{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}}};
}

// The index in Corners of the corner of the quarter holding p; a point on an axis takes the
// corner on the upper or left side.
int CornerIndex(NdPoint p, NdPoint c) {
    const bool right = p.x > c.x, below = p.y > c.y;
    if (!right) return below ? 1 : 0;
    return below ? 2 : 3;
}

// The point where the ray from the centre through p leaves the rectangle. Only the direction of
// an end point counts; one inside the ellipse would otherwise cut the polygon short of it.
NdPoint OnBoundary(const NdRect& r, NdPoint c, NdPoint p) {
    const double dx = double(p.x) - c.x, dy = double(p.y) - c.y;
    if (dx == 0 && dy == 0) return p;
    double t = std::numeric_limits<double>::infinity();
    if (dx > 0) t = std::min(t, (double(r.right) - c.x) / dx);
    if (dx < 0) t = std::min(t, (double(c.x) - r.left) / -dx);
    if (dy > 0) t = std::min(t, (double(r.bottom) - c.y) / dy);
    if (dy < 0) t = std::min(t, (double(c.y) - r.top) / -dy);
    if (!(t > 0)) return p;
    return {int32_t(std::lround(c.x + dx * t)), int32_t(std::lround(c.y + dy * t))};
}

}  // namespace

std::optional<Region> MakeSectorRgn(const NdRect& rect, NdPoint start, NdPoint end) {
    const NdRect r = Ordered(rect);
    const NdPoint c = CentreOf(r);
    // Upward positive.
    const int64_t sx = int64_t(start.x) - c.x, sy = int64_t(c.y) - start.y;
    const int64_t ex = int64_t(end.x) - c.x, ey = int64_t(c.y) - end.y;
    const auto ellipse = Region::Ellipse(r.left, r.top, r.right, r.bottom);
    if (!ellipse) return std::nullopt;
    const NdPoint s = OnBoundary(r, c, start), e = OnBoundary(r, c, end);

    const bool sameQuarter = (sx > 0 && sy >= 0 && ex > 0 && ey > 0) || (sx < 0 && sy > 0 && ex < 0 && ey > 0) ||
                             (sx < 0 && sy < 0 && ex < 0 && ey < 0) || (sx > 0 && sy < 0 && ex > 0 && ey < 0);
    if (sameQuarter) {
        NdPoint k{r.right, r.bottom};
        if (sx > 0 && sy >= 0) k = {r.right, r.top};
        else if (sx < 0 && sy > 0) k = {r.left, r.top};
        else if (sx < 0 && sy < 0) k = {r.left, r.bottom};
        const NdPoint wedge[] = {e, c, s, k};
        const auto poly = Region::Polygon(wedge, FillMode::Winding);
        if (!poly) return std::nullopt;
        // The end further counterclockwise than the start: the short way; else the long way round.
        const bool shortWay = double(ey) / double(ex) > double(sy) / double(sx);
        return Region::Combine(*ellipse, *poly, shortWay ? CombineMode::And : CombineMode::Diff);
    }

    // Walk every corner from the start's quarter to the end's. Both ends in one quarter's corner
    // (an end on an axis) is the short way when the end lies counterclockwise of the start, else
    // the whole way round.
    const auto corners = Corners(r);
    const int first = CornerIndex(start, c), last = CornerIndex(end, c);
    int steps = (last - first + 4) % 4;
    if (steps == 0 && double(sx) * double(ey) - double(sy) * double(ex) <= 0) steps = 4;
    std::vector<NdPoint> outline{s, corners[size_t(first)]};
    for (int i = 1; i <= steps; ++i) outline.push_back(corners[size_t((first + i) % 4)]);
    outline.push_back(e);
    outline.push_back(c);
    const auto poly = Region::Polygon(outline, FillMode::Winding);
    if (!poly) return std::nullopt;
    return Region::Combine(*ellipse, *poly, CombineMode::And);
}

std::optional<Region> MakeArcBandRgn(const NdRect& rect, NdPoint start, NdPoint end, int32_t penWidth) {
    const NdRect r = Ordered(rect);
    const NdPoint c = CentreOf(r);
    // An end on the centre has no ray to build the band along.
    if (start == c || end == c) return std::nullopt;
    const int64_t q = penWidth > 1 ? int64_t(penWidth) + 3 : 4;

    bool fits = true;
    auto point = [&](double x, double y) {
        const double tx = std::trunc(x), ty = std::trunc(y);
        // Room is left for the one-pixel nudge below.
        constexpr double kLimit = double(std::numeric_limits<int32_t>::max() - 2);
        if (!(std::fabs(tx) <= kLimit) || !(std::fabs(ty) <= kLimit)) {
            fits = false;
            return NdPoint{};
        }
        return NdPoint{int32_t(tx), int32_t(ty)};
    };
    // p moved by `by` along its ray; a point that would pass the centre keeps its place, since
    // only its direction counts.
    auto along = [&](NdPoint p, double by) {
        const double dx = double(p.x) - c.x, dy = double(p.y) - c.y;
        const double len = std::hypot(dx, dy);
        if (len + by <= 0) return p;
        const double d = len + by;
        return point(c.x + d * dx / len, c.y + d * dy / len);
    };
    auto grown = [&](int64_t by) {
        const int64_t v[] = {int64_t(r.left) - by, int64_t(r.top) - by, int64_t(r.right) + by, int64_t(r.bottom) + by};
        for (int64_t x : v) fits = fits && FitsInt(x);
        return fits ? NdRect{int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3])} : NdRect{};
    };

    const NdRect outerRect = grown(q);
    const NdPoint outerStart = along(start, double(q)), outerEnd = along(end, double(q));
    const NdRect innerRect = grown(-q);
    NdPoint innerStart = along(start, -double(q)), innerEnd = along(end, -double(q));
    if (!fits) return std::nullopt;
    // The inner sector reaches one pixel past both end rays, so the band ends on the outer rays.
    innerStart.y += innerStart.x < c.x ? -1 : 1;
    innerStart.x += innerStart.y < c.y ? 1 : -1;
    innerEnd.y += innerEnd.x < c.x ? 1 : -1;
    innerEnd.x += innerEnd.y < c.y ? -1 : 1;

    const auto outer = MakeSectorRgn(outerRect, outerStart, outerEnd);
    if (!outer) return std::nullopt;
    // A pen wider than the rectangle leaves no inner sector to take away.
    if (innerRect.right <= innerRect.left || innerRect.bottom <= innerRect.top) return outer;
    const auto inner = MakeSectorRgn(innerRect, innerStart, innerEnd);
    if (!inner) return std::nullopt;
    return Region::Combine(*outer, *inner, CombineMode::Diff);
}

}  // namespace nd
