// A float path of the graphics surface, the shape of a GDI+ path: figures of points, each point a
// start, a line end or one of three Bezier points, a figure closed or open. Angles are in degrees,
// clockwise on the screen from the positive x axis, and name true rays from the centre of the
// ellipse (not the parametric angle). Coordinates are picture pixels whose centres lie on whole numbers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "nd/draw/region.h"

namespace nd::draw {

struct PointF {
    float x = 0;
    float y = 0;
    friend bool operator==(const PointF&, const PointF&) = default;
};

struct RectF {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    float Right() const { return x + width; }
    float Bottom() const { return y + height; }
    friend bool operator==(const RectF&, const RectF&) = default;
};

// Integer bounds (x, y, width, height).
struct RectI {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const RectI&, const RectI&) = default;
};

struct GPen;

class Path {
public:
    enum PointType : uint8_t { Start = 0, Line = 1, Bezier = 3, CloseFlag = 0x80 };

    explicit Path(FillMode mode = FillMode::Alternate) : fillMode_(mode) {}

    FillMode GetFillMode() const { return fillMode_; }
    void SetFillMode(FillMode mode) { fillMode_ = mode; }

    // The next figure starts fresh; CloseFigure closes the current one.
    void StartFigure();
    void CloseFigure();

    // These continue the current figure (with a line from its last point when they do not start on it).
    void AddLine(PointF a, PointF b);
    void AddLines(std::span<const PointF> points);
    void AddBezier(PointF p0, PointF p1, PointF p2, PointF p3);
    void AddArc(RectF box, float startAngle, float sweepAngle);
    // Cardinal spline through the points; GDI+'s default tension is 0.5.
    void AddCurve(std::span<const PointF> points, float tension = 0.5f);

    // These add a closed figure of their own.
    void AddPolygon(std::span<const PointF> points);
    void AddRectangle(RectF r);
    void AddEllipse(RectF box);
    void AddPie(RectF box, float startAngle, float sweepAngle);
    void AddClosedCurve(std::span<const PointF> points, float tension = 0.5f);
    // Corners rounded by w x h ellipses: four quarter arcs clockwise from the upper right, then the
    // top edge; the figure's own joins make the other edges. Square corners when w or h is not above 0.
    void AddRoundedRectangle(RectF r, float w, float h);

    const std::vector<PointF>& Points() const { return points_; }
    const std::vector<uint8_t>& Types() const { return types_; }
    int PointCount() const { return int(points_.size()); }
    bool IsEmpty() const { return points_.empty(); }

    // The figures as polygons, curves cut into lines no farther than `flatness` from the curve.
    // Each point remembers the index of the path point it comes from or follows.
    struct Polygon {
        std::vector<PointF> points;
        std::vector<float> source;  // fractional index into Points() per polygon point
        bool closed = false;
    };
    std::vector<Polygon> Flatten(float flatness = 0.25f) const;

    // Bounds of the flattened figures.
    RectF GetBounds() const;
    // Bounds rounded outward to whole pixels.
    static RectI BoundsToPixels(RectF r);

    // These need the drawing back end (nd_draw); the rest of the path is plain geometry.
    // Bounds of the outline `pen` would draw (of the flattened figures without a pen).
    RectF GetBounds(const GPen* pen) const;
    RectI GetBoundsInt(const GPen* pen = nullptr) const;
    // Replaces the path by the area that `pen` would cover when drawing it.
    void Widen(const GPen& pen, float flatness = 0.25f);
    bool IsVisible(float x, float y) const;  // the point inside the filled path

private:
    void Append(PointF p, uint8_t type);
    void ContinueAt(PointF p);  // starts or links the current figure at p
    void AddArcPoints(RectF box, float startAngle, float sweepAngle, bool connect);
    std::vector<PointF> points_;
    std::vector<uint8_t> types_;
    bool figureOpen_ = false;
    FillMode fillMode_;
};

// A ray at `angle` (degrees, clockwise on the screen) from the centre of `box` meets the ellipse
// inscribed in the box at this point.
PointF EllipseRayPoint(RectF box, float angle);

}  // namespace nd::draw
