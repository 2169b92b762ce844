/*
 * Edits one non-linear table: its name, description, one-way or two-way kind and its points. The
 * points are shown as a three-column grid of number, raw value and engineering value. Each grid
 * command turns the widget into a TStrGrid with a header row, lets an Nlt function change it, and
 * writes it back with SetGrid. The loading_ flag keeps the line-count spin box from resizing the
 * grid while the code itself sets the box. Execute loads a table and runs the dialog modally,
 * writing into the table only when OK passes the name and grid checks; one dialog is made on first
 * use and shared.
 */
#include "NltEditForm.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "GridFileDlg.h"
#include "nd/numtext.h"
#include "nd/shell/messages.h"
#include "nd/shell/names.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::alarms {

using ui::FromQ;
using ui::ToQ;

TfrmNltEdit::TfrmNltEdit(QWidget* parent) : TfrmCommonDlgBase(parent) {
    setObjectName(QStringLiteral("TfrmNltEdit"));
    setWindowTitle(ToQ(u"非线性表编辑器"));
    auto* body = new QWidget(this);
    auto* h = new QHBoxLayout(body);
    sg1 = new QTableWidget(body);
    sg1->setObjectName(QStringLiteral("sg1"));
    sg1->setColumnCount(3);
    sg1->setHorizontalHeaderLabels({ToQ(u"序号"), ToQ(u"原始值"), ToQ(u"工程值")});
    sg1->verticalHeader()->hide();
    sg1->setMinimumWidth(320);
    h->addWidget(sg1, 1);
    auto* right = new QVBoxLayout;
    auto* form = new QGridLayout;
    edtName = new QLineEdit(body), edtName->setObjectName(QStringLiteral("edtName"));
    memComment = new QPlainTextEdit(body), memComment->setObjectName(QStringLiteral("memComment"));
    edtLines = new QSpinBox(body), edtLines->setObjectName(QStringLiteral("edtLines"));
    // The box allows 1 to 99999 lines; when the grid settles on another count, SetPointCount sets
    // the box back to it.
    edtLines->setRange(1, 99999);
    form->addWidget(new QLabel(ToQ(u"名称:"), body), 0, 0), form->addWidget(edtName, 0, 1);
    form->addWidget(new QLabel(ToQ(u"描述:"), body), 1, 0), form->addWidget(memComment, 1, 1);
    form->addWidget(new QLabel(ToQ(u"设置行数："), body), 2, 0), form->addWidget(edtLines, 2, 1);
    right->addLayout(form);
    auto* type = new QGroupBox(ToQ(u"类型"), body);
    auto* tv = new QVBoxLayout(type);
    rdOneWay = new QRadioButton(ToQ(u"单向转换"), type), rdTwoWay = new QRadioButton(ToQ(u"双向转换"), type);
    tv->addWidget(rdOneWay), tv->addWidget(rdTwoWay);
    right->addWidget(type);
    btnInsert = new QPushButton(ToQ(u"插入行"), body), btnDelete = new QPushButton(ToQ(u"删除行"), body);
    btnExport = new QPushButton(ToQ(u"导出"), body), btnImport = new QPushButton(ToQ(u"导入"), body);
    btnSort = new QPushButton(ToQ(u"排序"), body);
    for (QPushButton* b : {btnInsert, btnDelete, btnExport, btnImport, btnSort}) right->addWidget(b);
    right->addStretch();
    h->addLayout(right);
    body->setGeometry(0, 0, 620, 420);
    resize(620, 470);
    PlaceButtons({440, 435}, {530, 435});
    // Changes of the spin box resize the grid only when the user makes them; code that sets the
    // value raises loading_ first.
    connect(edtLines, &QSpinBox::valueChanged, this, [this](int n) {
        if (!loading_) SetPointCount(n);
    });
    connect(btnInsert, &QPushButton::clicked, this, [this] { InsertRow(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteRow(); });
    connect(btnSort, &QPushButton::clicked, this, [this] { SortRows(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { Import(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { Export(); });
}

TStrGrid TfrmNltEdit::Grid() const {
    TStrGrid g;
    g.SetSize(sg1->rowCount() + 1, 3);
    // Row 0 holds the three header texts, so table row r is grid row r + 1; cells with no item are
    // left as the new grid has them.
    for (int c = 0; c < 3; ++c) g.Cell(0, c) = FromQ(sg1->horizontalHeaderItem(c)->text());
    for (int r = 0; r < sg1->rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            if (const QTableWidgetItem* it = sg1->item(r, c)) g.Cell(r + 1, c) = FromQ(it->text());
    return g;
}

void TfrmNltEdit::SetGrid(const TStrGrid& g) {
    // One table row per grid row after the header, and none for a grid that has only a header or
    // no rows.
    sg1->setRowCount(std::max(0, g.RowCount() - 1));
    for (int r = 1; r < g.RowCount(); ++r)
        for (int c = 0; c < 3; ++c) {
            auto* it = new QTableWidgetItem(c < g.ColCount() ? ToQ(g.Cell(r, c)) : QString());
            // Column 0 is the row number, read-only and rewritten by Renumber.
            if (c == 0) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            sg1->setItem(r - 1, c, it);
        }
}

void TfrmNltEdit::SetPointCount(int n) {
    TStrGrid g = Grid();
    NltSetPointCount(g, n);
    SetGrid(g);
    // NltSetPointCount may settle on a count other than n; the box then follows the grid with
    // loading_ raised, and loading_ is restored rather than cleared.
    if (edtLines->value() != g.RowCount() - 1) {
        const bool was = loading_;
        loading_ = true;
        edtLines->setValue(g.RowCount() - 1);
        loading_ = was;
    }
}

int TfrmNltEdit::Renumber() {
    TStrGrid g = Grid();
    const int n = NltRenumber(g);
    SetGrid(g);
    return n;
}

void TfrmNltEdit::SortRows() {
    TStrGrid g = Grid();
    NltSortRows(g);
    SetGrid(g);
    loading_ = true;
    // After sorting, the box follows the row count without calling SetPointCount.
    edtLines->setValue(g.RowCount() - 1);
    loading_ = false;
}

void TfrmNltEdit::InsertRow() {
    const int r = sg1->currentRow();
    if (r < 0) return;
    // The new row goes below the current one, empty, and becomes current at its raw-value column
    // before the rows are numbered.
    sg1->insertRow(r + 1);
    sg1->setCurrentCell(r + 1, 1);
    Renumber();
}

void TfrmNltEdit::DeleteRow() {
    const int r = sg1->currentRow();
    // Does nothing when no row is current or the grid has kNltMinPoints rows or fewer; the row
    // above the deleted one becomes current.
    if (r < 0 || sg1->rowCount() <= kNltMinPoints) return;
    sg1->removeRow(r);
    if (r > 0) sg1->setCurrentCell(r - 1, 1);
    Renumber();
}

void TfrmNltEdit::Import() {
    TStrGrid work;
    QString file;
    if (dialogs::ImportGridFile(this, work, file)) ImportGrid(work, file);
}

bool TfrmNltEdit::ImportGrid(const TStrGrid& work, const QString& file) {
    const NltImportCheck c = NltCheckImport(work);
    // A bad row is only a warning; the import still goes on when the check reports ok.
    if (c.badRow >= 0) ui::ShowWarning(CrtFormat(kMsgNltImportRow, c.badRow));
    if (!c.ok) {
        shell::ShowWarningFmt(kMsgNltFileFormat, FromQ(file));
        return false;
    }
    SetGrid(work);
    // Sorting also sets the spin box to the imported row count.
    SortRows();
    return true;
}

// The suggested file name is the table's name, empty outside Execute.
void TfrmNltEdit::Export() { dialogs::ExportGridFile(this, Grid(), ToQ(table_ ? table_->Name : UString())); }

TNonLinerTable* TfrmNltEdit::Execute(TNonLinerTable* table) {
    std::unique_ptr<TNonLinerTable> fresh;
    // Without a table, a new one gets a unique name, the two-way kind and the points (0,0) and
    // (100,100); fresh owns it until OK.
    if (!table) {
        fresh = std::make_unique<TNonLinerTable>();
        fresh->Name = shell::MakeUniqueName(u"非线性表1");
        fresh->isBidir = true;
        fresh->Points = {{0, 0}, {100, 100}};
        table = fresh.get();
    }
    table_ = table;
    // loading_ keeps the setValue below from calling SetPointCount on the grid just filled.
    loading_ = true;
    edtName->setText(ToQ(table->Name));
    (table->isBidir ? rdTwoWay : rdOneWay)->setChecked(true);
    memComment->setPlainText(ToQ(table->Comment));
    TStrGrid g;
    NltFillGrid(g, *table);
    SetGrid(g);
    edtLines->setValue(g.RowCount() - 1);
    loading_ = false;
    const int rc = ShowModal();
    table_ = nullptr;
    // On cancel, a new table is destroyed with fresh and a given one is untouched; on OK,
    // ownership of a new table passes to the caller.
    if (rc != ui::mrOk) return nullptr;
    return fresh ? fresh.release() : table;
}

void TfrmNltEdit::btnDlgOkClick() {
    const UString name = FromQ(edtName->text());
    // An unchanged name skips CheckPrjName, so the table's own name is not refused; a non-zero
    // result keeps the dialog open.
    if (name != table_->Name && shell::CheckPrjName(name) != 0) return;
    // The grid is sorted before the check, so error rows refer to the sorted order.
    SortRows();
    const TStrGrid g = Grid();
    if (const NltGridError e = NltCheckGrid(g, rdTwoWay->isChecked()); !e.text.empty()) {
        // Error rows count the header, so grid row e.row is table row e.row - 1; a row of 0 or
        // less moves no selection.
        if (e.row > 0) sg1->setCurrentCell(e.row - 1, e.col);
        ui::ShowError(e.text);
        return;
    }
    // Nothing is written into the table until every check has passed.
    table_->Name = name;
    table_->Comment = FromQ(memComment->toPlainText());
    table_->isBidir = rdTwoWay->isChecked();
    table_->Points = NltGridPoints(g);
    SetModalResult(ui::mrOk);
}

namespace {
// The shared dialog, made without a parent on first use; the QPointer becomes null after deletion,
// so NltDialog then makes a new one.
QPointer<TfrmNltEdit> gNlt;
}

TfrmNltEdit& NltDialog() {
    if (!gNlt) gNlt = new TfrmNltEdit;
    return *gNlt;
}

// Deleting through a null QPointer does nothing.
void DestroyNltDialog() { delete gNlt; }

TNonLinerTable* EditNltTable(TNonLinerTable* table) { return NltDialog().Execute(table); }

}  // namespace nd::alarms
