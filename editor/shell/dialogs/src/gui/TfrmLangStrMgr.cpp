/*
 * Implements the language string editor over the manager's display table, whose row 0 holds the
 * headers and whose later rows hold the texts. LangTableModel reads cells through order_, which
 * maps each shown row to a display-table row; shownAt_ is its inverse and is rebuilt by Fill after
 * every load or sort. Every edit (typing, check boxes, paste, clear, copy from source) becomes a
 * CellEdit on the undo stack, and pushing it runs redo, which writes through WriteModel. Save,
 * import, language settings and an accepted close write the table back with ApplyDisplayGrid, and
 * Load refills it from the manager, resetting order, sort, undo history and the modified flag.
 */
#include "TfrmLangStrMgr.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QUndoCommand>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <unordered_map>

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
    // The editor has a fixed 240 by 120 size anchored at the cell's top left, so it can extend
    // over neighbouring cells.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* e = new QPlainTextEdit(parent);
        e->setMinimumSize(240, 120);
        return e;
    }
    void setEditorData(QWidget* e, const QModelIndex& i) const override {
        // Moving the text as plain text keeps line breaks in translations.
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
    // Rows are display-table rows, not shown rows, so undoing after a sort still reaches the same
    // text.
    struct Change {
        int modelRow, col;
        QString before, after;
    };
    CellEdit(TfrmLangStrMgr& f, std::vector<Change> c) : f_(f), changes_(std::move(c)) {}
    void redo() override {
        // QUndoStack::push calls redo, which is how every edit is first applied.
        for (const Change& c : changes_) f_.WriteModel(c.modelRow, c.col, c.after);
    }
    void undo() override {
        // Reverse order restores the earliest before value if one cell appears in several changes.
        for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) f_.WriteModel(it->modelRow, it->col, it->before);
    }

private:
    TfrmLangStrMgr& f_;
    std::vector<Change> changes_;
};

// The shown rows over the manager's display table in the form's order; edits go through
// the form's undo stack.
class LangTableModel final : public QAbstractTableModel {
public:
    explicit LangTableModel(TfrmLangStrMgr& f) : QAbstractTableModel(&f), f_(f) {}
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    void CellChanged(int row, int col) { Q_EMIT dataChanged(index(row, col), index(row, col)); }
    // Without a manager the table is empty; otherwise there is one shown row per entry of order_,
    // which leaves out the header row.
    int rowCount(const QModelIndex& p) const override { return p.isValid() || !f_.mgr_ ? 0 : int(f_.order_.size()); }
    int columnCount(const QModelIndex& p) const override {
        return p.isValid() || !f_.mgr_ ? 0 : f_.mgr_->Display().ColCount();
    }
    QVariant data(const QModelIndex& i, int role) const override {
        if (!i.isValid() || !f_.mgr_) return {};
        const UString& cell = f_.mgr_->Display().Cell(f_.ModelRow(i.row()), i.column());
        // Column 2 carries only a check state, checked when the stored text is "1", and shows no
        // text.
        if (i.column() == 2) {
            if (role == Qt::CheckStateRole) return cell == u"1" ? Qt::Checked : Qt::Unchecked;
            return {};
        }
        if (role == Qt::DisplayRole || role == Qt::EditRole) return ToQ(cell);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override {
        Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (i.column() == 2) fl |= Qt::ItemIsUserCheckable;
        else if (f_.Editable(i.column())) fl |= Qt::ItemIsEditable;
        return fl;
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override {
        if (!i.isValid() || !f_.mgr_ || !f_.Editable(i.column())) return false;
        QString text;
        if (i.column() == 2 && role == Qt::CheckStateRole)
            text = v.toInt() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
        else if (i.column() != 2 && role == Qt::EditRole)
            text = v.toString();
        else
            return false;
        // Goes through SetCell, so the change is undoable; true is returned even when the text is
        // unchanged and nothing is pushed.
        f_.SetCell(i.row(), i.column(), text);
        return true;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole || !f_.mgr_ || section >= f_.mgr_->Display().ColCount())
            return {};
        // Header captions come from row 0 of the display table.
        return ToQ(f_.mgr_->Display().Cell(0, section));
    }

private:
    TfrmLangStrMgr& f_;
};

TfrmLangStrMgr::TfrmLangStrMgr(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmLangStrMgr"));
    setWindowTitle(Q(u"多语言字符串编辑器"));
    resize(800, 560);
    undo = new QUndoStack(this);
    sgdisp = new QTableView(this);
    sgdisp->setObjectName(QStringLiteral("sgdisp"));
    model_ = new LangTableModel(*this);
    sgdisp->setModel(model_);
    sgdisp->setItemDelegate(new MultiLineDelegate(sgdisp));
    sgdisp->verticalHeader()->hide();
    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    auto act = [this](const char* name, const char16_t* caption, const char* key, std::function<void()> f) {
        auto* a = new QAction(Q(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        // An empty key string means the action gets no shortcut.
        if (*key) a->setShortcut(QKeySequence(QString::fromLatin1(key)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, std::move(f));
        // WidgetWithChildrenShortcut together with addAction lets the shortcuts fire while the
        // focus is anywhere inside the dialog.
        addAction(a);
        return a;
    };
    // The table's own commands work only while it has the focus.
    auto tableOnly = [this](void (TfrmLangStrMgr::*m)()) {
        return [this, m] {
            // Also runs when the dialog is hidden, so copy and paste can be triggered without
            // showing the window.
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
        // Pending edits are committed and written to the manager first, since Load afterwards
        // refills the table from the manager and clears the undo history.
        CommitOpenEditor();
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
    connect(sgdisp->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& at, const QModelIndex&) {
                // The status line repeats the full text of the current cell.
                lbStatus->setText(Q(u"选中单元格:") + (at.isValid() ? CellText(at.row(), at.column()) : QString()));
            });
}

bool TfrmLangStrMgr::Editable(int col) const {
    const int cols = model_->columnCount({});
    // Editable columns are the check column 2 and the translations from 4 up to the one before the
    // last; with 7 columns that is 2, 4 and 5.
    return col == 2 || (col >= 4 && col < cols - 1);
}

void TfrmLangStrMgr::Load(shell::TLanguageMgr& mgr) {
    mgr_ = &mgr;
    mgr.FillDisplayGrid();
    // Row 0 holds the headers, so 4 display rows give order_ {1, 2, 3}; an empty table gives no
    // rows.
    const int rows = mgr.Display().RowCount() - 1;
    order_.resize(size_t(std::max(rows, 0)));
    for (int i = 0; i < rows; ++i) order_[size_t(i)] = i + 1;
    prevOrder_.clear();
    shownAt_.clear();
    sortCol_ = -1;
    undo->clear();
    modified_ = false;
    Fill();
    AutoSize();
}

void TfrmLangStrMgr::Fill() {
    // Sized over the whole display table, so the header row keeps -1.
    shownAt_.assign(size_t(mgr_->Display().RowCount()), -1);
    for (size_t r = 0; r < order_.size(); ++r) shownAt_[size_t(order_[r])] = int(r);
    model_->Reset();
}

QString TfrmLangStrMgr::CellText(int row, int col) const { return ToQ(mgr_->Display().Cell(ModelRow(row), col)); }

void TfrmLangStrMgr::WriteModel(int modelRow, int col, const QString& text) {
    mgr_->Display().Cell(modelRow, col) = FromQ(text);
    // Set on every write, undo included, so undoing back to the loaded text still counts as a
    // change.
    modified_ = true;
    // Only rows currently shown are refreshed in the view.
    if (size_t(modelRow) < shownAt_.size() && shownAt_[size_t(modelRow)] >= 0)
        model_->CellChanged(shownAt_[size_t(modelRow)], col);
}

void TfrmLangStrMgr::SetCell(int row, int col, const QString& text) {
    if (!Editable(col)) return;
    const QString before = CellText(row, col);
    // Identical text pushes nothing, so no empty undo step appears.
    if (before != text) undo->push(new CellEdit(*this, {{ModelRow(row), col, before, text}}));
}

void TfrmLangStrMgr::SortByColumn(int col) {
    // Clicking the sorted column again restores the order from before that sort, and only one
    // level is kept: sorting by 4, then by 5, then clicking 5 returns to the order sorted by 4.
    if (col == sortCol_) {
        order_ = prevOrder_;
        sortCol_ = -1;
    } else {
        prevOrder_ = order_;
        // Folded once per row: comparing folded texts is the case-insensitive order.
        const shell::TStrGrid& d = mgr_->Display();
        std::vector<QString> keys(size_t(d.RowCount()));
        for (int r : order_) keys[size_t(r)] = ToQ(d.Cell(r, col)).toCaseFolded();
        // keys is indexed by display-table row, and the stable sort keeps rows with equal keys in
        // their previous order.
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
        sortCol_ = col;
    }
    Fill();
}

namespace {
// The selection's bounding rectangle; none when nothing is selected.
bool SelectionRect(QTableView* t, int& top, int& left, int& bottom, int& right) {
    // Several disjoint ranges give one rectangle spanning all of them, so copy and paste also
    // cover unselected cells inside it.
    const QItemSelection ranges = t->selectionModel()->selection();
    if (ranges.isEmpty()) return false;
    top = left = INT_MAX;
    bottom = right = -1;
    for (const QItemSelectionRange& r : ranges) {
        top = std::min(top, r.top()), left = std::min(left, r.left());
        bottom = std::max(bottom, r.bottom()), right = std::max(right, r.right());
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
    // Cells are separated by tabs and rows by line breaks.
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void TfrmLangStrMgr::PasteSelection() {
    int t, l, b, r;
    if (!SelectionRect(sgdisp, t, l, b, r)) return;
    QString text = QApplication::clipboard()->text();
    // A single trailing line break is dropped, so a copied block does not paste an extra empty
    // row.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    std::vector<CellEdit::Change> changes;
    // The paste is anchored at the selection's top-left cell, whatever the selection size, and is
    // clipped at the table's last row and column; a 2 by 3 block at row 5, column 4 writes rows 5
    // and 6, columns 4 to 6.
    for (int i = 0; i < lines.size() && t + i < model_->rowCount({}); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        for (int k = 0; k < cells.size() && l + k < model_->columnCount({}); ++k) {
            const int row = t + i, col = l + k;
            // Only translations take pasted text; the no-merge box is a check mark.
            if (col < 4 || col >= model_->columnCount({}) - 1 || CellText(row, col) == cells[k]) continue;
            changes.push_back({ModelRow(row), col, CellText(row, col), cells[k]});
        }
    }
    // All pasted cells form one undo step.
    if (!changes.empty()) undo->push(new CellEdit(*this, std::move(changes)));
}

void TfrmLangStrMgr::ClearSelection() {
    std::vector<CellEdit::Change> changes;
    const int cols = model_->columnCount({});
    // Only non-empty translation cells are cleared, as one undo step.
    for (const QModelIndex& it : sgdisp->selectionModel()->selectedIndexes())
        if (it.column() >= 4 && it.column() < cols - 1 && !CellText(it.row(), it.column()).isEmpty())
            changes.push_back({ModelRow(it.row()), it.column(), CellText(it.row(), it.column()), QString()});
    if (!changes.empty()) undo->push(new CellEdit(*this, std::move(changes)));
}

void TfrmLangStrMgr::CopyFromSource() {
    std::vector<CellEdit::Change> changes;
    const int cols = model_->columnCount({});
    for (const QModelIndex& it : sgdisp->selectionModel()->selectedIndexes()) {
        const int row = it.row(), col = it.column();
        // Only translation cells that are blank or whitespace are filled, each with column 1 of
        // its row.
        if (col < 4 || col >= cols - 1 || !CellText(row, col).trimmed().isEmpty()) continue;
        changes.push_back({ModelRow(row), col, CellText(row, col), CellText(row, 1)});
    }
    if (!changes.empty()) undo->push(new CellEdit(*this, std::move(changes)));
}

void TfrmLangStrMgr::AutoSize() {
    const int cols = model_->columnCount({}), rows = model_->rowCount({});
    if (cols == 0) return;
    const shell::TStrGrid& d = mgr_->Display();
    // Measuring every cell through the delegate costs seconds at project size. Character
    // advances summed per line find each column's widest few cells and each row's line
    // count; only those cells are measured exactly.
    const QFontMetrics fm(sgdisp->font());
    // Caches the pixel advance of each 16-bit character, measured once per call; -1 marks one not
    // yet measured.
    std::vector<int> advance(0x10000, -1);
    // Returns the line count and sets widest to the estimated width of the longest line.
    auto lineWidths = [&](const UString& t, int& widest) {
        int lines = 1, w = 0;
        widest = 0;
        for (char16_t ch : t) {
            if (ch == u'\n') {
                ++lines, w = 0;
                continue;
            }
            int& a = advance[ch];
            if (a < 0) a = fm.horizontalAdvance(QChar(ch));
            widest = std::max(widest, w += a);
        }
        return lines;
    };
    constexpr size_t kMeasured = 8;
    std::vector<int> lines(size_t(rows), 1);
    const int grid = sgdisp->showGrid() ? 1 : 0;
    for (int c = 0; c < cols; ++c) {
        std::vector<std::pair<int, int>> widest;  // (estimate, row), widest first
        for (int r = 0; r < rows; ++r) {
            int w = 0;
            lines[size_t(r)] = std::max(lines[size_t(r)], lineWidths(d.Cell(ModelRow(r), c), w));
            // widest keeps the kMeasured largest estimates in descending order; once it is full, a
            // cell no wider than the smallest kept one is skipped, and upper_bound puts equal
            // widths after existing ones so earlier rows win ties.
            if (widest.size() == kMeasured && w <= widest.back().first) continue;
            if (widest.size() == kMeasured) widest.pop_back();
            widest.insert(std::upper_bound(widest.begin(), widest.end(), std::pair{w, r},
                                           [](const auto& a, const auto& b) { return a.first > b.first; }),
                          {w, r});
        }
        // Starts from the header's width and takes the delegate's exact width of each candidate,
        // plus one pixel when grid lines are drawn.
        int width = sgdisp->horizontalHeader()->sectionSizeHint(c);
        for (const auto& [w, r] : widest) width = std::max(width, sgdisp->sizeHintForIndex(model_->index(r, c)).width() + grid);
        sgdisp->setColumnWidth(c, width);
    }
    QHeaderView* v = sgdisp->verticalHeader();
    auto rowHeight = [&](int r) {
        int h = 0;
        for (int c = 0; c < cols; ++c) h = std::max(h, sgdisp->sizeHintForIndex(model_->index(r, c)).height() + grid);
        // A row is as tall as its tallest cell, and never lower than the header's minimum section
        // size.
        return std::max(h, v->minimumSectionSize());
    };
    const auto oneLine = std::find(lines.begin(), lines.end(), 1);
    // All single-line rows share the default height measured on the first of them; only multi-line
    // rows are sized one by one.
    if (oneLine != lines.end()) v->setDefaultSectionSize(rowHeight(int(oneLine - lines.begin())));
    for (int r = 0; r < rows; ++r)
        if (lines[size_t(r)] > 1) v->resizeSection(r, rowHeight(r));
    for (int c = 1; c < cols; ++c) {
        if (c == 2 || c == 3) continue;
        // Columns 1 and 4 onward are clamped to 100 to 400 pixels and the last one to 100 to 300;
        // columns 0, 2 and 3 keep their measured width.
        const int hi = c == cols - 1 ? 300 : 400;
        sgdisp->setColumnWidth(c, std::clamp(sgdisp->columnWidth(c), 100, hi));
    }
}

void TfrmLangStrMgr::Export() {
    if (!mgr_) return;
    // Without a chooser the export runs through ExportGridFile's own dialog; with one the file is
    // written directly and a failure shows an error.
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
    // A bad format or stale rows warn and copy nothing into the table.
    switch (CheckLangImport(mgr_->Display(), work, stale)) {
        case LangImportCheck::BadFormat:
            shell::ShowWarningFmt(ui::Sc(ui::ScId::Str_FileFmtError), FromQ(file));
            return;
        case LangImportCheck::Stale: {
            UString ids;
            // At most 20 ids are listed, for example " a, b, c", followed by " ..." when there are
            // more.
            for (size_t i = 0; i < stale.size() && i < 20; ++i) ids += (i ? u", " : u" ") + stale[i];
            if (stale.size() > 20) ids += u" ...";
            ui::ShowWarning(UString(kStaleRowsText) + ids);
            return;
        }
        case LangImportCheck::Accepted: break;
    }
    // An accepted file is copied into the display table, written to the manager and reloaded,
    // which also clears the undo history.
    CopyGridCells(work, mgr_->Display());
    mgr_->ApplyDisplayGrid();
    Load(*mgr_);
}

// An open cell editor gives its text to the table, wherever the focus is: closing from
// the menu or the title bar leaves it open but unfocused.
void TfrmLangStrMgr::CommitOpenEditor() {
    // The delegate's editors are direct children of the viewport; emitting commitData and
    // closeEditor makes the view send the text through setData, and so through the undo stack.
    for (QPlainTextEdit* ed : sgdisp->viewport()->findChildren<QPlainTextEdit*>(Qt::FindDirectChildrenOnly)) {
        if (!ed->isVisible()) continue;
        Q_EMIT sgdisp->itemDelegate()->commitData(ed);
        Q_EMIT sgdisp->itemDelegate()->closeEditor(ed);
    }
}

void TfrmLangStrMgr::Save() {
    if (!mgr_) return;
    CommitOpenEditor();
    // The undo history is kept after saving.
    modified_ = false;
    mgr_->ApplyDisplayGrid();
}

int TfrmLangStrMgr::ShowEditor(shell::TLanguageMgr& mgr) {
    Load(mgr);
    // Centred over the parent window.
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    return ui::ExecModal(*this);
}

void TfrmLangStrMgr::done(int r) {
    // A call that arrives while the outer call is inside QDialog::done passes straight through, so
    // the question is asked only once.
    if (closing_) return QDialog::done(r);
    CommitOpenEditor();
    // The result ignores r: Accepted only when there were changes and the user chose to apply
    // them, otherwise Rejected with the manager left unchanged.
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
