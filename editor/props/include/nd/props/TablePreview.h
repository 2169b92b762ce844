// The live windows of alarm and event window elements in the editor: a borderless form with
// a tool bar (hidden in the editor) and a grid whose row 0 is the title row, with per-cell
// font styles and colours, switchable horizontal and vertical lines and selection colours.
#pragma once

#include <QWidget>

#include <memory>

#include "nd/ChartServices.h"

class QTableWidget;
class QToolBar;

namespace nd::props {

class TablePreviewForm : public QWidget {
public:
    explicit TablePreviewForm(PreviewKind kind);
    ~TablePreviewForm() override;

    PreviewKind Kind() const { return kind_; }
    QTableWidget* Grid() const { return grid_; }
    QToolBar* ToolBar() const { return toolBar_; }
    bool HorizontalLines() const { return hLines_; }
    bool VerticalLines() const { return vLines_; }
    QColor LineColour() const { return lineColour_; }
    int DefaultRowHeight() const { return rowHeight_; }

    void SetLines(bool horizontal, bool vertical);
    void SetLineColour(QColor c);
    void SetDefaultRowHeight(int h);

private:
    PreviewKind kind_;
    QToolBar* toolBar_;
    QTableWidget* grid_;
    bool hLines_ = true, vLines_ = true;
    QColor lineColour_{0x80, 0x80, 0x80};
    int rowHeight_ = 19;
};

// The model's view of a form; the form is owned here.
class TablePreview : public WindowPreview {
public:
    explicit TablePreview(PreviewKind kind);
    ~TablePreview() override;
    TablePreviewForm& Form() const { return *form_; }

    void SetParent(void* parent) override;
    void AfterCreate() override {}
    void FitToElement(int left, int top, int width, int height, int minRows) override;
    void HoldUpdates(bool hold) override;
    bool UpdatesHeld() const override { return held_; }
    void SetToolBarVisible(bool visible) override;
    void SetColCount(int n) override;
    void SetRowCount(int n) override;
    int RowCount() const override;
    void SetColours(int32_t fixed, int32_t grid, int32_t lines, int32_t selBack, int32_t selText) override;
    void SetGridFont(UStringView face, int size) override;
    void SetCellText(int row, int col, UStringView text) override;
    void SetCellFont(int row, int col, uint8_t style, int32_t colour) override;
    void SetCellBack(int row, int col, int32_t colour) override;
    void SetCellCentred(int row, int col) override;
    void SetDefaultRowHeight(int h) override;
    void SetRowHeight(int row, int h) override;
    void SetColWidth(int col, int w) override;
    void SetLines(bool horizontal, bool vertical) override;
    void Show(bool shown) override;
    void SetInputEnabled(bool enabled) override;
    std::unique_ptr<draw::DC> Capture() override;

private:
    std::unique_ptr<TablePreviewForm> form_;
    int32_t fixedColour_ = 0xC0C0C0;
    bool held_ = false;
};

// A COLORREF (0x00BBGGRR) as a Qt colour.
QColor FromColorRef(int32_t c);

// Installs the live-window factory and the display's measuring context for the model.
void InstallWindowPreviews();

}  // namespace nd::props
