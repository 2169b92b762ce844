/*
 * Draws line numbers in a child widget placed over the left viewport margin of a plain-text edit.
 * The margin is sized by GutterWidth and set again whenever the block count changes; updateRequest
 * makes the gutter scroll or repaint in step with the text, and resizeEvent keeps its geometry
 * aligned. The gutter's own paint events are passed to PaintGutter.
 */
#include "LineNumberView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>

namespace nd::infolog {

namespace {

class Gutter : public QWidget {
public:
    explicit Gutter(LineNumberView* view) : QWidget(view), view_(view) {}
    QSize sizeHint() const override { return QSize(view_->GutterWidth(), 0); }

protected:
    void paintEvent(QPaintEvent* e) override { view_->PaintGutter(e); }

private:
    LineNumberView* view_;
};

}  // namespace

LineNumberView::LineNumberView(QWidget* parent) : QPlainTextEdit(parent), gutter_(new Gutter(this)) {
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(GutterWidth(), 0, 0, 0); });
    connect(this, &QPlainTextEdit::updateRequest, this, &LineNumberView::UpdateGutter);
    setViewportMargins(GutterWidth(), 0, 0, 0);
}

int LineNumberView::GutterWidth() const {
    int digits = 1;
    // Counts the digits of the line count, with room for at least three; e.g. 1234 lines gives
    // four digits, so 8 plus four widths of '9'.
    for (int n = qMax(1, blockCount()); n >= 10; n /= 10) ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * qMax(digits, 3);
}

void LineNumberView::UpdateGutter(const QRect& rect, int dy) {
    // When the text scrolls the gutter moves by the same dy; otherwise only the changed strip is
    // repainted.
    if (dy) gutter_->scroll(0, dy);
    else gutter_->update(0, rect.y(), gutter_->width(), rect.height());
}

void LineNumberView::resizeEvent(QResizeEvent* e) {
    QPlainTextEdit::resizeEvent(e);
    const QRect cr = contentsRect();
    // The gutter sits inside the frame at the left, as tall as the contents.
    gutter_->setGeometry(QRect(cr.left(), cr.top(), GutterWidth(), cr.height()));
}

void LineNumberView::PaintGutter(QPaintEvent* e) {
    QPainter p(gutter_);
    p.fillRect(e->rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::PlaceholderText));
    QTextBlock block = firstVisibleBlock();
    // Walking starts at the top of the first visible block in viewport coordinates and stops once
    // a block begins below the area being repainted.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int h = fontMetrics().height();
    while (block.isValid() && top <= e->rect().bottom()) {
        // Hidden blocks get no number but still advance the walk; numbers start at 1.
        if (block.isVisible())
            p.drawText(0, top, gutter_->width() - 4, h, Qt::AlignRight, QString::number(block.blockNumber() + 1));
        top += qRound(blockBoundingRect(block).height());
        block = block.next();
    }
}

}  // namespace nd::infolog
