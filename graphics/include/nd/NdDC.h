// What the graphic model needs of a drawing surface. The painting itself lives in a
// drawing layer over the window system; the model only describes pens, brushes and
// fonts and issues these calls, so it stays free of any GUI library.
#pragma once

#include <cstdint>
#include <memory>

#include "nd/geom.h"
#include "nd/ustring.h"

namespace nd {

// A platform pen as made from a pen description: style, width, resolved colour.
struct GdiPenDesc {
    int32_t style = 0;
    int32_t width = 1;
    uint32_t color = 0;
    friend bool operator==(const GdiPenDesc&, const GdiPenDesc&) = default;
};

// The logical-brush record {style, colour, hatch}, colour resolved.
struct GdiBrushDesc {
    uint32_t style = 0;
    uint32_t color = 0;
    int32_t hatch = 0;
    friend bool operator==(const GdiBrushDesc&, const GdiBrushDesc&) = default;
};

// The platform logical font; every member not set from the description is 0.
struct LogFontDesc {
    int32_t height = 0;  // negative: character height in pixels
    int32_t width = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charset = 0;
    UString face;
    friend bool operator==(const LogFontDesc&, const LogFontDesc&) = default;
};

// A captured picture of a live window; the drawing layer gives it its content.
class NdImage {
public:
    virtual ~NdImage() = default;
};

// The device-context side (GDI path).
class NdDC {
public:
    virtual ~NdDC() = default;
    // Each select answers what was selected before, so it can be put back.
    virtual GdiPenDesc SelectPen(const GdiPenDesc& pen) = 0;
    virtual GdiBrushDesc SelectBrush(const GdiBrushDesc& brush) = 0;
    virtual void SetTransparentBackground() = 0;
    // Outline with the current pen, fill with the current brush.
    virtual void Rectangle(const NdRect& r) = 0;
    virtual void DrawImage(const NdImage& image, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
};

// An element's outline for the GDI+ path, built by the element classes.
class NdPath {
public:
    virtual ~NdPath() = default;
};

// A GDI+ pen: opaque colour, width, dash style, line join.
struct PlusPenDesc {
    uint32_t color = 0;
    int32_t width = 1;
    int32_t dashStyle = 0;
    bool roundJoin = false;
    double miterLimit = 10.0;
    friend bool operator==(const PlusPenDesc&, const PlusPenDesc&) = default;
};

}  // namespace nd

class CNdControl;
class CNdBrush;
class CNdPen;

namespace nd {

// The graphics-surface side (GDI+ path).
class NdGraphics {
public:
    virtual ~NdGraphics() = default;
    // The device context of the surface, valid until ReleaseDC.
    virtual NdDC& GetDC() = 0;
    virtual void ReleaseDC() = 0;
    // The fill painting of a path with the element's brush and pen.
    virtual void FillPath(const NdPath& path, const CNdControl& element, const CNdBrush& brush,
                          const CNdPen& pen) = 0;
    virtual void DrawPath(const NdPath& path, const PlusPenDesc& pen) = 0;
};

}  // namespace nd
