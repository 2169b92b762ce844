/*
 * Implements the DC drawing interface on a QPainter, following GDI pixel rules. Each QtDC keeps a
 * State (pen, brush, font, origin, clip, mix mode, colours, position) and a stack of saved states.
 * The painter lives in the target t_, whose configuredBy records which context last set it up;
 * Begin re-applies this context's state whenever that is not this context. Drawing calls build
 * QPainterPaths through pixel centres, fill with the brush and then stroke with the pen. Thin
 * lines and rectangles get extra handling so that pixel coverage and mix modes match GDI's
 * exclusive end points.
 */
#include "qt_dc.h"

#include <algorithm>
#include <cmath>

#include <QPainterPath>

#include "qt_internal.h"
#include "region_impl.h"

namespace nd::draw {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Only these four mix modes are supported. Begin, Segment and SetPixel dereference the result for
// s_.rop, and SetROP2 only ever stores a mode listed here.
std::optional<QPainter::CompositionMode> RopMode(int rop) {
    switch (rop) {
        case R2_COPYPEN: return QPainter::CompositionMode_SourceOver;
        case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
        case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
        case R2_NOT: return QPainter::RasterOp_NotDestination;
        default: return std::nullopt;
    }
}

std::optional<QPainter::CompositionMode> BltMode(uint32_t rop) {
    // Any other raster operation makes Blit return false.
    switch (rop) {
        case SRCCOPY: return QPainter::CompositionMode_Source;
        case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
        case SRCAND: return QPainter::RasterOp_SourceAndDestination;
        case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
        case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
        default: return std::nullopt;
    }
}

// Dash and gap lengths of the cosmetic pen styles, in pixels.
QList<qreal> GdiDashes(int style) {
    // These patterns suit the zero-width pen used for thin lines, whose dash units are single
    // pixels.
    switch (style) {
        case PS_DASH: return {18, 6};
        case PS_DOT: return {3, 3};
        case PS_DASHDOT: return {9, 6, 3, 6};
        case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
        default: return {};
    }
}

Qt::BrushStyle HatchPattern(int hatch) {
    switch (hatch) {
        case HS_HORIZONTAL: return Qt::HorPattern;
        case HS_VERTICAL: return Qt::VerPattern;
        case HS_FDIAGONAL: return Qt::FDiagPattern;
        case HS_BDIAGONAL: return Qt::BDiagPattern;
        case HS_CROSS: return Qt::CrossPattern;
        // Any other hatch value, HS_DIAGCROSS included, gives the diagonal cross.
        default: return Qt::DiagCrossPattern;
    }
}

int RegionKind(const QRegion& r) {
    // An empty region is NULLREGION, a single rectangle is SIMPLEREGION, and anything more is
    // COMPLEXREGION.
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The outline box of a figure: through the centres of its outermost pixels.
QRectF CentreBox(int l, int t, int r, int b) { return QRectF(l + 0.5, t + 0.5, r - l - 1, b - t - 1); }

void Normalize(int& l, int& t, int& r, int& b) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
}

// Clockwise angle on the screen of the ray from (cx, cy) to (x, y), in degrees.
float RayAngle(double cx, double cy, int x, int y) {
    // Example: the centre (0,0) and the point (0,-10), above on screen, give -90.
    return float(std::atan2(y - cy, x - cx) * 180.0 / kPi);
}

Path ArcPath(int l, int t, int r, int b, int x1, int y1, int x2, int y2, bool pie) {
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    const float as = RayAngle(cx, cy, x1, y1), ae = RayAngle(cx, cy, x2, y2);
    // Counterclockwise on the screen is a negative sweep in clockwise angles; equal rays go round.
    float sweep = -float(std::fmod(double(as) - ae + 720.0, 360.0));
    if (sweep == 0) sweep = -360;
    const QRectF box = CentreBox(l, t, r, b);
    const RectF fb{float(box.x()), float(box.y()), float(box.width()), float(box.height())};
    Path p;
    if (pie) p.AddPie(fb, as, sweep);
    else p.AddArc(fb, as, sweep);
    return p;
}

}  // namespace

void QtDC::ResetState() {
    // The context returns to a default State, and every saved state is dropped.
    s_ = State{};
    saved_.clear();
    Invalidate();
}

QPainter& QtDC::Begin() {
    QPainter& p = *t_.painter;
    if (t_.configuredBy != this) {
        // Antialiasing stays off so that fills and lines cover whole pixels, as GDI does.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setCompositionMode(*RopMode(s_.rop));
        p.resetTransform();
        // The clip is set with the transform reset, so it is in device pixels; IntersectClipRect
        // adds the origin for that reason.
        if (s_.clip) p.setClipRegion(*s_.clip);
        else p.setClipping(false);
        // Drawing coordinates are logical: the viewport origin is added by this transform, not by
        // the callers.
        p.setTransform(QTransform::fromTranslate(s_.org.x - kGridNudge, s_.org.y - kGridNudge));
        p.setBrushOrigin(s_.brushOrg.x, s_.brushOrg.y);
        t_.configuredBy = this;
    }
    return p;
}

// Each Select method returns the previous object, which PenAndBrush passes back to restore it.
// They need no Invalidate because pen, brush and font are read at each drawing call.
Pen QtDC::SelectPen(const Pen& pen) { return std::exchange(s_.pen, pen); }
Brush QtDC::SelectBrush(const Brush& brush) { return std::exchange(s_.brush, brush); }
LogFont QtDC::SelectFont(const LogFont& font) { return std::exchange(s_.font, font); }

int QtDC::SaveDC() {
    // The return value is the new depth, counted from 1.
    saved_.push_back(s_);
    return int(saved_.size());
}

bool QtDC::RestoreDC(int level) {
    // A positive level names a save from the oldest (1 is the first). A negative level counts back
    // from the newest (-1 is the latest). Example: after three saves, level 2 restores the second
    // and leaves one saved state. Level 0 or an out-of-range level returns false and changes
    // nothing.
    const long index = level < 0 ? long(saved_.size()) + level : long(level) - 1;
    if (level == 0 || index < 0 || index >= long(saved_.size())) return false;
    s_ = saved_[size_t(index)];
    saved_.resize(size_t(index));
    Invalidate();
    return true;
}

NdPoint QtDC::SetViewportOrg(int x, int y) {
    Invalidate();
    return std::exchange(s_.org, NdPoint{x, y});
}

int QtDC::SelectClipRgn(const Region* rgn) {
    Invalidate();
    // A null region removes clipping and reports SIMPLEREGION. A given region is taken in device
    // pixels, without the viewport origin.
    if (!rgn) {
        s_.clip.reset();
        return SIMPLEREGION;
    }
    s_.clip = ToQRegion(*rgn);
    return RegionKind(*s_.clip);
}

int QtDC::IntersectClipRect(int l, int t, int r, int b) {
    Invalidate();
    Normalize(l, t, r, b);
    // The rectangle is logical, so it is moved by the origin into device pixels. Without a clip,
    // the whole device is intersected instead.
    const QRegion rect(l + s_.org.x, t + s_.org.y, r - l, b - t);
    const QSize size(t_.painter->device()->width(), t_.painter->device()->height());
    s_.clip = (s_.clip ? *s_.clip : QRegion(QRect(QPoint(0, 0), size))).intersected(rect);
    return RegionKind(*s_.clip);
}

int QtDC::SetROP2(int mode) {
    // An unsupported mode returns 0 and leaves the mode unchanged; otherwise the previous mode is
    // returned.
    if (!RopMode(mode)) return 0;
    Invalidate();
    return std::exchange(s_.rop, mode);
}

int QtDC::SetBkMode(int mode) {
    // Only TRANSPARENT and OPAQUE are accepted, and other values return 0. No Invalidate is needed
    // because the background is read while drawing.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return std::exchange(s_.bkMode, mode);
}
ColorRef QtDC::SetBkColor(ColorRef c) { return std::exchange(s_.bkColor, c); }
ColorRef QtDC::SetTextColor(ColorRef c) { return std::exchange(s_.textColor, c); }
FillMode QtDC::SetPolyFillMode(FillMode mode) { return std::exchange(s_.polyFill, mode); }
// The mode is only stored; Blit smooths only for HALFTONE.
int QtDC::SetStretchBltMode(int mode) { return std::exchange(s_.stretchMode, mode); }

NdPoint QtDC::SetBrushOrg(int x, int y) {
    Invalidate();
    return std::exchange(s_.brushOrg, NdPoint{x, y});
}

int QtDC::GetDeviceCaps(int index) const {
    const QPaintDevice* dev = t_.painter->device();
    switch (index) {
        // Without a paint device, the width and height are 0.
        case HORZRES: return dev ? dev->width() : 0;
        case VERTRES: return dev ? dev->height() : 0;
        case BITSPIXEL: return 32;
        case PLANES: return 1;
        case NUMCOLORS: return -1;  // true colour
        case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
        case LOGPIXELSX:
        case LOGPIXELSY: return 96;
        default: return 0;
    }
}

void QtDC::StrokePath(const QPainterPath& path) {
    const Pen& pen = s_.pen;
    if (pen.style == PS_NULL) return;
    QPainter& p = Begin();
    p.setBrush(Qt::NoBrush);
    // A pen of width 1 or less becomes Qt's zero-width pen: exactly one pixel wide whatever the
    // transform, with flat caps so no end pixel is added.
    if (pen.width <= 1) {
        QPen qp(ToQColor(pen.color), 0);
        qp.setCapStyle(Qt::FlatCap);
        qp.setJoinStyle(Qt::MiterJoin);
        const QList<qreal> dashes = GdiDashes(pen.style);
        if (!dashes.isEmpty()) {
            // In opaque mode the whole path is first stroked solid in the background colour, and
            // the dashes are drawn over it.
            if (s_.bkMode == OPAQUE) {  // the gaps take the background colour
                QPen gaps = qp;
                gaps.setColor(ToQColor(s_.bkColor));
                p.setPen(gaps);
                p.drawPath(path);
            }
            qp.setDashPattern(dashes);
        }
        p.setPen(qp);
    } else {
        // Wider pens have round caps and joins. Their dash style is not applied, so any style
        // except PS_NULL draws solid.
        QPen qp(ToQColor(pen.color), pen.width);
        qp.setCapStyle(Qt::RoundCap);
        qp.setJoinStyle(Qt::RoundJoin);
        p.setPen(qp);
    }
    p.drawPath(path);
}

void QtDC::FillPathWith(const QPainterPath& path, const Brush& brush) {
    if (brush.style == BS_NULL) return;
    QPainter& p = Begin();
    if (brush.style == BS_HATCHED) {
        // In opaque mode the background colour fills under the hatch lines; in transparent mode
        // only the lines are drawn.
        if (s_.bkMode == OPAQUE) p.fillPath(path, ToQColor(s_.bkColor));
        p.fillPath(path, QBrush(ToQColor(brush.color), HatchPattern(brush.hatch)));
    } else {
        p.fillPath(path, ToQColor(brush.color));
    }
}

void QtDC::Figure(const QPainterPath& outline) {
    // The fill goes first so that the outline lies on top of the fill's edge.
    FillPathWith(outline, s_.brush);
    StrokePath(outline);
}

NdPoint QtDC::MoveTo(int x, int y) { return std::exchange(s_.pos, NdPoint{x, y}); }

// Qt's one-pixel lines keep the end with the lower coordinate along the longer axis (along x on
// a diagonal) and leave out the other; GDI keeps the start and leaves out the end whatever the
// direction. A solid thin segment running the other way gets its end pixel put back as it was
// and its start pixel set afterwards, so every pixel is touched once and mix modes hold.
void QtDC::Segment(NdPoint a, NdPoint b) {
    // The 0.5 offsets put the line through pixel centres.
    QPainterPath path(QPointF(a.x + 0.5, a.y + 0.5));
    path.lineTo(b.x + 0.5, b.y + 0.5);
    const int dx = b.x - a.x, dy = b.y - a.y;
    // Direction is judged along the longer axis, and along x when the two are equal.
    const bool backwards = std::abs(dx) >= std::abs(dy) ? dx < 0 : dy < 0;
    const Pen& pen = s_.pen;
    const QImage* img = t_.image;
    const QPoint end(b.x + s_.org.x, b.y + s_.org.y);
    // Forward lines, non-solid or wide pens, and lines on a target with no image or whose end lies
    // outside it are stroked plainly.
    if (!backwards || pen.style != PS_SOLID || pen.width > 1 || !img || !img->valid(end)) {
        StrokePath(path);
        return;
    }
    // The image is read in device pixels, hence the origin in end, and it is read before the
    // stroke alters that pixel.
    const QRgb under = img->pixel(end);
    StrokePath(path);
    QPainter& p = Begin();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // fillRect takes logical coordinates through the painter transform. Source mode writes the
    // saved pixel back exactly, whatever the mix mode.
    p.fillRect(QRect(b.x, b.y, 1, 1), QColor::fromRgb(under));
    p.setCompositionMode(*RopMode(s_.rop));
    // The start pixel that Qt left out is drawn under the current mix mode, like the rest of the
    // line.
    p.fillRect(QRect(a.x, a.y, 1, 1), ToQColor(pen.color));
}

bool QtDC::LineTo(int x, int y) {
    Segment(s_.pos, {x, y});
    // The current position moves to the end, so the next LineTo continues from there. The call
    // always reports success.
    s_.pos = {x, y};
    return true;
}

bool QtDC::Polyline(std::span<const NdPoint> pts) {
    if (pts.size() < 2) return false;
    const Pen& pen = s_.pen;
    // Thin solid lines are drawn one segment at a time, so each gets the end pixel handling of
    // Segment. Other pens stroke one path, so dashes run on across the joints.
    if (pen.style == PS_SOLID && pen.width <= 1) {
        for (size_t i = 1; i < pts.size(); ++i) Segment(pts[i - 1], pts[i]);
        return true;
    }
    QPainterPath path(QPointF(pts[0].x + 0.5, pts[0].y + 0.5));
    for (size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i].x + 0.5, pts[i].y + 0.5);
    StrokePath(path);
    return true;
}

bool QtDC::Polygon(std::span<const NdPoint> pts) {
    if (pts.size() < 2) return false;
    QPainterPath path(QPointF(pts[0].x + 0.5, pts[0].y + 0.5));
    for (size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i].x + 0.5, pts[i].y + 0.5);
    path.closeSubpath();
    // The closing edge is added, and the fill rule follows the polygon fill mode.
    path.setFillRule(s_.polyFill == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    Figure(path);
    return true;
}

bool QtDC::Rectangle(int l, int t, int r, int b) {
    Normalize(l, t, r, b);
    // A rectangle narrower or shorter than one pixel draws nothing but still succeeds.
    if (r - l < 1 || b - t < 1) return true;
    const Pen& pen = s_.pen;
    if (pen.style == PS_NULL) {
        QPainterPath fill;
        // Without a pen the fill leaves out the last column and row. Example: l=0, r=10 fills
        // pixels 0..8.
        fill.addRect(QRect(l, t, r - l - 1, b - t - 1));
        FillPathWith(fill, s_.brush);
        return true;
    }
    if (pen.width <= 1) {
        // The interior and the one-pixel frame do not overlap, so a mix mode touches each pixel once.
        QPainterPath inner;
        inner.addRect(QRect(l + 1, t + 1, r - l - 2, b - t - 2));
        // The interior is filled only when at least one pixel lies inside the frame, that is, at
        // least three pixels each way.
        if (r - l > 2 && b - t > 2) FillPathWith(inner, s_.brush);
        QPainterPath frame;
        frame.addRect(CentreBox(l, t, r, b));
        StrokePath(frame);
        return true;
    }
    QPainterPath path;
    path.addRect(CentreBox(l, t, r, b));
    Figure(path);
    return true;
}

bool QtDC::RoundRect(int l, int t, int r, int b, int w, int h) {
    Normalize(l, t, r, b);
    if (w <= 0 || h <= 0) return Rectangle(l, t, r, b);
    if (r - l < 1 || b - t < 1) return true;
    const QRectF box = CentreBox(l, t, r, b);
    QPainterPath path;
    // w and h are full corner sizes, halved into radii after being capped at the box size.
    path.addRoundedRect(box, std::min<qreal>(w, box.width()) / 2, std::min<qreal>(h, box.height()) / 2);
    Figure(path);
    return true;
}

bool QtDC::Ellipse(int l, int t, int r, int b) {
    Normalize(l, t, r, b);
    if (r - l < 1 || b - t < 1) return true;
    QPainterPath path;
    path.addEllipse(CentreBox(l, t, r, b));
    Figure(path);
    return true;
}

bool QtDC::Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    Normalize(l, t, r, b);
    if (r - l < 1 || b - t < 1) return true;
    StrokePath(ToQPath(ArcPath(l, t, r, b, x1, y1, x2, y2, false)));
    return true;
}

bool QtDC::Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    Normalize(l, t, r, b);
    if (r - l < 1 || b - t < 1) return true;
    Figure(ToQPath(ArcPath(l, t, r, b, x1, y1, x2, y2, true)));
    return true;
}

bool QtDC::FillRect(const NdRect& rect, const Brush& brush) {
    if (rect.IsEmpty()) return true;
    const QRect r(rect.left, rect.top, rect.Width(), rect.Height());
    // Solid brushes fill directly; other styles go through FillPathWith, so hatching and the
    // background mode apply. The rectangle is logical, with right and bottom exclusive.
    if (brush.style == BS_SOLID) {
        Begin().fillRect(r, ToQColor(brush.color));
        return true;
    }
    QPainterPath path;
    path.addRect(r);
    FillPathWith(path, brush);
    return true;
}

bool QtDC::FillRgn(const Region& rgn, const Brush& brush) {
    QPainterPath path;
    path.addRegion(ToQRegion(rgn));
    FillPathWith(path, brush);
    return true;
}

ColorRef QtDC::SetPixel(int x, int y, ColorRef c) {
    QPainter& p = Begin();
    // The pixel is written, the context's mode is restored, and the resolved colour is returned
    // without reading the pixel back.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);  // not subject to the mix mode
    p.fillRect(QRect(x, y, 1, 1), ToQColor(c));
    p.setCompositionMode(*RopMode(s_.rop));
    return ResolveColor(c);
}

ColorRef QtDC::GetPixel(int x, int y) const {
    const QImage* img = t_.image;
    const int dx = x + s_.org.x, dy = y + s_.org.y;
    // Coordinates are logical and moved by the origin. With no image, or outside it, the result is
    // 0xFFFFFFFF.
    if (!img || !img->valid(dx, dy)) return 0xFFFFFFFF;
    return FromQRgb(img->pixel(dx, dy));
}

namespace {

// "&&" shows one ampersand; a single "&" is dropped (it marks an access key).
QString StripPrefixes(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&')) {
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            // A lone '&' at the end is dropped as well.
            continue;
        }
        out += s[i];
    }
    return out;
}

}  // namespace

// The return value is the height of the text block measured from rect.top. Example: DT_VCENTER
// with a 30-pixel rectangle and 16-pixel lines starts at top+7 and returns 23. With DT_WORDBREAK
// the wrap width is at least 1.
int QtDC::DrawText(UStringView text, NdRect& rect, unsigned flags) {
    const QFont& font = CachedFont(s_.font);
    const QFontMetricsF fm(font);
    QString str = ToQString(text);
    if (!(flags & DT_NOPREFIX)) str = StripPrefixes(str);
    const bool single = flags & DT_SINGLELINE;
    const qreal maxWidth = (flags & DT_WORDBREAK) ? std::max(1, rect.Width()) : 0;
    const std::vector<TextLine> lines = LayoutText(str, fm, maxWidth, single);
    // The 1e-6 keeps a height that is exactly whole from being rounded up by float noise; the same
    // applies to the widths below.
    const int lineHeight = int(std::ceil(fm.ascent() + fm.descent() - 1e-6));
    const int total = lineHeight * int(lines.size());

    // With DT_CALCRECT only right and bottom are set, from the widest line and the line count, and
    // nothing is drawn.
    if (flags & DT_CALCRECT) {
        qreal widest = 0;
        for (const TextLine& l : lines) widest = std::max(widest, l.width);
        rect.right = rect.left + int(std::ceil(widest - 1e-6));
        rect.bottom = rect.top + total;
        return total;
    }

    int y = rect.top;
    // Vertical alignment applies only to single-line text; wrapped text always starts at the top.
    if (single && (flags & DT_VCENTER)) y = rect.top + (rect.Height() - lineHeight) / 2;
    else if (single && (flags & DT_BOTTOM)) y = rect.bottom - lineHeight;

    QPainter& p = Begin();
    // The save and restore keep text out of the mix mode and keep the extra clip from reaching the
    // configured painter state.
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!(flags & DT_NOCLIP)) p.setClipRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), Qt::IntersectClip);
    p.setFont(font);
    p.setPen(ToQColor(s_.textColor));
    for (size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        qreal x = rect.left;
        if (flags & DT_CENTER) x = rect.left + (rect.Width() - line.width) / 2;
        else if (flags & DT_RIGHT) x = rect.right - line.width;
        const int top = y + lineHeight * int(i);
        // In opaque mode each line's own box is filled first, not the whole rectangle.
        if (s_.bkMode == OPAQUE) p.fillRect(QRectF(x, top, line.width, lineHeight), ToQColor(s_.bkColor));
        // Lines are placed by baseline, one ascent below each line's top.
        p.drawText(QPointF(x, top + fm.ascent()), line.text);
    }
    p.restore();
    return (y - rect.top) + total;
}

TextMetrics QtDC::GetTextMetrics() const {
    const QFont& font = CachedFont(s_.font);
    const QFontMetrics fm(font);
    TextMetrics tm;
    tm.ascent = fm.ascent();
    tm.descent = fm.descent();
    tm.height = tm.ascent + tm.descent;
    // Internal leading is the cell height minus the em size, never below 0.
    tm.internalLeading = std::max(0, tm.height - font.pixelSize());
    tm.externalLeading = std::max(0, fm.leading());
    tm.aveCharWidth = fm.averageCharWidth();
    tm.maxCharWidth = fm.maxWidth();
    tm.weight = font.weight();
    return tm;
}

Size QtDC::GetTextExtent(UStringView text) const {
    const QFontMetricsF fm(CachedFont(s_.font));
    return {int(std::ceil(fm.horizontalAdvance(ToQString(text)) - 1e-6)),
            int(std::ceil(fm.ascent() + fm.descent() - 1e-6))};
}

// The source rectangle is moved by the source's origin into its bitmap pixels. The destination
// stays logical for the painter transform. A negative extent on just one side of a pair mirrors
// that axis.
bool QtDC::Blit(int x, int y, int w, int h, const QtDC& src, int sx, int sy, int sw, int sh, uint32_t rop) {
    const auto mode = BltMode(rop);
    const QImage* img = src.Image();
    // An unknown raster operation, a source without an image, or any zero extent fails.
    if (!mode || !img || w == 0 || h == 0 || sw == 0 || sh == 0) return false;
    const bool mirrorX = (w < 0) != (sw < 0), mirrorY = (h < 0) != (sh < 0);
    // A negative extent counts from the given corner backwards: the span (x + w, x).
    const QRect from(std::min(sx, sx + sw) + src.Origin().x, std::min(sy, sy + sh) + src.Origin().y, std::abs(sw),
                     std::abs(sh));
    QRectF to(std::min(x, x + w), std::min(y, y + h), std::abs(w), std::abs(h));
    // Only the part of the source inside its bitmap is copied; the target shrinks in proportion.
    const QRect inside = from.intersected(img->rect());
    // A source lying wholly outside its bitmap succeeds with nothing drawn.
    if (inside.isEmpty()) return true;
    const qreal kx = to.width() / from.width(), ky = to.height() / from.height();
    const qreal left = mirrorX ? from.right() - inside.right() : inside.left() - from.left();
    const qreal top = mirrorY ? from.bottom() - inside.bottom() : inside.top() - from.top();
    // Example: a source of (-10,0,20,20) on a 100-pixel image with a 40-wide target gives kx=2.
    // The inside part starts 10 source pixels in, so the target starts 20 to the right and is 20
    // wide. When mirrored, the offset is taken from the opposite side.
    to = QRectF(to.left() + left * kx, to.top() + top * ky, inside.width() * kx, inside.height() * ky);
    QPainter& p = Begin();
    p.save();
    p.setCompositionMode(*mode);
    // HALFTONE scales smoothly; every other stretch mode takes the nearest pixel.
    p.setRenderHint(QPainter::SmoothPixmapTransform, s_.stretchMode == HALFTONE);
    // Another context's whole bitmap (a cached tile, an off-screen picture) is drawn as it
    // stands; a part of one, a mirrored one or this context's own pixels go through a copy,
    // so that smoothing never reads past the part and a copy within the context is safe.
    if (img != t_.image && !mirrorX && !mirrorY && inside == img->rect()) {
        p.drawImage(to, *img);
    } else {
        QImage part = img->copy(inside);
        if (mirrorX || mirrorY) part = part.mirrored(mirrorX, mirrorY);
        p.drawImage(to, part);
    }
    p.restore();
    return true;
}

bool QtDC::BitBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, uint32_t rop) {
    // Both blits work only between Qt contexts; any other DC makes them return false. BitBlt
    // passes the destination extents as the source extents.
    const auto* s = dynamic_cast<const QtDC*>(&src);
    return s && Blit(x, y, w, h, *s, sx, sy, w, h, rop);
}

bool QtDC::StretchBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, int sw, int sh, uint32_t rop) {
    const auto* s = dynamic_cast<const QtDC*>(&src);
    return s && Blit(x, y, w, h, *s, sx, sy, sw, sh, rop);
}

}  // namespace nd::draw
