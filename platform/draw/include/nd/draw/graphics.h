// The float graphics surface of the GDI+ drawing path: antialiasing, paths, pens with dash styles,
// solid, linear-gradient and path-gradient brushes, text in a layout rectangle. Pixel centres lie on
// whole coordinates, as GDI+ draws them by default.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "nd/draw/color.h"
#include "nd/draw/dc.h"
#include "nd/draw/path.h"
#include "nd/ustring.h"

namespace nd::draw {

class Bitmap;

// An ARGB colour of the surface.
struct Color {
    uint32_t argb = 0xFF000000;
    static Color FromArgb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
        return {(uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b};
    }
    // Opaque, palette values resolved.
    static Color FromColorRef(ColorRef c);
    uint8_t A() const { return uint8_t(argb >> 24); }
    uint8_t R() const { return uint8_t(argb >> 16); }
    uint8_t G() const { return uint8_t(argb >> 8); }
    uint8_t B() const { return uint8_t(argb); }
    friend bool operator==(const Color&, const Color&) = default;
};

// Dash styles numbered as the stored pen styles 0 to 4; Custom takes GPen::dashPattern.
enum class DashStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Custom = 5 };
enum class LineJoin { Miter = 0, Bevel = 1, Round = 2 };
enum class LineCap { Flat = 0, Square = 1, Round = 2 };

struct GPen {
    Color color;
    float width = 1;
    DashStyle dashStyle = DashStyle::Solid;
    std::vector<float> dashPattern;  // dash and gap lengths in pen widths, for Custom
    LineJoin lineJoin = LineJoin::Miter;
    float miterLimit = 10;
    LineCap cap = LineCap::Flat;
};

enum class WrapMode { Tile = 0, TileFlipX = 1, TileFlipY = 2, TileFlipXY = 3, Clamp = 4 };
enum class LinearGradientMode { Horizontal = 0, Vertical = 1, ForwardDiagonal = 2, BackwardDiagonal = 3 };

struct SolidBrush {
    Color color;
};

// The colour at a point depends only on t = a*x + b*y + c: the first colour at t = 0, the second at
// t = 1, beyond that by the wrap mode.
class LinearGradientBrush {
public:
    LinearGradientBrush(PointF p1, PointF p2, Color c1, Color c2);
    LinearGradientBrush(RectF rect, Color c1, Color c2, LinearGradientMode mode);
    // The colour lines cross the angle's direction; with isAngleScalable false the angle is kept as
    // given whatever the rectangle's shape.
    LinearGradientBrush(RectF rect, Color c1, Color c2, float angle, bool isAngleScalable = false);

    // Tile and its flips; Clamp is refused (false), as GDI+ refuses it for linear gradients.
    bool SetWrapMode(WrapMode mode);
    // Blend factors (0 = first colour, 1 = second) at positions from 0 to 1; the first position
    // must be 0 and the last 1, and both lists of equal length, at least 2. False otherwise.
    bool SetBlend(std::span<const float> factors, std::span<const float> positions);

    Color c1, c2;
    double a = 0, b = 0, c = 0;
    WrapMode wrap = WrapMode::Tile;
    std::vector<float> blendFactors, blendPositions;

    float T(float x, float y) const { return float(a * x + b * y + c); }
    // Coincident points or an empty rectangle make no brush; filling with it paints nothing.
    bool IsValid() const { return a != 0 || b != 0; }
};

// Paints inside its own path only: each edge of the (flattened) path with the centre point forms a
// triangle whose colours blend from the centre colour to the colours of the edge's two end points.
class PathGradientBrush {
public:
    explicit PathGradientBrush(const Path& path);
    explicit PathGradientBrush(std::span<const PointF> polygon);
    void SetCenterPoint(PointF p) { center = p; }
    void SetCenterColor(Color c) { centerColor = c; }
    // One colour per point of the brush's path; missing ones repeat the last. False when more colours
    // than points are given.
    bool SetSurroundColors(std::span<const Color> colors);

    Path path;
    PointF center;  // the average of the path's points unless set
    Color centerColor = Color::FromArgb(255, 255, 255, 255);
    std::vector<Color> surround;  // by path point
};

using GBrush = std::variant<SolidBrush, LinearGradientBrush, PathGradientBrush>;

enum class StringAlignment { Near = 0, Center = 1, Far = 2 };

struct StringFormat {
    StringAlignment alignment = StringAlignment::Near;      // horizontal
    StringAlignment lineAlignment = StringAlignment::Near;  // vertical
    bool noWrap = false;
};

class Graphics {
public:
    virtual ~Graphics() = default;

    virtual void SetAntialias(bool on) = 0;
    virtual bool Antialias() const = 0;

    virtual void FillPath(const GBrush& brush, const Path& path) = 0;
    virtual void DrawPath(const GPen& pen, const Path& path) = 0;
    // The text in the layout rectangle (a width or height of 0 leaves that side open).
    virtual void DrawString(UStringView text, const LogFont& font, RectF layout, const StringFormat& format,
                            const GBrush& brush) = 0;
    // The size the text takes when laid out as DrawString would.
    virtual RectF MeasureString(UStringView text, const LogFont& font, RectF layout,
                                const StringFormat& format) const = 0;
    virtual void DrawImage(const Bitmap& image, RectF dest) = 0;

    // Clip in surface coordinates; the first form replaces it, the second intersects with it.
    virtual void SetClip(const Path& path) = 0;
    virtual void IntersectClip(const Path& path) = 0;
    virtual void ResetClip() = 0;

    // A device context drawing on the same target, in its default state, until ReleaseDC.
    virtual DC& GetDC() = 0;
    virtual void ReleaseDC(DC& dc) = 0;

    void FillRectangle(const GBrush& brush, RectF r) {
        Path p;
        p.AddRectangle(r);
        FillPath(brush, p);
    }
    void FillEllipse(const GBrush& brush, RectF r) {
        Path p;
        p.AddEllipse(r);
        FillPath(brush, p);
    }
    void DrawLine(const GPen& pen, PointF a, PointF b) {
        Path p;
        p.AddLine(a, b);
        DrawPath(pen, p);
    }
    void DrawRectangle(const GPen& pen, RectF r) {
        Path p;
        p.AddRectangle(r);
        DrawPath(pen, p);
    }
    void DrawEllipse(const GPen& pen, RectF r) {
        Path p;
        p.AddEllipse(r);
        DrawPath(pen, p);
    }
};

}  // namespace nd::draw
