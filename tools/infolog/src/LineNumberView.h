// A read-only plain-text view with line numbers in a gutter on its left.
#pragma once

#include <QPlainTextEdit>

namespace nd::infolog {

class LineNumberView : public QPlainTextEdit {
public:
    explicit LineNumberView(QWidget* parent = nullptr);
    int GutterWidth() const;
    void PaintGutter(QPaintEvent* e);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void UpdateGutter(const QRect& rect, int dy);
    QWidget* gutter_;
};

}  // namespace nd::infolog
