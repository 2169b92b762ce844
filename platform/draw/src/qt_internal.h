// Conversions between the layer's values and Qt's, shared by the device context and the surface.
#pragma once

#include <vector>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRegion>
#include <QString>

#include "nd/draw/color.h"
#include "nd/draw/dc.h"
#include "nd/draw/graphics.h"
#include "nd/draw/path.h"
#include "nd/draw/region.h"

namespace nd::draw {

// Qt rounds an edge that falls exactly on a pixel centre toward the right and bottom; GDI and GDI+
// fill pixels whose centres lie on a left or top edge and not those on a right or bottom edge. A
// shift of a fraction of a pixel toward the top left turns the one rule into the other.
constexpr qreal kGridNudge = 1.0 / 64;

inline QColor ToQColor(ColorRef c) {
    const ColorRef v = ResolveColor(c);
    return QColor(RedOf(v), GreenOf(v), BlueOf(v));
}
inline QColor ToQColor(Color c) { return QColor(c.R(), c.G(), c.B(), c.A()); }
inline ColorRef FromQRgb(unsigned rgb) { return Rgb(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)); }

inline QString ToQString(UStringView s) {
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}

QPainterPath ToQPath(const Path& path);
QRegion ToQRegion(const Region& rgn);
void ConfigureStroker(QPainterPathStroker& stroker, const GPen& pen);
// Dash and gap lengths in pen widths; empty for a solid pen.
std::vector<qreal> DashPattern(const GPen& pen);

// Fonts are made once per logical font and kept.
const QFont& CachedFont(const LogFont& font);

struct TextLine {
    QString text;
    qreal width = 0;
};
// Lines of the text: broken at line breaks unless singleLine, and at word boundaries (spaces, and
// between CJK characters) where a line would pass maxWidth (0: no limit).
std::vector<TextLine> LayoutText(const QString& text, const QFontMetricsF& fm, qreal maxWidth, bool singleLine);

}  // namespace nd::draw
