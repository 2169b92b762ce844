// The integer device context every element draws through on the GDI path: the shape of GDI, with its
// conventions. Coordinates are logical units; the device point is the logical point plus the viewport
// origin. A line stops one pixel short of its end point; a figure given by (left, top, right, bottom) is
// outlined and filled within left .. right - 1 and top .. bottom - 1, and with the null pen its fill
// ends one pixel earlier on the right and at the bottom. Pens, brushes and fonts are small values:
// Select* returns the previous one, which the caller selects back.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "nd/draw/color.h"
#include "nd/draw/region.h"
#include "nd/geom.h"
#include "nd/ustring.h"

namespace nd::draw {

// Pen styles. Dashed styles apply to pens of width 0 or 1; a wider pen draws solid.
constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5;
// Brush styles and hatches.
constexpr uint32_t BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2;
constexpr int HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
              HS_DIAGCROSS = 5;
// Mix modes.
constexpr int R2_NOT = 6, R2_XORPEN = 7, R2_NOTXORPEN = 10, R2_COPYPEN = 13;
// Background modes.
constexpr int TRANSPARENT = 1, OPAQUE = 2;
// Stretch modes.
constexpr int COLORONCOLOR = 3, HALFTONE = 4;
// Raster operations of BitBlt and StretchBlt.
constexpr uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                   NOTSRCCOPY = 0x00330008;
// DrawText flags.
constexpr unsigned DT_LEFT = 0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
                   DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400,
                   DT_NOPREFIX = 0x800;
// Region kinds answered by the clip operations.
constexpr int RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;
// GetDeviceCaps indexes.
constexpr int HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14, NUMCOLORS = 24, RASTERCAPS = 38,
              LOGPIXELSX = 88, LOGPIXELSY = 90, SIZEPALETTE = 104;
constexpr int RC_BITBLT = 0x1, RC_PALETTE = 0x100, RC_STRETCHBLT = 0x800;

struct Pen {
    int style = PS_SOLID;
    int width = 1;
    ColorRef color = 0;
    friend bool operator==(const Pen&, const Pen&) = default;
};

struct Brush {
    uint32_t style = BS_SOLID;
    ColorRef color = 0xFFFFFF;
    int32_t hatch = 0;
    friend bool operator==(const Brush&, const Brush&) = default;
};

inline Brush NullBrush() { return Brush{BS_NULL, 0, 0}; }
inline Pen NullPen() { return Pen{PS_NULL, 1, 0}; }

// A logical font. height < 0 is the character (em) height in pixels, height > 0 the cell height,
// 0 a default size. An empty face is 宋体.
struct LogFont {
    int32_t height = -12;
    int32_t width = 0;
    int32_t weight = 400;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 1;
    UString faceName;
    friend bool operator==(const LogFont&, const LogFont&) = default;
};

struct TextMetrics {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int weight = 0;
};

struct Size {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

class DC {
public:
    virtual ~DC() = default;

    // Drawing objects and state.
    virtual Pen SelectPen(const Pen& pen) = 0;
    virtual Brush SelectBrush(const Brush& brush) = 0;
    virtual LogFont SelectFont(const LogFont& font) = 0;
    virtual int SaveDC() = 0;             // the new save level, from 1
    virtual bool RestoreDC(int level) = 0;  // a level, or -1 for the last saved
    virtual NdPoint SetViewportOrg(int x, int y) = 0;  // returns the previous origin
    virtual NdPoint GetViewportOrg() const = 0;
    // The region is in device coordinates and copied; nullptr removes the clip.
    virtual int SelectClipRgn(const Region* rgn) = 0;
    virtual int IntersectClipRect(int left, int top, int right, int bottom) = 0;  // logical
    virtual int SetROP2(int mode) = 0;      // returns the previous mode, 0 for an unknown one
    virtual int SetBkMode(int mode) = 0;
    virtual ColorRef SetBkColor(ColorRef c) = 0;
    virtual ColorRef SetTextColor(ColorRef c) = 0;
    virtual FillMode SetPolyFillMode(FillMode mode) = 0;
    virtual int SetStretchBltMode(int mode) = 0;
    virtual NdPoint SetBrushOrg(int x, int y) = 0;
    virtual int GetDeviceCaps(int index) const = 0;

    // Figures with the selected pen and brush.
    virtual NdPoint MoveTo(int x, int y) = 0;  // returns the previous position
    virtual bool LineTo(int x, int y) = 0;
    virtual bool Polyline(std::span<const NdPoint> points) = 0;
    virtual bool Polygon(std::span<const NdPoint> points) = 0;
    virtual bool Rectangle(int left, int top, int right, int bottom) = 0;
    virtual bool RoundRect(int left, int top, int right, int bottom, int w, int h) = 0;
    virtual bool Ellipse(int left, int top, int right, int bottom) = 0;
    // Counterclockwise on the screen from the ray (centre to x1, y1) to the ray (centre to x2, y2);
    // equal rays give the whole ellipse.
    virtual bool Arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) = 0;
    virtual bool Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) = 0;
    virtual bool FillRect(const NdRect& rect, const Brush& brush) = 0;
    virtual bool FillRgn(const Region& rgn, const Brush& brush) = 0;  // region in logical units
    virtual ColorRef SetPixel(int x, int y, ColorRef c) = 0;
    virtual ColorRef GetPixel(int x, int y) const = 0;  // 0xFFFFFFFF outside or unreadable

    // Text with the selected font and the text colour. Returns the height of the text; with
    // DT_CALCRECT draws nothing and sets rect's right and bottom to the text's extent.
    virtual int DrawText(UStringView text, NdRect& rect, unsigned flags) = 0;
    virtual TextMetrics GetTextMetrics() const = 0;
    virtual Size GetTextExtent(UStringView text) const = 0;

    // Copies from a readable context (a memory context, or this one). Negative extents mirror.
    virtual bool BitBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, uint32_t rop) = 0;
    virtual bool StretchBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, int sw, int sh,
                            uint32_t rop) = 0;

    // A memory context of w x h pixels compatible with this one (black at first, as a new bitmap is), or none.
    virtual std::unique_ptr<DC> CreateCompatible(int w, int h) const = 0;

    bool Rectangle(const NdRect& r) { return Rectangle(r.left, r.top, r.right, r.bottom); }
    bool Ellipse(const NdRect& r) { return Ellipse(r.left, r.top, r.right, r.bottom); }
};

}  // namespace nd::draw
