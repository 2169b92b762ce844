// The path operations that need Qt's outline geometry: widening and the inside test.
#include <algorithm>

#include <QPainterPathStroker>

#include "nd/draw/path.h"
#include "qt_internal.h"

namespace nd::draw {

// With a pen, the bounds are those of a widened copy, so the stroke's width counts, and the path
// itself is not changed.
RectF Path::GetBounds(const GPen* pen) const {
    if (!pen) return GetBounds();
    Path w = *this;
    w.Widen(*pen);
    return w.GetBounds();
}

RectI Path::GetBoundsInt(const GPen* pen) const { return BoundsToPixels(GetBounds(pen)); }

void Path::Widen(const GPen& pen, float flatness) {
    QPainterPathStroker stroker;
    ConfigureStroker(stroker, pen);
    // The floor keeps the curve threshold positive, so a zero or negative flatness still flattens
    // curves with a finite tolerance.
    stroker.setCurveThreshold(std::max(flatness, 0.01f));
    const QPainterPath outline = stroker.createStroke(ToQPath(*this));
    // The stroker's outline overlaps itself where segments meet. Winding fill keeps those overlaps
    // covered.
    Path widened(FillMode::Winding);
    for (const QPolygonF& poly : outline.toSubpathPolygons()) {
        std::vector<PointF> pts;
        pts.reserve(size_t(poly.size()));
        for (const QPointF& q : poly) pts.push_back({float(q.x()), float(q.y())});
        // A closed subpath polygon repeats its first point at the end. That copy is dropped so
        // each vertex is added once.
        if (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
        widened.AddPolygon(pts);
    }
    *this = std::move(widened);
}

bool Path::IsVisible(float x, float y) const { return ToQPath(*this).contains(QPointF(x, y)); }

}  // namespace nd::draw
