/*
 * Builds the editor's live grid windows that the graphic model drives through the WindowPreview
 * interface. TablePreview owns one TablePreviewForm and forwards each model call to the form's
 * QTableWidget, keeping the title colour so row 0 is recoloured whenever rows or colours change.
 * Grid lines come from a per-cell delegate that reads the form's line switches and colour, not
 * from the table's own grid. Capture turns the form into a memory drawing context for snapshots,
 * and InstallWindowPreviews puts the factory and a one-pixel measuring context into the global
 * services.
 */
#include "nd/props/TablePreview.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "nd/GraphicServices.h"
#include "nd/draw/dc.h"
#include "nd/draw/qt_draw.h"
#include "nd/draw/surface.h"

namespace nd::props {

namespace {

// The view need not end in a null: its length is passed, so exactly its code units are copied.
QString Q(UStringView s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

// Grid lines drawn per cell, so the horizontal and the vertical ones switch on their own.
class LineDelegate : public QStyledItemDelegate {
public:
    // The form is the delegate's Qt parent and deletes it, so the reference to the form stays
    // valid for the delegate's whole life.
    explicit LineDelegate(TablePreviewForm& form) : QStyledItemDelegate(&form), form_(form) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The cell is painted first so the lines land over its background and text; save and
        // restore keep the line pen from reaching the next cell's painting.
        QStyledItemDelegate::paint(p, option, index);
        p->save();
        p->setPen(form_.LineColour());
        const QRect r = option.rect;
        // Each cell draws only its own bottom and right edges, so two neighbouring cells give one
        // line between them and nothing is drawn above row 0 or left of column 0.
        if (form_.HorizontalLines()) p->drawLine(r.bottomLeft(), r.bottomRight());
        if (form_.VerticalLines()) p->drawLine(r.topRight(), r.bottomRight());
        p->restore();
    }

private:
    TablePreviewForm& form_;
};

// Setters can style a cell that has no text yet: a missing item is created and handed to the
// table. Callers check the row and column against the table first.
QTableWidgetItem& Cell(QTableWidget& g, int row, int col) {
    QTableWidgetItem* item = g.item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        g.setItem(row, col, item);
    }
    return *item;
}

class Factory : public WindowPreviewFactory {
public:
    // Every kind gets the same grid preview; the kind only picks the label of the tool bar's
    // action.
    std::unique_ptr<WindowPreview> Create(PreviewKind kind) override { return std::make_unique<TablePreview>(kind); }
};

std::unique_ptr<draw::DC> MeasuringContext() {
    // The measuring context is made compatible with a context opened over a temporary one-pixel
    // bitmap.
    draw::Bitmap one(1, 1);
    return draw::OpenDC(one)->CreateCompatible(1, 1);
}

}  // namespace

// The high byte is ignored. Example: 0x0000FF gives red 255, green 0, blue 0; 0x008000 gives green
// 128.
QColor FromColorRef(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

TablePreviewForm::TablePreviewForm(PreviewKind kind) : kind_(kind) {
    // The form sits inside the element without a frame, and zero margins and spacing let the tool
    // bar and grid fill it exactly.
    setWindowFlags(Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar_ = new QToolBar(this);
    toolBar_->addAction(kind == PreviewKind::Alarm ? QStringLiteral("确认") : QStringLiteral("刷新"));
    toolBar_->hide();
    // Four rows to start, the same as the smallest count FitToElement leaves.
    grid_ = new QTableWidget(4, 1, this);
    // Both headers are hidden because row 0 serves as the title row; the table's own grid is off
    // because LineDelegate draws the lines.
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setShowGrid(false);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setItemDelegate(new LineDelegate(*this));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A minimum section size of 0 lets SetRowHeight and SetColWidth go below the style's minimum,
    // down to a zero-width column.
    grid_->verticalHeader()->setMinimumSectionSize(0);
    grid_->horizontalHeader()->setMinimumSectionSize(0);
    layout->addWidget(toolBar_);
    layout->addWidget(grid_);
}

TablePreviewForm::~TablePreviewForm() = default;

void TablePreviewForm::SetLines(bool horizontal, bool vertical) {
    hLines_ = horizontal;
    vLines_ = vertical;
    // Only the delegate reads these values, so the viewport is repainted for the change to show
    // without any cell changing.
    grid_->viewport()->update();
}

void TablePreviewForm::SetLineColour(QColor c) {
    lineColour_ = c;
    grid_->viewport()->update();
}

void TablePreviewForm::SetDefaultRowHeight(int h) {
    // Kept at least 1 because FitToElement divides the grid's height by it.
    rowHeight_ = std::max(h, 1);
    grid_->verticalHeader()->setDefaultSectionSize(rowHeight_);
}

TablePreview::TablePreview(PreviewKind kind) : form_(std::make_unique<TablePreviewForm>(kind)) {}
TablePreview::~TablePreview() = default;

void TablePreview::SetParent(void* parent) {
    // The opaque parent must be a QWidget or null; setParent resets the window flags, so the
    // frameless flag is given again.
    form_->setParent(static_cast<QWidget*>(parent), Qt::FramelessWindowHint);
}

void TablePreview::FitToElement(int left, int top, int width, int height, int minRows) {
    // The layout is activated so the grid's height reflects the new geometry before rows are
    // counted. Example: grid height 150 and row height 19 give 7 rows, one is dropped to 6; counts
    // under 5 become 4; the result is then raised to minRows.
    form_->setGeometry(left, top, std::max(width, 1), std::max(height, 1));
    if (QLayout* l = form_->layout()) l->activate();
    const int rows = form_->Grid()->height() / form_->DefaultRowHeight();
    form_->Grid()->setRowCount(std::max(rows >= 5 ? rows - 1 : 4, minRows));
}

void TablePreview::HoldUpdates(bool hold) {
    // held_ mirrors the grid's update state so UpdatesHeld can answer; Capture turns updates on
    // for a moment and puts them back.
    held_ = hold;
    form_->Grid()->setUpdatesEnabled(!hold);
}

void TablePreview::SetToolBarVisible(bool visible) { form_->ToolBar()->setVisible(visible); }

void TablePreview::SetColCount(int n) { form_->Grid()->setColumnCount(std::max(n, 0)); }

void TablePreview::SetRowCount(int n) {
    QTableWidget& g = *form_->Grid();
    // At least one row is kept so the title row exists; every column's row-0 cell then gets the
    // stored title colour, created if needed, since new columns or rows start uncoloured.
    g.setRowCount(std::max(n, 1));
    for (int c = 0; c < g.columnCount(); ++c) Cell(g, 0, c).setBackground(FromColorRef(fixedColour_));
}

int TablePreview::RowCount() const { return form_->Grid()->rowCount(); }

void TablePreview::SetColours(int32_t fixed, int32_t grid, int32_t lines, int32_t selBack, int32_t selText) {
    QTableWidget& g = *form_->Grid();
    // The title colour is stored for later SetRowCount calls. Base and Window both take the grid
    // colour so empty space below the rows matches the cells.
    fixedColour_ = fixed;
    QPalette pal = g.palette();
    pal.setColor(QPalette::Base, FromColorRef(grid));
    pal.setColor(QPalette::Window, FromColorRef(grid));
    pal.setColor(QPalette::Highlight, FromColorRef(selBack));
    pal.setColor(QPalette::HighlightedText, FromColorRef(selText));
    g.setPalette(pal);
    form_->SetLineColour(FromColorRef(lines));
    for (int c = 0; c < g.columnCount(); ++c) Cell(g, 0, c).setBackground(FromColorRef(fixed));
}

void TablePreview::SetGridFont(UStringView face, int size) {
    QFont f(Q(face));
    // A pixel size, not a point size, kept at least 1; the text colour is forced to black, and
    // per-cell foregrounds from SetCellFont override it.
    f.setPixelSize(std::max(size, 1));
    form_->Grid()->setFont(f);
    QPalette pal = form_->Grid()->palette();
    pal.setColor(QPalette::Text, Qt::black);
    form_->Grid()->setPalette(pal);
}

void TablePreview::SetCellText(int row, int col, UStringView text) {
    QTableWidget& g = *form_->Grid();
    // A cell outside the table is ignored silently, as in the other cell setters.
    if (row < 0 || col < 0 || row >= g.rowCount() || col >= g.columnCount()) return;
    Cell(g, row, col).setText(Q(text));
}

void TablePreview::SetCellFont(int row, int col, uint8_t style, int32_t colour) {
    QTableWidget& g = *form_->Grid();
    if (row < 0 || col < 0 || row >= g.rowCount() || col >= g.columnCount()) return;
    QTableWidgetItem& item = Cell(g, row, col);
    // Based on the grid's font at this moment, so a later SetGridFont does not reach items that
    // already have their own font. Style bits: 1 bold, 2 italic, 4 struck out, 8 underlined; style
    // 3 gives bold italic.
    QFont f = g.font();
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setStrikeOut(style & 4);
    f.setUnderline(style & 8);
    item.setFont(f);
    item.setForeground(FromColorRef(colour));
}

void TablePreview::SetCellBack(int row, int col, int32_t colour) {
    QTableWidget& g = *form_->Grid();
    if (row < 0 || col < 0 || row >= g.rowCount() || col >= g.columnCount()) return;
    Cell(g, row, col).setBackground(FromColorRef(colour));
}

void TablePreview::SetCellCentred(int row, int col) {
    QTableWidget& g = *form_->Grid();
    if (row < 0 || col < 0 || row >= g.rowCount() || col >= g.columnCount()) return;
    Cell(g, row, col).setTextAlignment(Qt::AlignCenter);
}

void TablePreview::SetDefaultRowHeight(int h) { form_->SetDefaultRowHeight(h); }

void TablePreview::SetRowHeight(int row, int h) {
    QTableWidget& g = *form_->Grid();
    if (row < 0 || row >= g.rowCount()) return;
    // A height of 0 or less hides the row; a positive height shows it again, undoing an earlier
    // hide.
    if (h <= 0) g.setRowHidden(row, true);
    else {
        g.setRowHidden(row, false);
        g.setRowHeight(row, h);
    }
}

void TablePreview::SetColWidth(int col, int w) {
    QTableWidget& g = *form_->Grid();
    if (col < 0 || col >= g.columnCount()) return;
    // Negative widths become 0.
    g.setColumnWidth(col, std::max(w, 0));
}

void TablePreview::SetLines(bool horizontal, bool vertical) { form_->SetLines(horizontal, vertical); }

void TablePreview::Show(bool shown) { form_->setVisible(shown); }

void TablePreview::SetInputEnabled(bool enabled) { form_->setEnabled(enabled); }

// The form's picture with the grid's scroll bars off, copied into a memory context.
std::unique_ptr<draw::DC> TablePreview::Capture() {
    QTableWidget& g = *form_->Grid();
    const Qt::ScrollBarPolicy h = g.horizontalScrollBarPolicy(), v = g.verticalScrollBarPolicy();
    // Scroll bars are forced off so they are not in the picture, and updates are turned on because
    // HoldUpdates may have turned them off; both are put back before the grab is checked, so the
    // form is left as it was also when the grab fails.
    g.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const bool updates = g.updatesEnabled();
    g.setUpdatesEnabled(true);
    if (QLayout* l = form_->layout()) l->activate();
    const QImage shot = form_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    g.setUpdatesEnabled(updates);
    g.setHorizontalScrollBarPolicy(h);
    g.setVerticalScrollBarPolicy(v);
    // A failed grab gives no context; callers must handle null.
    if (shot.isNull()) return nullptr;
    draw::Bitmap picture(shot.width(), shot.height());
    // The image is copied into a bitmap and blitted into a compatible memory context, so the
    // returned context holds its own pixels once the local bitmap is gone. A null memory context
    // is returned as it is.
    draw::ImageOf(picture) = shot;
    std::unique_ptr<draw::DC> src = draw::OpenDC(picture);
    std::unique_ptr<draw::DC> mem = src->CreateCompatible(shot.width(), shot.height());
    if (mem) mem->BitBlt(0, 0, shot.width(), shot.height(), *src, 0, 0, draw::SRCCOPY);
    return mem;
}

void InstallWindowPreviews() {
    // Static so the pointer kept in the services stays valid for the whole run.
    static Factory factory;
    Services().previews = &factory;
    SetInfoContextMaker(&MeasuringContext);
}

}  // namespace nd::props
