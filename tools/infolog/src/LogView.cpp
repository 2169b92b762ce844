/*
 * Holds the log as a deque of strings and paints only the rows that fall inside the damaged
 * rectangle, so the cost of a paint does not grow with the line count. The vertical scroll bar
 * counts whole lines, so its value is the first visible line, while the horizontal one counts
 * pixels against `widest_`, a width estimated from character cells. A selection is two `Pos`
 * values, `anchor_` and `cursor_`, ordered by line and then column through the defaulted
 * comparison. Every change to the lines or to the font ends in `UpdateScrollBars` and a viewport
 * repaint. Text is clipped right of the gutter and drawn token by token in the colours of the log
 * highlighter, and the gutter with 1-based line numbers is painted last.
 */
#include "LogView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "nd/script/log_highlighter.h"

namespace nd::infolog {

namespace {

// Wraps the string's own UTF-16 buffer without copying it, so the view is usable only while that
// QString lives unchanged.
nd::UStringView View(const QString& s) {
    return nd::UStringView(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

// East Asian characters take two cells of a fixed-pitch font.
bool IsWide(char16_t c) { return c >= 0x1100 && !(c >= 0xD800 && c < 0xE000); }

}  // namespace

// The fixed-pitch font keeps the cell estimate in `NoteWidth` close to the drawn width; strong
// focus lets the view receive the copy and select-all keys.
LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::StrongFocus);
    UpdateMetrics();
}

// The line height is held at 1 or more because it is a divisor in `UpdateScrollBars`, `PosAt` and
// `paintEvent`. Every kept width was computed with the old cell width, so all lines are measured
// again.
void LogView::UpdateMetrics() {
    lineHeight_ = std::max(1, fontMetrics().lineSpacing());
    cellWidth_ = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    widest_ = 0;
    for (const QString& l : lines_) NoteWidth(l);
    UpdateScrollBars();
}

void LogView::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) UpdateMetrics();
}

// An estimate by character cells: measuring every line through the font costs more than
// the rest of taking a line in.
void LogView::NoteWidth(const QString& line) {
    // A line of 10 narrow characters at a cell width of 7 pixels gives 10 × 7 + 8 = 78. `widest_`
    // only grows here; `SetText` and `Clear` reset it, while `RemoveFirst` leaves it as it is.
    int cells = 0;
    for (QChar c : line) cells += IsWide(c.unicode()) ? 2 : 1;
    widest_ = std::max(widest_, cells * cellWidth_ + 8);
}

// Reserves one extra unit per line for the separators. There is no LF after the last line, and an
// empty view gives an empty string.
QString LogView::Text() const {
    qsizetype total = 0;
    for (const QString& l : lines_) total += l.size() + 1;
    QString out;
    out.reserve(total);
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i) out += QChar(u'\n');
        out += lines_[i];
    }
    return out;
}

// Splitting keeps empty parts, so text without LF becomes one line and an empty text becomes one
// empty line.
void LogView::SetText(const QString& text) {
    lines_.clear();
    widest_ = 0;
    AppendLines(text.split(QChar(u'\n')));
}

// The scroll bars and the repaint are updated once per batch, not once per line.
void LogView::AppendLines(QStringList lines) {
    for (QString& l : lines) {
        NoteWidth(l);
        lines_.push_back(std::move(l));
    }
    UpdateScrollBars();
    viewport()->update();
}

void LogView::RemoveFirst(int n) {
    n = std::clamp(n, 0, LineCount());
    lines_.erase(lines_.begin(), lines_.begin() + n);
    auto shift = [n](Pos& p) {
        p.line -= n;
        if (p.line < 0) p = {};
    };
    shift(anchor_);
    shift(cursor_);
    UpdateScrollBars();
    viewport()->update();
}

// Unlike `SetText`, this also drops the selection.
void LogView::Clear() {
    lines_.clear();
    widest_ = 0;
    anchor_ = cursor_ = {};
    UpdateScrollBars();
    viewport()->update();
}

// The maximum is the line count minus one page, so the last line sits on the bottom row.
void LogView::ScrollToEnd() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Room for the digits of the line count, never fewer than three, plus 8 pixels. Example: 1234
// lines give 4 digits, 500 lines give 3.
int LogView::GutterWidth() const {
    int digits = 1;
    for (int n = std::max(1, LineCount()); n >= 10; n /= 10) ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

// Example: 100 lines in a 200-pixel viewport with 16-pixel lines give a page of 12 and a vertical
// range of 0..88. The horizontal range is the pixels by which the widest line exceeds the text
// area.
void LogView::UpdateScrollBars() {
    const int page = std::max(1, viewport()->height() / lineHeight_);
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setRange(0, std::max(0, LineCount() - page));
    const int textWidth = std::max(1, viewport()->width() - GutterWidth());
    horizontalScrollBar()->setPageStep(textWidth);
    horizontalScrollBar()->setSingleStep(cellWidth_ * 4);
    horizontalScrollBar()->setRange(0, std::max(0, widest_ - textWidth));
}

// Both page steps depend on the viewport size.
void LogView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollBars();
}

int LogView::FirstVisibleLine() const { return verticalScrollBar()->value(); }

// An empty view gives {0,0}; a point below the text lands on the last line. The binary search
// measures prefixes: the middle of character `mid` lies halfway between the advances of its first
// `mid` and `mid + 1` characters. A point left of the text gives column 0 and one past its end
// gives the line length.
LogView::Pos LogView::PosAt(const QPoint& p) const {
    if (lines_.empty()) return {};
    const int line = std::clamp(FirstVisibleLine() + p.y() / lineHeight_, 0, LineCount() - 1);
    const QString& text = Line(line);
    const int x = p.x() - TextLeft();
    const QFontMetrics fm = fontMetrics();
    // The first column whose middle lies right of the point.
    int lo = 0, hi = int(text.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int left = fm.horizontalAdvance(text.left(mid));
        const int right = fm.horizontalAdvance(text.left(mid + 1));
        if ((left + right) / 2 < x) lo = mid + 1;
        else hi = mid;
    }
    return {line, lo};
}

// Lines strictly between the ends are taken whole, the end lines only in part, joined by LF. The
// bound on `LineCount` stops at positions past the text.
QString LogView::SelectedText() const {
    if (!HasSelection() || lines_.empty()) return {};
    const Pos a = std::min(anchor_, cursor_), b = std::max(anchor_, cursor_);
    QString out;
    for (int i = a.line; i <= b.line && i < LineCount(); ++i) {
        const QString& l = Line(i);
        const int from = i == a.line ? a.column : 0;
        const int to = i == b.line ? b.column : int(l.size());
        if (i > a.line) out += QChar(u'\n');
        out += l.mid(from, std::max(0, to - from));
    }
    return out;
}

// With no lines both positions are {0,0}, so nothing is selected.
void LogView::SelectAll() {
    anchor_ = {};
    cursor_ = lines_.empty() ? Pos{} : Pos{LineCount() - 1, int(lines_.back().size())};
    viewport()->update();
}

// Collapsing the anchor onto the cursor empties the selection and keeps the cursor where it is.
void LogView::ClearSelection() {
    anchor_ = cursor_;
    viewport()->update();
}

// Without a selection the clipboard is left untouched.
void LogView::CopySelection() const {
    if (HasSelection()) QApplication::clipboard()->setText(SelectedText());
}

// Other buttons go to the scroll area. With Shift held the anchor stays, so the selection extends
// from it to the click.
void LogView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
    cursor_ = PosAt(e->position().toPoint());
    if (!(e->modifiers() & Qt::ShiftModifier)) anchor_ = cursor_;
    viewport()->update();
}

// Only a drag with the left button held moves the cursor; the anchor stays at the press.
void LogView::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton)) return QAbstractScrollArea::mouseMoveEvent(e);
    cursor_ = PosAt(e->position().toPoint());
    viewport()->update();
}

// Keys not handled here go to the scroll area, which scrolls on arrows and page keys.
void LogView::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Copy)) return CopySelection();
    if (e->matches(QKeySequence::SelectAll)) return SelectAll();
    if (e->matches(QKeySequence::MoveToStartOfDocument)) return verticalScrollBar()->setValue(0);
    if (e->matches(QKeySequence::MoveToEndOfDocument)) return ScrollToEnd();
    QAbstractScrollArea::keyPressEvent(e);
}

// Rows are computed from the damaged rectangle and offset by the first visible line, so only those
// lines are scanned and drawn.
void LogView::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    const QRect area = e->rect();
    const QFontMetrics fm = fontMetrics();
    const int gutter = GutterWidth();
    const int left = TextLeft();
    const int first = FirstVisibleLine();
    const auto& attrs = nd::script::LogAttributes();
    const Pos a = std::min(anchor_, cursor_), b = std::max(anchor_, cursor_);
    const bool selecting = HasSelection();
    // Text scrolled left would otherwise draw over the line numbers.
    p.setClipRect(QRect(gutter, area.top(), viewport()->width() - gutter, area.height()));
    for (int row = area.top() / lineHeight_; row * lineHeight_ <= area.bottom(); ++row) {
        const int i = first + row;
        if (i >= LineCount()) break;
        const QString& text = Line(i);
        const int y = row * lineHeight_;
        // A fully selected line is extended by one space width, so a selected empty line still
        // shows highlighted.
        if (selecting && i >= a.line && i <= b.line) {
            const int from = i == a.line ? fm.horizontalAdvance(text.left(a.column)) : 0;
            const int to = i == b.line ? fm.horizontalAdvance(text.left(b.column))
                                       : fm.horizontalAdvance(text) + fm.horizontalAdvance(QLatin1Char(' '));
            p.fillRect(QRect(left + from, y, to - from, lineHeight_), palette().color(QPalette::Highlight).lighter(160));
        }
        int x = left;
        // Each token's run is drawn at `x`, and `x` advances by its measured width, so the runs
        // sit end to end.
        for (const nd::script::LogToken& t : nd::script::ScanLogLine(View(text))) {
            const QString run = text.mid(t.start, t.length);
            p.setPen(attrs[size_t(t.kind)].foreground);
            p.drawText(x, y + fm.ascent(), run);
            x += fm.horizontalAdvance(run);
        }
    }
    p.setClipping(false);
    // Drawn after clipping is turned off so the gutter covers its own strip; numbers are
    // right-aligned 4 pixels short of the text.
    p.fillRect(QRect(0, area.top(), gutter, area.height()), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::PlaceholderText));
    for (int row = area.top() / lineHeight_; row * lineHeight_ <= area.bottom(); ++row) {
        const int i = first + row;
        if (i >= LineCount()) break;
        p.drawText(QRect(0, row * lineHeight_, gutter - 4, lineHeight_), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(i + 1));
    }
}

}  // namespace nd::infolog
