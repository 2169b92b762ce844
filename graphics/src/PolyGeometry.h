// Geometry shared by the point-list elements (private to nd_graphics): the bounds a pen
// of a given width covers along a path, worked out without a drawing back end.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "nd/CBaseRect.h"
#include "nd/draw/path.h"

namespace nd::shape {

// The pixels a solid pen with round joins and flat ends covers along the flattened path:
// each segment grown by half the width to both sides, each inner corner by a round join.
inline draw::RectI WidenedBounds(const draw::Path& path, float width) {
    const float h = std::fabs(width) / 2;
    float l = 0, t = 0, r = 0, b = 0;
    bool any = false;
    auto add = [&](float x, float y) {
        if (!any) {
            l = r = x;
            t = b = y;
            any = true;
            return;
        }
        l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    };
    for (const draw::Path::Polygon& fig : path.Flatten(0.25f)) {
        const auto& p = fig.points;
        const size_t n = p.size();
        const size_t segs = fig.closed ? n : (n ? n - 1 : 0);
        for (size_t i = 0; i < segs; ++i) {
            const draw::PointF a = p[i], c = p[(i + 1) % n];
            const float dx = c.x - a.x, dy = c.y - a.y;
            const float len = std::hypot(dx, dy);
            if (len == 0) continue;
            const float ox = h * dy / len, oy = -h * dx / len;
            add(a.x + ox, a.y + oy), add(a.x - ox, a.y - oy), add(c.x + ox, c.y + oy), add(c.x - ox, c.y - oy);
        }
        // Round joins at every corner the pen turns around.
        for (size_t i = fig.closed ? 0 : 1; segs && i < (fig.closed ? n : n - 1); ++i) {
            add(p[i].x - h, p[i].y - h);
            add(p[i].x + h, p[i].y + h);
        }
    }
    if (!any) return {};
    return draw::Path::BoundsToPixels({l, t, r - l, b - t});
}

// The mapping of one frame onto another that CNdControl::ScaleRect applies to the
// rectangle, for the points of an element; a side below 2 counts as 2.
struct FrameMap {
    FrameMap(const NdDRect& from, const NdDRect& to)
        : f(from), g(to), sx(std::max(to.right - to.left, 2.0) / std::max(from.right - from.left, 2.0)),
          sy(std::max(to.bottom - to.top, 2.0) / std::max(from.bottom - from.top, 2.0)) {}
    NdDPoint operator()(NdDPoint p) const { return {g.left + (p.x - f.left) * sx, g.top + (p.y - f.top) * sy}; }
    NdDRect f, g;
    double sx, sy;
};

}  // namespace nd::shape
