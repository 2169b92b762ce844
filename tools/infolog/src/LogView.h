// The logger's read-only view: lines kept in a deque and only the visible ones laid out
// and painted, so that 20,000 lines a second and a cut of 20,000 at the cap stay cheap
// (a text document re-lays out what it holds). Line numbers in a gutter on the left,
// each line coloured by its level tag, a character selection copied with Ctrl+C.
#pragma once

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QString>
#include <QStringList>

#include <deque>

namespace nd::infolog {

class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Pos {
        int line = 0;
        int column = 0;
        auto operator<=>(const Pos&) const = default;
    };

    explicit LogView(QWidget* parent = nullptr);

    int LineCount() const { return int(lines_.size()); }
    const QString& Line(int i) const { return lines_[size_t(i)]; }
    // Every line joined by LF, as the view shows them.
    QString Text() const;

    void SetText(const QString& text);
    void AppendLines(QStringList lines);
    void RemoveFirst(int n);
    void Clear();
    // Brings the last line into view, as the log follows its newest line.
    void ScrollToEnd();

    bool HasSelection() const { return anchor_ != cursor_; }
    QString SelectedText() const;
    void SelectAll();
    void ClearSelection();
    void CopySelection() const;

    int GutterWidth() const;
    int LineHeight() const { return lineHeight_; }
    int FirstVisibleLine() const;
    // The character position under a point of the viewport (clamped to the text).
    Pos PosAt(const QPoint& p) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void UpdateMetrics();
    void UpdateScrollBars();
    void NoteWidth(const QString& line);
    int TextLeft() const { return GutterWidth() - horizontalScrollBar()->value(); }

    std::deque<QString> lines_;
    int lineHeight_ = 1;
    int cellWidth_ = 1;  // one character cell of the fixed-pitch font
    int widest_ = 0;  // pixels of the widest line seen since the last clear
    Pos anchor_;
    Pos cursor_;
};

}  // namespace nd::infolog
