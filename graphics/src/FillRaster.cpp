// The raster fill painter of the device-context path: the gradient is drawn into a tile of at most
// 200 x 200 pixels, the target is clipped to the shape and the tile is stretched with halftoning onto
// the element's rectangle. Our contexts are all true colour, so there is no halftone palette to
// realise. Tiles are kept for the next paint: a picture repaints the same gradients over and over.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

#include "FillRasterTiles.h"
#include "ShapeFrame.h"
#include "nd/FillPaint.h"
#include "nd/SectorRegion.h"
#include "nd/draw/selection.h"

namespace nd {
namespace fillraster {
namespace {

using draw::Brush;
using draw::DC;
using draw::Pen;
using draw::Rgb;

uint8_t ClampChannel(long double v) {
    v = std::trunc(v);
    if (v >= 255) return 255;
    if (v <= 0) return 0;
    return uint8_t(v);
}

// Applies one channel rule to red, green and blue.
template <class Rule>
ColorRef PerChannel(ColorRef a, ColorRef b, Rule rule) {
    return Rgb(rule(draw::RedOf(a), draw::RedOf(b)), rule(draw::GreenOf(a), draw::GreenOf(b)),
               rule(draw::BlueOf(a), draw::BlueOf(b)));
}

// The two-sided column of the diagonal bands: up from a to b over m columns, then down again.
ColorRef BandColumn(ColorRef a, ColorRef b, int m, int i) {
    if (m < 1) return a & 0xFFFFFF;
    if (i < m) return GradientRamp(a, b, m, i);
    return PerChannel(a, b, [&](int ca, int cb) {
        return ClampChannel(-(static_cast<long double>(cb - ca + 1) / m) * (i - m) + cb);
    });
}

// The primitives select a pen and a brush per step; the context gets its own back at the end.
class KeepPenAndBrush : public draw::PenAndBrush {
public:
    explicit KeepPenAndBrush(DC& dc) : PenAndBrush(dc, draw::NullBrush(), draw::NullPen()) {}
};

Pen SolidPen(ColorRef c, int width = 1) { return Pen{draw::PS_SOLID, width, c}; }

template <class ColourOf>
void Columns(DC& mem, int n, const NdRect& r, ColourOf colourOf) {
    KeepPenAndBrush keep(mem);
    for (int i = 0; i < n; ++i) {
        mem.SelectPen(SolidPen(colourOf(i)));
        mem.MoveTo(r.left + i, r.top);
        mem.LineTo(r.left + i, r.bottom);
    }
}

// Row n - 1 - i moves right by i, so that the column ramp runs along x + y.
void ShiftRowsRight(DC& mem, int n, const NdRect& r) {
    for (int i = 1; i < n; ++i) {
        const int y = r.top + n - 1 - i;
        mem.BitBlt(r.left + i, y, n - i, 1, mem, r.left, y, draw::SRCCOPY);
    }
}

// Row n - 1 - i moves left by i, so that the column ramp runs along x - y.
void ShiftRowsLeft(DC& mem, int n, const NdRect& r) {
    for (int i = 1; i < n; ++i) {
        const int y = r.top + n - 1 - i;
        mem.BitBlt(r.left - i, y, n, 1, mem, r.left, y, draw::SRCCOPY);
    }
}

}  // namespace

ColorRef GradientRamp(ColorRef a, ColorRef b, int n, int i) {
    if (n < 1) return a & 0xFFFFFF;
    return PerChannel(a, b, [&](int ca, int cb) {
        return ClampChannel((static_cast<long double>(cb - ca + 1) / n) * i + ca);
    });
}

void TileHorzRamp(DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r) {
    Columns(mem, n, r, [&](int i) { return GradientRamp(a, b, n, i); });
}

void TileVertRamp(DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r) {
    KeepPenAndBrush keep(mem);
    for (int i = 0; i < n; ++i) {
        mem.SelectPen(SolidPen(GradientRamp(a, b, n, i)));
        mem.MoveTo(r.left, r.top + i);
        mem.LineTo(r.right, r.top + i);
    }
}

void TileDiagRamp(DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r) {
    TileHorzRamp(mem, a, b, n, r);
    ShiftRowsRight(mem, n, r);
}

void TileAntiDiagRamp(DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r) {
    TileHorzRamp(mem, a, b, n, r);
    ShiftRowsLeft(mem, n, r);
}

void TileDiagBand(DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r) {
    Columns(mem, n, r, [&](int i) { return BandColumn(a, b, n / 2, i); });
    ShiftRowsRight(mem, n, r);
}

void TileAntiDiagBand(DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r) {
    Columns(mem, n, r, [&](int i) { return BandColumn(a, b, n / 2, i); });
    ShiftRowsLeft(mem, n, r);
}

void TileEllipseRings(DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r) {
    KeepPenAndBrush keep(mem);
    mem.SelectPen(SolidPen(a));
    mem.SelectBrush(Brush{draw::BS_SOLID, a, 0});
    mem.Rectangle(r);
    mem.SelectBrush(draw::NullBrush());
    for (int i = 0; i < n; ++i) {
        mem.SelectPen(SolidPen(GradientRamp(a, b, n, i), 2));
        mem.Ellipse(r.left + i, r.top + i, r.right - i, r.bottom - i);
    }
}

void TileRectRings(DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r) {
    KeepPenAndBrush keep(mem);
    for (int i = 0; i < n; ++i) {
        mem.SelectPen(SolidPen(GradientRamp(a, b, n, i)));
        mem.Rectangle(r.left + i, r.top + i, r.right - i, r.bottom - i);
    }
}

void TileDiamondRings(DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r) {
    KeepPenAndBrush keep(mem);
    const int cx = r.left + n, cy = r.top + n;
    for (int i = 0; i < n; ++i) {
        const ColorRef c = GradientRamp(a, b, n, i);
        mem.SelectPen(SolidPen(c));
        // The innermost diamond is filled, so the centre has no hole.
        mem.SelectBrush(i == n - 1 ? Brush{draw::BS_SOLID, c, 0} : draw::NullBrush());
        const NdPoint diamond[] = {{cx, r.top + i}, {r.left + i, cy}, {cx, r.bottom - i}, {r.right - i, cy}};
        mem.Polygon(diamond);
    }
}

bool BuildGradientTile(DC& mem, int32_t style, ColorRef s, ColorRef e, NdRect& source) {
    if (style < 1 || style > kMaxFillStyle) return false;
    const int kind = (style + 1) / 2;
    const bool reversed = style % 2 == 0;
    const ColorRef a = reversed ? e : s, b = reversed ? s : e;
    constexpr NdRect kSmall{0, 0, 100, 100}, kLarge{0, 0, kTileSize, kTileSize};
    source = kSmall;
    switch (kind) {
        case 1: TileHorzRamp(mem, a, b, 100, kSmall); break;
        case 2:
            TileHorzRamp(mem, a, b, 50, {0, 0, 50, 100});
            TileHorzRamp(mem, b, a, 50, {50, 0, 100, 100});
            break;
        case 3: TileVertRamp(mem, a, b, 100, kSmall); break;
        case 4:
            TileVertRamp(mem, a, b, 50, {0, 0, 100, 50});
            TileVertRamp(mem, b, a, 50, {0, 50, 100, 100});
            break;
        case 5: TileEllipseRings(mem, a, b, 50, kSmall); break;
        case 6: case 7: case 8: case 9: {
            using Primitive = void (*)(DC&, ColorRef, ColorRef, int, const NdRect&);
            static constexpr Primitive kDiagonals[] = {TileDiagRamp, TileAntiDiagRamp, TileDiagBand, TileAntiDiagBand};
            kDiagonals[kind - 6](mem, a, b, 100, kSmall);
            // Rows shifted right fill the lower right quarter, rows shifted left the lower left one.
            source = kind % 2 == 0 ? NdRect{50, 50, 100, 100} : NdRect{0, 50, 50, 100};
            break;
        }
        case 10: case 11: case 12: case 13: {
            // The quarter of the ring tile whose inner corner is the tile's centre: the corner of the
            // element that takes the end colour.
            static constexpr NdRect kCorners[] = {
                {100, 100, 200, 200}, {0, 100, 100, 200}, {0, 0, 100, 100}, {100, 0, 200, 100}};
            TileRectRings(mem, a, b, 100, kLarge);
            source = kCorners[kind - 10];
            break;
        }
        case 14: TileRectRings(mem, a, b, 50, kSmall); break;
        case 15:
            TileDiamondRings(mem, a, b, 100, kLarge);
            source = {50, 50, 150, 150};
            break;
        default: return false;
    }
    return true;
}

namespace {

struct Tile {
    std::type_index target;  // the kind of context the memory context was made compatible with
    int32_t style;
    ColorRef s, e;
    std::unique_ptr<DC> mem;
    NdRect source;
};

// Only the part of a tile that stands for the element is kept (at most 100 x 100 pixels, 40 KB), so
// a picture with a few hundred different gradients repaints without building any again.
constexpr size_t kCachedTiles = 256;

// The tile of (style, s, e) for a target like `dc`, newest first; none when no memory context could
// be made. One cache per thread, as a context belongs to one thread.
const Tile* FindOrBuildTile(const DC& dc, int32_t style, ColorRef s, ColorRef e) {
    thread_local std::vector<Tile> tiles;
    const std::type_index target(typeid(dc));
    const auto hit = std::find_if(tiles.begin(), tiles.end(), [&](const Tile& t) {
        return t.target == target && t.style == style && t.s == s && t.e == e;
    });
    if (hit != tiles.end()) {
        std::rotate(tiles.begin(), hit, hit + 1);
        return &tiles.front();
    }
    std::unique_ptr<DC> mem = dc.CreateCompatible(kTileSize, kTileSize);
    NdRect source;
    if (!mem || !BuildGradientTile(*mem, style, s, e, source)) return nullptr;
    std::unique_ptr<DC> part = dc.CreateCompatible(source.Width(), source.Height());
    if (!part || !part->BitBlt(0, 0, source.Width(), source.Height(), *mem, source.left, source.top, draw::SRCCOPY))
        return nullptr;
    if (tiles.size() >= kCachedTiles) tiles.pop_back();
    tiles.insert(tiles.begin(), Tile{target, style, s, e, std::move(part), {0, 0, source.Width(), source.Height()}});
    return &tiles.front();
}

bool Shifted(int32_t v, int32_t d, int32_t& out) { return !__builtin_add_overflow(v, d, &out); }

bool Shifted(const NdPoint& p, const NdPoint& d, NdPoint& out) {
    return Shifted(p.x, d.x, out.x) && Shifted(p.y, d.y, out.y);
}

bool Shifted(const NdRect& r, const NdPoint& d, NdRect& out) {
    return Shifted(r.left, d.x, out.left) && Shifted(r.top, d.y, out.top) && Shifted(r.right, d.x, out.right) &&
           Shifted(r.bottom, d.y, out.bottom);
}

// The common steps: tile, saved state, clip in device coordinates, halftone stretch, restore.
// `makeClip(box, origin)` gives the clip region or none, in which case nothing is painted.
template <class MakeClip>
void PaintGradient(DC& dc, const NdRect& rect, int32_t style, uint32_t from, uint32_t to, MakeClip makeClip) {
    if (style < 1 || style > kMaxFillStyle) return;
    const NdRect box = shape::Ordered(rect);
    const int64_t width = int64_t(box.right) - box.left, height = int64_t(box.bottom) - box.top;
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) return;
    const Tile* tile = FindOrBuildTile(dc, style, draw::ResolveColor(from), draw::ResolveColor(to));
    if (!tile) return;

    const int level = dc.SaveDC();
    if (level < 1) return;
    if (const std::optional<draw::Region> clip = makeClip(box, dc.GetViewportOrg())) {
        dc.SelectClipRgn(&*clip);
        dc.SetStretchBltMode(draw::HALFTONE);
        dc.SetBrushOrg(0, 0);
        const NdRect& src = tile->source;
        dc.StretchBlt(box.left, box.top, int(width), int(height), *tile->mem, src.left, src.top, src.Width(),
                      src.Height(), draw::SRCCOPY);
    }
    dc.RestoreDC(level);
}

}  // namespace
}  // namespace fillraster

using fillraster::PaintGradient;
using fillraster::Shifted;

void FillGradientEllipse(draw::DC& dc, const NdRect& rect, int32_t style, uint32_t from, uint32_t to) {
    PaintGradient(dc, rect, style, from, to, [](const NdRect& box, NdPoint org) -> std::optional<draw::Region> {
        NdRect r;
        if (!Shifted(box, org, r) || r.right == INT32_MAX || r.bottom == INT32_MAX) return std::nullopt;
        return draw::Region::Ellipse(r.left, r.top, r.right + 1, r.bottom + 1);
    });
}

void FillGradientPolygon(draw::DC& dc, const NdRect& rect, std::span<const NdPoint> points, int32_t style,
                         uint32_t from, uint32_t to) {
    PaintGradient(dc, rect, style, from, to, [&](const NdRect&, NdPoint org) -> std::optional<draw::Region> {
        std::vector<NdPoint> device(points.size());
        for (size_t i = 0; i < points.size(); ++i)
            if (!Shifted(points[i], org, device[i])) return std::nullopt;
        return draw::Region::Polygon(device, draw::FillMode::Winding);
    });
}

void FillGradientRoundRect(draw::DC& dc, const NdRect& rect, int32_t cornerW, int32_t cornerH, int32_t style,
                           uint32_t from, uint32_t to) {
    PaintGradient(dc, rect, style, from, to, [&](const NdRect& box, NdPoint org) -> std::optional<draw::Region> {
        NdRect r;
        if (!Shifted(box, org, r)) return std::nullopt;
        return draw::Region::RoundRect(r.left, r.top, r.right, r.bottom, cornerW, cornerH);
    });
}

void FillGradientSector(draw::DC& dc, const NdRect& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t style, uint32_t from, uint32_t to) {
    PaintGradient(dc, rect, style, from, to, [&](const NdRect& box, NdPoint org) -> std::optional<draw::Region> {
        NdRect r;
        NdPoint start, end;
        if (!Shifted(box, org, r) || !Shifted({x1, y1}, org, start) || !Shifted({x2, y2}, org, end))
            return std::nullopt;
        return MakeSectorRgn(r, start, end);
    });
}

}  // namespace nd
