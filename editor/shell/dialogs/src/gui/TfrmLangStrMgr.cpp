#include "TfrmLangStrMgr.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QUndoCommand>
#include <QVBoxLayout>

#include <algorithm>

#include "GridFileDlg.h"
#include "nd/dialogs/GridFile.h"
#include "nd/dialogs/LangImport.h"
#include "nd/shell/messages.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/msgtext.h"
#include "nd/ui/qtext.h"

namespace nd::dialogs {

using ui::FromQ;
using ui::ToQ;

namespace {

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

// The translation editor: several lines, Enter breaks the line.
class MultiLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* e = new QPlainTextEdit(parent);
        e->setMinimumSize(240, 120);
        return e;
    }
    void setEditorData(QWidget* e, const QModelIndex& i) const override {
        static_cast<QPlainTextEdit*>(e)->setPlainText(i.data().toString());
    }
    void setModelData(QWidget* e, QAbstractItemModel* m, const QModelIndex& i) const override {
        m->setData(i, static_cast<QPlainTextEdit*>(e)->toPlainText());
    }
    void updateEditorGeometry(QWidget* e, const QStyleOptionViewItem& o, const QModelIndex&) const override {
        e->setGeometry(QRect(o.rect.topLeft(), QSize(240, 120)));
    }
};

}  // namespace

// One or more cell changes of the model, undone together.
class CellEdit : public QUndoCommand {
public:
    struct Change {
        int modelRow, col;
        QString before, after;
    };
    CellEdit(TfrmLangStrMgr& f, std::vector<Change> c) : f_(f), changes_(std::move(c)) {}
    void redo() override {
        for (const Change& c : changes_) f_.WriteModel(c.modelRow, c.col, c.after);
    }
    void undo() override {
        for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) f_.WriteModel(it->modelRow, it->col, it->before);
    }

private:
    TfrmLangStrMgr& f_;
    std::vector<Change> changes_;
};

TfrmLangStrMgr::TfrmLangStrMgr(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmLangStrMgr"));
    setWindowTitle(Q(u"多语言字符串编辑器"));
    resize(800, 560);
    undo = new QUndoStack(this);
    sgdisp = new QTableWidget(this);
    sgdisp->setObjectName(QStringLiteral("sgdisp"));
    sgdisp->setItemDelegate(new MultiLineDelegate(sgdisp));
    sgdisp->verticalHeader()->hide();
    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    auto act = [this](const char* name, const char16_t* caption, const char* key, std::function<void()> f) {
        auto* a = new QAction(Q(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        if (*key) a->setShortcut(QKeySequence(QString::fromLatin1(key)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, std::move(f));
        addAction(a);
        return a;
    };
    // The table's own commands work only while it has the focus.
    auto tableOnly = [this](void (TfrmLangStrMgr::*m)()) {
        return [this, m] {
            if (sgdisp->hasFocus() || sgdisp->isAncestorOf(QApplication::focusWidget()) || !isVisible()) (this->*m)();
        };
    };
    actImport = act("actImport", u"导入Excel文件", "", [this] { Import(); });
    actExport = act("actExport", u"导出Excel文件", "", [this] { Export(); });
    actSave = act("actSave", u"保存", "", [this] { Save(); });
    actQuit = act("actQuit", u"退出", "", [this] { close(); });
    actCopy = act("actCopy", u"复制", "Ctrl+C", tableOnly(&TfrmLangStrMgr::CopySelection));
    actPaste = act("actPaste", u"粘贴", "Ctrl+V", tableOnly(&TfrmLangStrMgr::PasteSelection));
    actClear = act("actClear", u"清除选中单元", "Del", [this] { ClearSelection(); });
    actAutoSize = act("actAutoSize", u"自适应大小", "F8", [this] { AutoSize(); });
    actUndo = act("actUndo", u"撤销", "Ctrl+Z", [this] { undo->undo(); });
    actRedo = act("actRedo", u"重做", "Ctrl+Y", [this] { undo->redo(); });
    actLangSetting = act("actLangSetting", u"多语言设置", "", [this] {
        if (!mgr_ || !EditLangSettings) return;
        mgr_->ApplyDisplayGrid();
        EditLangSettings();
        Load(*mgr_);
    });
    actCopySource = act("actCopySource", u"从原始字符串复制", "", [this] { CopyFromSource(); });
    auto* bar = new QMenuBar(this);
    bar->addMenu(Q(u"文件"))->addActions({actImport, actExport, actSave, actQuit});
    bar->addMenu(Q(u"编辑"))->addActions({actCopy, actPaste, actClear, actCopySource, actUndo, actRedo, actAutoSize});
    bar->addMenu(Q(u"语言"))->addAction(actLangSetting);
    auto* tools = new QToolBar(Q(u"多语言编辑工具栏"), this);
    tools->addActions({actSave, actImport, actExport, actUndo, actRedo, actAutoSize});
    auto* lay = new QVBoxLayout(this);
    lay->setMenuBar(bar);
    lay->addWidget(tools);
    lay->addWidget(sgdisp, 1);
    lay->addWidget(lbStatus);
    connect(sgdisp->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { SortByColumn(c); });
    connect(sgdisp, &QTableWidget::currentCellChanged, this, [this](int r, int c, int, int) {
        lbStatus->setText(Q(u"选中单元格:") + (r >= 0 && c >= 0 ? CellText(r, c) : QString()));
    });
    connect(sgdisp, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (filling_) return;
        const int col = it->column();
        const QString text = col == 2 ? (it->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"))
                                      : it->text();
        const QString before = ToQ(mgr_->Display().Cell(ModelRow(it->row()), col));
        if (text == before) return;
        undo->push(new CellEdit(*this, {{ModelRow(it->row()), col, before, text}}));
    });
}

bool TfrmLangStrMgr::Editable(int col) const {
    const int cols = sgdisp->columnCount();
    return col == 2 || (col >= 4 && col < cols - 1);
}

void TfrmLangStrMgr::Load(shell::TLanguageMgr& mgr) {
    mgr_ = &mgr;
    mgr.FillDisplayGrid();
    const int rows = mgr.Display().RowCount() - 1;
    order_.resize(size_t(std::max(rows, 0)));
    for (int i = 0; i < rows; ++i) order_[size_t(i)] = i + 1;
    prevOrder_.clear();
    sortCol_ = -1;
    undo->clear();
    modified_ = false;
    Fill();
    AutoSize();
}

void TfrmLangStrMgr::Fill() {
    filling_ = true;
    const shell::TStrGrid& d = mgr_->Display();
    const int cols = d.ColCount();
    sgdisp->clear();
    sgdisp->setColumnCount(cols);
    sgdisp->setRowCount(int(order_.size()));
    for (int c = 0; c < cols; ++c) sgdisp->setHorizontalHeaderItem(c, new QTableWidgetItem(ToQ(d.Cell(0, c))));
    for (int r = 0; r < int(order_.size()); ++r)
        for (int c = 0; c < cols; ++c) {
            auto* it = new QTableWidgetItem(c == 2 ? QString() : ToQ(d.Cell(ModelRow(r), c)));
            if (c == 2) {
                it->setFlags((it->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
                it->setCheckState(d.Cell(ModelRow(r), c) == u"1" ? Qt::Checked : Qt::Unchecked);
            } else if (!Editable(c)) {
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            }
            sgdisp->setItem(r, c, it);
        }
    filling_ = false;
}

QString TfrmLangStrMgr::CellText(int row, int col) const { return ToQ(mgr_->Display().Cell(ModelRow(row), col)); }

void TfrmLangStrMgr::WriteModel(int modelRow, int col, const QString& text) {
    mgr_->Display().Cell(modelRow, col) = FromQ(text);
    modified_ = true;
    const auto at = std::find(order_.begin(), order_.end(), modelRow);
    if (at == order_.end()) return;
    filling_ = true;
    QTableWidgetItem* it = sgdisp->item(int(at - order_.begin()), col);
    if (col == 2) it->setCheckState(text == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
    else it->setText(text);
    filling_ = false;
}

void TfrmLangStrMgr::SetCell(int row, int col, const QString& text) {
    if (!Editable(col)) return;
    const QString before = CellText(row, col);
    if (before != text) undo->push(new CellEdit(*this, {{ModelRow(row), col, before, text}}));
}

void TfrmLangStrMgr::SortByColumn(int col) {
    if (col == sortCol_) {
        order_ = prevOrder_;
        sortCol_ = -1;
    } else {
        prevOrder_ = order_;
        const shell::TStrGrid& d = mgr_->Display();
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            return ToQ(d.Cell(a, col)).compare(ToQ(d.Cell(b, col)), Qt::CaseInsensitive) < 0;
        });
        sortCol_ = col;
    }
    Fill();
}

namespace {
// The selection's bounding rectangle; none when nothing is selected.
bool SelectionRect(QTableWidget* t, int& top, int& left, int& bottom, int& right) {
    const auto ranges = t->selectedRanges();
    if (ranges.isEmpty()) return false;
    top = left = INT_MAX;
    bottom = right = -1;
    for (const auto& r : ranges) {
        top = std::min(top, r.topRow()), left = std::min(left, r.leftColumn());
        bottom = std::max(bottom, r.bottomRow()), right = std::max(right, r.rightColumn());
    }
    return true;
}
}  // namespace

void TfrmLangStrMgr::CopySelection() {
    int t, l, b, r;
    if (!SelectionRect(sgdisp, t, l, b, r)) return;
    QStringList lines;
    for (int row = t; row <= b; ++row) {
        QStringList cells;
        for (int c = l; c <= r; ++c) cells << CellText(row, c);
        lines << cells.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void TfrmLangStrMgr::PasteSelection() {
    int t, l, b, r;
    if (!SelectionRect(sgdisp, t, l, b, r)) return;
    QString text = QApplication::clipboard()->text();
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    std::vector<CellEdit::Change> changes;
    for (int i = 0; i < lines.size() && t + i < sgdisp->rowCount(); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        for (int k = 0; k < cells.size() && l + k < sgdisp->columnCount(); ++k) {
            const int row = t + i, col = l + k;
            // Only translations take pasted text; the no-merge box is a check mark.
            if (col < 4 || col >= sgdisp->columnCount() - 1 || CellText(row, col) == cells[k]) continue;
            changes.push_back({ModelRow(row), col, CellText(row, col), cells[k]});
        }
    }
    if (!changes.empty()) undo->push(new CellEdit(*this, std::move(changes)));
}

void TfrmLangStrMgr::ClearSelection() {
    std::vector<CellEdit::Change> changes;
    for (QTableWidgetItem* it : sgdisp->selectedItems())
        if (it->column() >= 4 && it->column() < sgdisp->columnCount() - 1 && !CellText(it->row(), it->column()).isEmpty())
            changes.push_back({ModelRow(it->row()), it->column(), CellText(it->row(), it->column()), QString()});
    if (!changes.empty()) undo->push(new CellEdit(*this, std::move(changes)));
}

void TfrmLangStrMgr::CopyFromSource() {
    std::vector<CellEdit::Change> changes;
    for (QTableWidgetItem* it : sgdisp->selectedItems()) {
        const int row = it->row(), col = it->column();
        if (col < 4 || col >= sgdisp->columnCount() - 1 || !CellText(row, col).trimmed().isEmpty()) continue;
        changes.push_back({ModelRow(row), col, CellText(row, col), CellText(row, 1)});
    }
    if (!changes.empty()) undo->push(new CellEdit(*this, std::move(changes)));
}

void TfrmLangStrMgr::AutoSize() {
    sgdisp->resizeColumnsToContents();
    sgdisp->resizeRowsToContents();
    const int cols = sgdisp->columnCount();
    for (int c = 1; c < cols; ++c) {
        if (c == 2 || c == 3) continue;
        const int hi = c == cols - 1 ? 300 : 400;
        sgdisp->setColumnWidth(c, std::clamp(sgdisp->columnWidth(c), 100, hi));
    }
}

void TfrmLangStrMgr::Export() {
    if (!mgr_) return;
    if (!ChooseExportFile) {
        ExportGridFile(this, mgr_->Display(), Q(u"多语言导出文件"));
        return;
    }
    const QString file = ChooseExportFile(Q(u"多语言导出文件"));
    if (file.isEmpty()) return;
    if (!WriteGridFile(file.toStdString(), mgr_->Display())) ui::ShowError(u"操作失败: " + FromQ(file));
}

void TfrmLangStrMgr::Import() {
    if (!mgr_) return;
    shell::TStrGrid work;
    QString file;
    if (!ChooseImportFile) {
        if (!ImportGridFile(this, work, file)) return;
    } else {
        file = ChooseImportFile();
        if (file.isEmpty() || !ReadGridFile(file.toStdString(), work)) return;
    }
    std::vector<UString> stale;
    switch (CheckLangImport(mgr_->Display(), work, stale)) {
        case LangImportCheck::BadFormat:
            shell::ShowWarningFmt(ui::Sc(ui::ScId::Str_FileFmtError), FromQ(file));
            return;
        case LangImportCheck::Stale: {
            UString ids;
            for (size_t i = 0; i < stale.size() && i < 20; ++i) ids += (i ? u", " : u" ") + stale[i];
            if (stale.size() > 20) ids += u" ...";
            ui::ShowWarning(UString(kStaleRowsText) + ids);
            return;
        }
        case LangImportCheck::Accepted: break;
    }
    CopyGridCells(work, mgr_->Display());
    mgr_->ApplyDisplayGrid();
    Load(*mgr_);
}

void TfrmLangStrMgr::Save() {
    if (!mgr_) return;
    modified_ = false;
    mgr_->ApplyDisplayGrid();
}

int TfrmLangStrMgr::ShowEditor(shell::TLanguageMgr& mgr) {
    Load(mgr);
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    return ui::ExecModal(*this);
}

void TfrmLangStrMgr::done(int r) {
    if (closing_) return QDialog::done(r);
    // An open cell editor gives its text to the table first.
    if (QWidget* ed = QApplication::focusWidget(); ed && sgdisp->isAncestorOf(ed) && ed != sgdisp->viewport())
        Q_EMIT sgdisp->itemDelegate()->commitData(ed);
    int result = QDialog::Rejected;
    if (modified_ && ui::AskYesNo(ui::Sc(ui::ScId::ts_203))) {
        mgr_->ApplyDisplayGrid();
        result = QDialog::Accepted;
    }
    (void)r;
    closing_ = true;
    QDialog::done(result);
    closing_ = false;
}

}  // namespace nd::dialogs
