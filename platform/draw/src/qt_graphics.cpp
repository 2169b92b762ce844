/*
 * Fills and strokes paths, lays out and draws strings, draws images and keeps a clip for a
 * graphics surface that shares one QPainter with a device context. Every drawing call goes through
 * Begin, which reapplies render hints, the half-pixel transform, the clip and the brush origin
 * only when the painter was last configured by someone else. Setters that change that state clear
 * configuredBy so that the next Begin reapplies it. Solid and linear gradient brushes become Qt
 * brushes, while path gradient brushes are rasterised in software into a cached tile that is then
 * used as a texture.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <optional>

#include <QLinearGradient>
#include <QPainter>

#include "nd/draw/qt_draw.h"
#include "qt_dc.h"
#include "qt_graphics.h"
#include "qt_internal.h"

namespace nd::draw {

// ---- the path-gradient tile ----

namespace {

// Compared with ==, so a tile is reused only when the centre, every flattened point and every
// colour match exactly; the figure-break markers keep the same points split into different figures
// apart.
struct TileKey {
    std::vector<float> geometry;  // centre, then the flattened polygons' points
    std::vector<uint32_t> colors;  // centre colour, then one per flattened point
    bool operator==(const TileKey&) const = default;
};

struct Tile {
    QImage image;
    int x0 = 0, y0 = 0;  // surface pixel of the image's first pixel
};

// source is a fractional index into the surround colours, mixed between its floor and the next
// entry with both clamped to the ends; with three colours, 1.25 gives 75% of s[1] and 25% of s[2],
// and 2.5 gives s[2] alone. No surround colours gives opaque white.
Color ColorAt(const PathGradientBrush& br, float source) {
    const auto& s = br.surround;
    const Color fallback = Color::FromArgb(255, 255, 255, 255);
    if (s.empty()) return fallback;
    auto at = [&](long i) { return s[size_t(std::clamp(i, 0L, long(s.size()) - 1))]; };
    const long i = long(std::floor(source));
    const float f = source - float(i);
    const Color a = at(i), b = at(i + 1);
    if (f <= 0) return a;
    auto mix = [f](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (y - x) * f)); };
    return Color::FromArgb(mix(a.A(), b.A()), mix(a.R(), b.R()), mix(a.G(), b.G()), mix(a.B(), b.B()));
}

// Each edge with the centre is a triangle whose colours blend linearly (barycentric) from the centre
// colour to the colours of the edge's ends. Pixels a little outside a triangle take its clamped
// colour, so that antialiased edges of the clip find colour to show.
Tile RenderTile(const std::vector<Path::Polygon>& polys, const std::vector<std::vector<Color>>& colors, PointF c,
                Color cc) {
    // The bounding box starts at the centre, so the centre is covered even when it lies outside
    // every polygon.
    float minx = c.x, miny = c.y, maxx = c.x, maxy = c.y;
    for (const auto& poly : polys) {
        for (const PointF& p : poly.points) {
            minx = std::min(minx, p.x), miny = std::min(miny, p.y);
            maxx = std::max(maxx, p.x), maxy = std::max(maxy, p.y);
        }
    }
    Tile tile;
    // The box is grown by a pixel on every side for the margin pixels: minx 10.3 and maxx 20.7
    // give x0 9 and w 21 + 2 - 9 = 14, covering surface pixels 9 to 22.
    tile.x0 = int(std::floor(minx)) - 1;
    tile.y0 = int(std::floor(miny)) - 1;
    const int w = int(std::ceil(maxx)) + 2 - tile.x0, h = int(std::ceil(maxy)) + 2 - tile.y0;
    // An empty box or one of more than 64M pixels returns a null image, and FillPath then draws
    // nothing.
    if (w <= 0 || h <= 0 || double(w) * h > 64.0 * 1024 * 1024) return tile;
    tile.image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    // Alpha 0 marks pixels that no triangle has claimed yet; the margin test below relies on it.
    tile.image.fill(Qt::transparent);
    const double margin = 1.0;
    for (size_t pi = 0; pi < polys.size(); ++pi) {
        const auto& pts = polys[pi].points;
        const size_t n = pts.size();
        if (n < 2) continue;
        for (size_t k = 0; k < n; ++k) {
            // The modulo closes each polygon by pairing its last point with its first.
            const PointF a = pts[k], b = pts[(k + 1) % n];
            const Color ca = colors[pi][k], cb = colors[pi][(k + 1) % n];
            // det is twice the signed area of the triangle; a triangle whose edge is in line with
            // the centre has none and would divide by zero.
            const double det = (a.x - c.x) * double(b.y - c.y) - (b.x - c.x) * double(a.y - c.y);
            if (std::abs(det) < 1e-9) continue;
            const double len = std::max({std::hypot(a.x - c.x, a.y - c.y), std::hypot(b.x - c.x, b.y - c.y),
                                         std::hypot(b.x - a.x, b.y - a.y)});
            const double eps = margin * len / std::abs(det);  // about a pixel in barycentric units
            // The pixel span of the triangle, grown by the margin and clipped to the image.
            const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}) - margin)) - tile.x0);
            const int x1 = std::min(w - 1, int(std::ceil(std::max({a.x, b.x, c.x}) + margin)) - tile.x0);
            const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}) - margin)) - tile.y0);
            const int y1 = std::min(h - 1, int(std::ceil(std::max({a.y, b.y, c.y}) + margin)) - tile.y0);
            for (int y = y0; y <= y1; ++y) {
                auto* row = reinterpret_cast<QRgb*>(tile.image.scanLine(y));
                const double py = y + tile.y0;
                for (int x = x0; x <= x1; ++x) {
                    const double px = x + tile.x0;
                    // la, lb and lc are the weights of a, b and the centre; all three are
                    // non-negative exactly inside the triangle.
                    double la = ((px - c.x) * (b.y - c.y) - (b.x - c.x) * (py - c.y)) / det;
                    double lb = ((a.x - c.x) * (py - c.y) - (px - c.x) * (a.y - c.y)) / det;
                    double lc = 1 - la - lb;
                    const bool inside = la >= 0 && lb >= 0 && lc >= 0;
                    if (!inside) {
                        if (la < -eps || lb < -eps || lc < -eps) continue;
                        if (qAlpha(row[x]) != 0) continue;  // a neighbour triangle owns it
                        // Negative weights are clamped and the rest renormalised; since the
                        // weights summed to 1, the sum after clamping is at least 1, so the
                        // division is defined.
                        la = std::max(la, 0.0), lb = std::max(lb, 0.0), lc = std::max(lc, 0.0);
                        const double sum = la + lb + lc;
                        la /= sum, lb /= sum, lc /= sum;
                    }
                    auto ch = [&](uint8_t va, uint8_t vb, uint8_t vc) {
                        return int(std::lround(la * va + lb * vb + lc * vc));
                    };
                    const int al = ch(ca.A(), cb.A(), cc.A());
                    // The image format is premultiplied, so the colour is premultiplied by its own
                    // alpha before it is stored.
                    row[x] = qPremultiply(qRgba(ch(ca.R(), cb.R(), cc.R()), ch(ca.G(), cb.G(), cc.G()),
                                                ch(ca.B(), cb.B(), cc.B()), al));
                }
            }
        }
    }
    return tile;
}

// Tiles of recent paints, newest first: a picture repaints the same gradients again and again.
// Drawing runs on the user-interface thread.
const Tile& CachedTile(const PathGradientBrush& br) {
    // Entries are kept most recently used first, at most 32 of them, and searched linearly; a hit
    // is moved to the front and the last entry is dropped after an insert.
    static std::list<std::pair<TileKey, Tile>> cache;
    // The key is built from the flattened points at a tolerance of 0.25, so paths that flatten
    // alike share a tile.
    const std::vector<Path::Polygon> polys = br.path.Flatten(0.25f);
    TileKey key;
    key.geometry = {br.center.x, br.center.y};
    key.colors = {br.centerColor.argb};
    std::vector<std::vector<Color>> colors;
    for (const auto& poly : polys) {
        colors.emplace_back();
        for (size_t i = 0; i < poly.points.size(); ++i) {
            key.geometry.push_back(poly.points[i].x);
            key.geometry.push_back(poly.points[i].y);
            colors.back().push_back(ColorAt(br, poly.source[i]));
            key.colors.push_back(colors.back().back().argb);
        }
        key.geometry.push_back(-1e30f);  // figure break
    }
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->first == key) {
            // splice relinks the list node without copying the tile's image.
            if (it != cache.begin()) cache.splice(cache.begin(), cache, it);
            return cache.front().second;
        }
    }
    cache.emplace_front(std::move(key), RenderTile(polys, colors, br.center, br.centerColor));
    if (cache.size() > 32) cache.pop_back();
    return cache.front().second;
}

// Without blend factors the stops are c1 at 0 and c2 at 1. Otherwise each factor mixes c1 toward
// c2 at the position with the same index, so blendPositions needs at least as many entries; for
// black to white, factor 0.5 gives grey 128 through lround.
QGradientStops Stops(const LinearGradientBrush& br) {
    QGradientStops stops;
    const QColor a = ToQColor(br.c1), b = ToQColor(br.c2);
    if (br.blendFactors.empty()) {
        stops << QGradientStop(0, a) << QGradientStop(1, b);
        return stops;
    }
    for (size_t i = 0; i < br.blendFactors.size(); ++i) {
        const float f = br.blendFactors[i];
        auto mix = [f](int x, int y) { return int(std::lround(x + (y - x) * f)); };
        stops << QGradientStop(br.blendPositions[i], QColor(mix(a.red(), b.red()), mix(a.green(), b.green()),
                                                            mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha())));
    }
    return stops;
}

// The gradient runs where a*x + b*y + c goes from 0 to 1: start is the point nearest the origin
// where it is 0, and end is one step along (a, b) / len2. With a 0.01 and b and c 0, it runs from
// (0, 0) to (100, 0). A zero normal gives no brush.
QBrush LinearQBrush(const LinearGradientBrush& br) {
    const double len2 = br.a * br.a + br.b * br.b;
    if (len2 == 0) return QBrush(Qt::NoBrush);
    const QPointF start(-br.c * br.a / len2, -br.c * br.b / len2);
    const QPointF end = start + QPointF(br.a / len2, br.b / len2);
    QLinearGradient g(start, end);
    g.setStops(Stops(br));
    // Flip modes reflect and every other mode repeats; nothing pads.
    g.setSpread(br.wrap == WrapMode::TileFlipX || br.wrap == WrapMode::TileFlipXY ? QGradient::ReflectSpread
                                                                                   : QGradient::RepeatSpread);
    return QBrush(g);
}

}  // namespace

// ---- the surface ----

QtGraphics::QtGraphics(PainterTarget& target) : t_(target), dc_(target) {}

// setClipPath is applied after the transform, so the stored clip in surface coordinates gets the
// same shift as the drawing.
QPainter& QtGraphics::Begin() {
    QPainter& p = *t_.painter;
    if (t_.configuredBy != this) {
        p.setRenderHint(QPainter::Antialiasing, antialias_);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Qt's pixel centres lie on halves, the surface's on whole coordinates.
        p.setTransform(QTransform::fromTranslate(0.5 - kGridNudge, 0.5 - kGridNudge));
        if (clip_) p.setClipPath(*clip_);
        else p.setClipping(false);
        p.setBrushOrigin(0, 0);
        t_.configuredBy = this;
    }
    return p;
}

// Clearing configuredBy makes the next Begin apply the new hint.
void QtGraphics::SetAntialias(bool on) {
    antialias_ = on;
    if (t_.configuredBy == this) t_.configuredBy = nullptr;
}

// An invalid linear gradient draws nothing.
void QtGraphics::FillPath(const GBrush& brush, const Path& path) {
    const QPainterPath q = ToQPath(path);
    if (const auto* solid = std::get_if<SolidBrush>(&brush)) {
        Begin().fillPath(q, ToQColor(solid->color));
    } else if (const auto* lin = std::get_if<LinearGradientBrush>(&brush)) {
        if (lin->IsValid()) Begin().fillPath(q, LinearQBrush(*lin));
    } else if (const auto* pg = std::get_if<PathGradientBrush>(&brush)) {
        const Tile& tile = CachedTile(*pg);
        if (tile.image.isNull()) return;
        QBrush texture(tile.image);
        // Together with the painter's own translation of 0.5 - kGridNudge, this puts texture pixel
        // (0, 0) exactly on surface pixel (x0, y0).
        texture.setTransform(QTransform::fromTranslate(tile.x0 - 0.5 + kGridNudge, tile.y0 - 0.5 + kGridNudge));
        // Only inside the brush's own path.
        const QPainterPath area = q.intersected(ToQPath(pg->path));
        Begin().fillPath(area, texture);
    }
}

// Width and miter limit are raised to at least 1; caps other than round and square are flat, and
// joins other than round and bevel use Qt's SVG miter.
void QtGraphics::DrawPath(const GPen& pen, const Path& path) {
    QPainter& p = Begin();
    QPen qp(ToQColor(pen.color), std::max(pen.width, 1.0f));
    qp.setCapStyle(pen.cap == LineCap::Round ? Qt::RoundCap : pen.cap == LineCap::Square ? Qt::SquareCap : Qt::FlatCap);
    qp.setJoinStyle(pen.lineJoin == LineJoin::Round   ? Qt::RoundJoin
                    : pen.lineJoin == LineJoin::Bevel ? Qt::BevelJoin
                                                      : Qt::SvgMiterJoin);
    qp.setMiterLimit(std::max(pen.miterLimit, 1.0f));
    const auto dashes = DashPattern(pen);
    if (!dashes.empty()) qp.setDashPattern(QList<qreal>(dashes.begin(), dashes.end()));
    p.setPen(qp);
    // With no brush, drawPath only strokes.
    p.setBrush(Qt::NoBrush);
    p.drawPath(ToQPath(path));
}

// noWrap passes 0, which means no width limit, and line breaks always split lines. The width is
// that of the widest line, and the height is the line count times the line height.
QtGraphics::Layout QtGraphics::LayoutString(UStringView text, const LogFont& font, RectF layout,
                                            const StringFormat& format) const {
    Layout out;
    const QFont& qf = CachedFont(font);
    const QFontMetricsF fm(qf);
    const qreal maxWidth = format.noWrap ? 0 : layout.width;
    out.lines = LayoutText(ToQString(text), fm, maxWidth, false);
    out.lineHeight = fm.height();
    out.ascent = fm.ascent();
    for (const TextLine& l : out.lines) out.width = std::max(out.width, l.width);
    out.height = out.lineHeight * qreal(out.lines.size());
    return out;
}

namespace {

// For Center with start 10, room 100 and size 40, the result is 10 + 60 / 2 = 40.
qreal Align(StringAlignment a, qreal start, qreal room, qreal size) {
    switch (a) {
        case StringAlignment::Near: return start;
        case StringAlignment::Center: return start + (room - size) / 2;
        case StringAlignment::Far: return start + room - size;
    }
    return start;
}

}  // namespace

void QtGraphics::DrawString(UStringView text, const LogFont& font, RectF layout, const StringFormat& format,
                            const GBrush& brush) {
    const Layout lay = LayoutString(text, font, layout, format);
    QPainter& p = Begin();
    // save and restore keep the clip, font and pen set here from outlasting the call, because
    // configuredBy stays this and Begin would not undo them.
    p.save();
    // Clipping costs much on a fractional grid, so only text that overflows its rectangle is clipped.
    if (layout.width > 0 && layout.height > 0 && (lay.width > layout.width || lay.height > layout.height))
        p.setClipRect(QRectF(layout.x, layout.y, layout.width, layout.height), Qt::IntersectClip);
    p.setFont(CachedFont(font));
    if (const auto* solid = std::get_if<SolidBrush>(&brush)) p.setPen(ToQColor(solid->color));
    else if (const auto* lin = std::get_if<LinearGradientBrush>(&brush)) p.setPen(QPen(LinearQBrush(*lin), 1));
    else p.setPen(ToQColor(std::get<PathGradientBrush>(brush).centerColor));
    // Lines are placed at the aligned top plus i line heights plus the ascent, which gives each
    // baseline.
    const qreal top = Align(format.lineAlignment, layout.y, layout.height, lay.height);
    for (size_t i = 0; i < lay.lines.size(); ++i) {
        const TextLine& line = lay.lines[i];
        const qreal x = Align(format.alignment, layout.x, layout.width, line.width);
        // Text is placed on Qt's pixel grid, as the device context places it.
        p.drawText(QPointF(x - 0.5, top - 0.5 + lay.lineHeight * qreal(i) + lay.ascent), line.text);
    }
    p.restore();
}

RectF QtGraphics::MeasureString(UStringView text, const LogFont& font, RectF layout,
                                const StringFormat& format) const {
    const Layout lay = LayoutString(text, font, layout, format);
    // The rectangle keeps the layout origin, whatever the alignment.
    return {layout.x, layout.y, float(lay.width), float(lay.height)};
}

void QtGraphics::DrawImage(const Bitmap& image, RectF dest) {
    QPainter& p = Begin();
    // Subtracting 0.5 cancels the painter's half-pixel translation so the image's corner lands on
    // dest.
    p.drawImage(QRectF(dest.x - 0.5, dest.y - 0.5, dest.width, dest.height), ImageOf(image));
}

// The clip is applied by the next Begin.
void QtGraphics::SetClip(const Path& path) {
    clip_ = ToQPath(path);
    if (t_.configuredBy == this) t_.configuredBy = nullptr;
}

void QtGraphics::IntersectClip(const Path& path) {
    // With no clip yet, the path itself becomes the clip.
    clip_ = clip_ ? clip_->intersected(ToQPath(path)) : ToQPath(path);
    if (t_.configuredBy == this) t_.configuredBy = nullptr;
}

void QtGraphics::ResetClip() {
    clip_.reset();
    if (t_.configuredBy == this) t_.configuredBy = nullptr;
}

// The state is reset on every call, so the device context never inherits selections from its last
// use.
DC& QtGraphics::GetDC() {
    dc_.ResetState();
    return dc_;
}

// Forgetting the device context as configurer makes the next Begin of the surface reconfigure the
// painter.
void QtGraphics::ReleaseDC(DC&) {
    if (t_.configuredBy == &dc_) t_.configuredBy = nullptr;
}

}  // namespace nd::draw
