/*
 * Holds the conversions shared by the Qt drawing code: banded regions to QRegion, Paths to
 * QPainterPath, pen settings to a path stroker, logical fonts to cached QFonts, and text to lines
 * wrapped and measured with font metrics. The font cache is one static list, reached through
 * CachedFont, which MakeFont fills on a miss.
 */
#include <algorithm>
#include <cmath>
#include <list>
#include <utility>

#include <QFontInfo>

#include "qt_internal.h"
#include "region_impl.h"

namespace nd::draw {

QRegion ToQRegion(const Region& rgn) {
    std::vector<QRect> rects;
    for (const auto& band : rgn.impl().bands)
        for (const auto& span : band.spans) rects.emplace_back(span.first, band.y0, span.second - span.first, band.y1 - band.y0);
    QRegion out;
    out.setRects(rects.data(), int(rects.size()));
    return out;
}

// Start points become moveTo and full Bezier triples become one cubicTo, which consumes three
// points. Every other point becomes lineTo. The close flag is checked on the last point consumed,
// so a flagged Bezier end closes the subpath.
QPainterPath ToQPath(const Path& path) {
    QPainterPath q;
    q.setFillRule(path.GetFillMode() == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    const auto& pts = path.Points();
    const auto& types = path.Types();
    for (size_t i = 0; i < pts.size(); ++i) {
        const uint8_t kind = types[i] & 0x7F;
        if (kind == Path::Start) {
            q.moveTo(pts[i].x, pts[i].y);
        } else if (kind == Path::Bezier && i + 2 < pts.size()) {
            q.cubicTo(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x, pts[i + 2].y);
            i += 2;
        } else {
            q.lineTo(pts[i].x, pts[i].y);
        }
        if (types[i] & Path::CloseFlag) q.closeSubpath();
    }
    return q;
}

// The lengths are dash and gap pairs; Qt reads them in multiples of the stroke width.
std::vector<qreal> DashPattern(const GPen& pen) {
    switch (pen.dashStyle) {
        case DashStyle::Solid: return {};
        case DashStyle::Dash: return {3, 1};
        case DashStyle::Dot: return {1, 1};
        case DashStyle::DashDot: return {3, 1, 1, 1};
        case DashStyle::DashDotDot: return {3, 1, 1, 1, 1, 1};
        case DashStyle::Custom: {
            std::vector<qreal> v;
            // Custom lengths are raised to at least 0.01. An odd count repeats its last entry to
            // complete the pair, so {2,1,4} becomes {2,1,4,4}. An empty custom pattern stays
            // empty, and the stroke is then solid.
            for (float f : pen.dashPattern) v.push_back(std::max(f, 0.01f));
            if (v.size() % 2) v.push_back(v.back());
            return v;
        }
    }
    return {};
}

void ConfigureStroker(QPainterPathStroker& s, const GPen& pen) {
    // Width and miter limit are raised to at least 1.
    s.setWidth(std::max(pen.width, 1.0f));
    s.setCapStyle(pen.cap == LineCap::Round ? Qt::RoundCap : pen.cap == LineCap::Square ? Qt::SquareCap : Qt::FlatCap);
    s.setJoinStyle(pen.lineJoin == LineJoin::Round   ? Qt::RoundJoin
                   : pen.lineJoin == LineJoin::Bevel ? Qt::BevelJoin
                                                     : Qt::MiterJoin);
    s.setMiterLimit(std::max(pen.miterLimit, 1.0f));
    const auto dashes = DashPattern(pen);
    if (!dashes.empty()) s.setDashPattern(QList<qreal>(dashes.begin(), dashes.end()));
}

namespace {

QFont MakeFont(const LogFont& lf) {
    // An empty face name falls back to a fixed default face.
    QFont f(lf.faceName.empty() ? QStringLiteral(u"宋体") : ToQString(lf.faceName));
    const int h = lf.height;
    // A negative height is the em size in pixels. A zero height becomes 12 pixels.
    if (h < 0) {
        f.setPixelSize(-h);
    } else if (h > 0) {
        // A positive height is the cell (ascent + descent): scale the em size down to fit it.
        f.setPixelSize(h);
        const QFontMetricsF fm(f);
        const qreal cell = fm.ascent() + fm.descent();
        // Example: h=20 with a 23-pixel cell at 20 px gives 400/23, which rounds to 17 px; the
        // result is at least 1.
        if (cell > 0) f.setPixelSize(std::max(1, int(std::lround(h * h / cell))));
    } else {
        f.setPixelSize(12);
    }
    // Weight 0 means normal (400). Other weights are clamped to 100..900 and used directly as a Qt
    // weight.
    const int weight = lf.weight == 0 ? 400 : std::clamp(int(lf.weight), 100, 900);
    f.setWeight(QFont::Weight(weight));
    f.setItalic(lf.italic != 0);
    f.setUnderline(lf.underline != 0);
    f.setStrikeOut(lf.strikeOut != 0);
    if (lf.width > 0) {
        const QFontMetricsF fm(f);
        const qreal avg = fm.averageCharWidth();
        // The stretch is the requested average character width as a percentage of the font's own.
        // Example: width 6 against an average of 8 gives 75, clamped to 1..4000.
        if (avg > 0) f.setStretch(std::clamp(int(std::lround(100.0 * lf.width / avg)), 1, 4000));
    }
    return f;
}

}  // namespace

// The cache is most-recently-used first, with at most 64 fonts. The returned reference stays valid
// only until its entry falls off the end, so callers must not hold it across calls that may add
// fonts.
const QFont& CachedFont(const LogFont& font) {
    // Pictures use few fonts; the newest are kept in front. Drawing runs on the user-interface thread.
    static std::list<std::pair<LogFont, QFont>> cache;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->first == font) {
            if (it != cache.begin()) cache.splice(cache.begin(), cache, it);
            return cache.front().second;
        }
    }
    cache.emplace_front(font, MakeFont(font));
    if (cache.size() > 64) cache.pop_back();
    return cache.front().second;
}

QFont ToQFont(const LogFont& font) { return CachedFont(font); }

UString FontFamilyFor(const LogFont& font) {
    const QString family = QFontInfo(CachedFont(font)).family();
    // The UTF-16 code units of the QString are copied into the UString, with the length given in
    // code units.
    return UString(reinterpret_cast<const char16_t*>(family.utf16()), size_t(family.size()));
}

namespace {

bool IsCjk(char16_t c) {
    // A character in these blocks is its own wrap token, so a line may break between any two of
    // them.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0xAC00 && c <= 0xD7AF);
}

QString TrimRight(QString s) {
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s;
}

void WrapParagraph(const QString& para, const QFontMetricsF& fm, qreal maxWidth, std::vector<TextLine>& out) {
    // With no width limit, or an empty paragraph, the paragraph is one line as it is; an empty
    // paragraph keeps a blank line.
    if (maxWidth <= 0 || para.isEmpty()) {
        out.push_back({para, fm.horizontalAdvance(para)});
        return;
    }
    // Tokens: a run of non-space characters (each CJK character alone) with the spaces after it.
    std::vector<std::pair<qsizetype, qsizetype>> tokens;
    qsizetype i = 0;
    const qsizetype n = para.size();
    while (i < n) {
        const qsizetype start = i;
        if (IsCjk(para[i].unicode())) {
            ++i;
        } else {
            while (i < n && !para[i].isSpace() && !IsCjk(para[i].unicode())) ++i;
        }
        while (i < n && para[i].isSpace()) ++i;
        if (i == start) ++i;
        tokens.emplace_back(start, i - start);
    }
    QString line;
    for (const auto& [pos, len] : tokens) {
        const QString candidate = line + para.mid(pos, len);
        // The candidate is measured without trailing spaces, so spaces never push a word over the
        // limit. A single token wider than the limit stays whole on its own line. Example: with
        // limit 50, "hello " (30) plus "world" (30) measures 65, so "hello" is emitted and "world"
        // starts the next line.
        if (!line.isEmpty() && fm.horizontalAdvance(candidate.trimmed()) > maxWidth) {
            const QString done = TrimRight(line);
            out.push_back({done, fm.horizontalAdvance(done)});
            line = para.mid(pos, len);
        } else {
            line = candidate;
        }
    }
    const QString last = TrimRight(line);
    out.push_back({last, fm.horizontalAdvance(last)});
}

}  // namespace

// In single-line mode, CR and LF are deleted rather than turned into spaces, and nothing wraps.
// Otherwise CRLF and lone CR become LF, and each paragraph is wrapped on its own; a trailing
// newline gives an empty last line.
std::vector<TextLine> LayoutText(const QString& text, const QFontMetricsF& fm, qreal maxWidth, bool singleLine) {
    std::vector<TextLine> lines;
    if (singleLine) {
        QString one = text;
        one.remove(QLatin1Char('\r'));
        one.remove(QLatin1Char('\n'));
        lines.push_back({one, fm.horizontalAdvance(one)});
        return lines;
    }
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paras = normal.split(QLatin1Char('\n'));
    for (const QString& p : paras) WrapParagraph(p, fm, maxWidth, lines);
    return lines;
}

}  // namespace nd::draw
