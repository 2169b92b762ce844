/*
 * Edits one recipe as a grid in a modal dialog. Row 0 holds the item names, and each later row is
 * a variable: its name and type sit in columns 0 and 1, with one value per item from column 2 on.
 * Execute loads the CSV or builds a blank table, runs the dialog, and reports whether the recipe
 * was kept; closeEvent decides between saving and discarding. Each structural edit first calls
 * Snapshot, which pushes a whole-table copy for undo. Bulk writes go through SetCell or Restore
 * with filling_ set, so CellChanged only checks what the user types. A timer refreshes the title
 * and status line twice a second.
 */
#include "RecpForms.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QSignalBlocker>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "nd/DictMgr.h"
#include "nd/dialogs/GridFile.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/shell/names.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/inpbox.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::alarms::forms {

namespace {
// Most snapshots kept for undo; Snapshot erases the oldest once this is passed, so the 101st push
// drops the first.
constexpr size_t kUndoDepth = 100;
}

// The same QAction objects sit in the menu, the toolbar and the grid's context menu, so each
// command has one handler however it is reached.
TfrmRecpEditor::TfrmRecpEditor(Picker pick, QWidget* parent) : QDialog(parent), pick_(std::move(pick)) {
    setObjectName("TfrmRecpEditor");
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(704, 427);
    setMinimumSize(500, 300);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar(this);
    auto* tools = new QToolBar(this);
    sg1 = new QTableWidget(this);
    StatusBar1 = new QLabel(this);
    l->setMenuBar(bar);
    l->addWidget(tools);
    l->addWidget(sg1);
    l->addWidget(StatusBar1);
    // Polls every 500 ms rather than reacting to each change; tmShowModifyTimer only touches the
    // title and label when their text differs.
    tmShowModify = new QTimer(this);
    tmShowModify->setInterval(500);
    connect(tmShowModify, &QTimer::timeout, this, [this] { tmShowModifyTimer(); });

    actImport = Act("actImport", u"导入Excel文件");
    actExport = Act("actExport", u"导出Excel文件");
    actSave = Act("actSave", u"保存");
    actQuit = Act("actQuit", u"退出");
    actCopy = Act("actCopy", u"复制", QKeySequence::Copy);
    actPaste = Act("actPaste", u"粘贴", QKeySequence::Paste);
    actClear = Act("actClear", u"清除选中单元", Qt::Key_Delete);
    actAutoSize = Act("actAutoSize", u"自适应大小", Qt::Key_F8);
    actAdjColWidth = Act("actAdjColWidth", u"手动调整列宽");
    actAdjColWidth->setCheckable(true);
    actAddVar = Act("actAddVar", u"添加变量", Qt::Key_F3);
    actDelVar = Act("actDelVar", u"删除变量", Qt::Key_F4);
    actAddItem = Act("actAddItem", u"添加配方项", Qt::Key_F5);
    actDelItem = Act("actDelItem", u"删除配方项", Qt::Key_F6);
    actRename = Act("actRename", u"配方改名");
    actUndo = Act("actUndo", u"撤销", QKeySequence::Undo);
    actRedo = Act("actRedo", u"重做", QKeySequence(Qt::CTRL | Qt::Key_Y));
    QMenu* file = bar->addMenu(QStringLiteral("文件"));
    file->addActions({actImport, actExport, actSave, actQuit});
    QMenu* edit = bar->addMenu(QStringLiteral("编辑"));
    edit->addActions({actCopy, actPaste, actClear, actAutoSize, actAdjColWidth});
    QMenu* recipe = bar->addMenu(QStringLiteral("配方"));
    recipe->addActions({actAddVar, actDelVar, actAddItem, actDelItem, actRename});
    tools->addActions({actCopy, actPaste, actClear});
    tools->addSeparator();
    tools->addActions({actAdjColWidth, actAutoSize});
    tools->addSeparator();
    tools->addActions({actAddVar, actDelVar, actAddItem, actDelItem, actRename});
    tools->addSeparator();
    tools->addActions({actSave, actQuit});
    // Undo and redo are added to the dialog itself, not to a menu, so their window-wide shortcuts
    // still fire.
    addActions({actUndo, actRedo});
    sg1->setContextMenuPolicy(Qt::ActionsContextMenu);
    sg1->addActions({actCopy, actPaste, actClear, actAddVar, actDelVar, actAddItem, actDelItem, actSave, actQuit});
    sg1->horizontalHeader()->hide();
    sg1->verticalHeader()->hide();
    sg1->setSelectionMode(QAbstractItemView::ContiguousSelection);

    connect(actSave, &QAction::triggered, this, [this] { Save(); });
    connect(actQuit, &QAction::triggered, this, [this] { close(); });
    connect(actCopy, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(CopyText()); });
    connect(actPaste, &QAction::triggered, this, [this] { PasteText(QApplication::clipboard()->text()); });
    connect(actClear, &QAction::triggered, this, [this] { Clear(); });
    connect(actAutoSize, &QAction::triggered, this, [this] { AutoSize(); });
    connect(actAdjColWidth, &QAction::triggered, this, [this](bool on) { AdjColWidth(on); });
    connect(actAddVar, &QAction::triggered, this, [this] { AddVar(); });
    connect(actDelVar, &QAction::triggered, this, [this] { DelVar(); });
    connect(actAddItem, &QAction::triggered, this, [this] { AddItem(); });
    connect(actDelItem, &QAction::triggered, this, [this] { DelItem(); });
    connect(actRename, &QAction::triggered, this, [this] { Rename(); });
    connect(actImport, &QAction::triggered, this, [this] { Import(); });
    connect(actExport, &QAction::triggered, this, [this] { Export(); });
    // The current table goes to redo before the older one is restored; Restore blocks signals, so
    // this does not re-enter CellChanged, and it marks the recipe modified.
    connect(actUndo, &QAction::triggered, this, [this] {
        if (undo_.empty()) return;
        redo_.push_back(Table());
        Restore(undo_.back());
        undo_.pop_back();
    });
    connect(actRedo, &QAction::triggered, this, [this] {
        if (redo_.empty()) return;
        undo_.push_back(Table());
        Restore(redo_.back());
        redo_.pop_back();
    });
    // This fires for programmatic writes too; CellChanged drops those by checking filling_.
    connect(sg1, &QTableWidget::cellChanged, this, [this](int r, int c) { CellChanged(r, c); });
}

// An empty key leaves the action without a shortcut; the window context keeps shortcuts to this
// dialog only.
QAction* TfrmRecpEditor::Act(const char* name, const char16_t* caption, QKeySequence key) {
    auto* a = new QAction(ui::ToQ(caption), this);
    a->setObjectName(name);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    return a;
}

// A cell with no item reads as an empty string, so a freshly grown row or column reads as blanks.
UString TfrmRecpEditor::Cell(int row, int col) const {
    const QTableWidgetItem* it = sg1->item(row, col);
    return it ? ui::FromQ(it->text()) : UString();
}

// Saves and restores filling_ rather than clearing it, so a call made inside a bulk fill such as
// AddItem leaves the outer flag set.
void TfrmRecpEditor::SetCell(int row, int col, const UString& text) {
    const bool was = filling_;
    filling_ = true;
    QTableWidgetItem* it = sg1->item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        sg1->setItem(row, col, it);
    }
    // Columns 0 and 1 (variable name and type) are kept read-only for the user.
    if (col < 2) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    it->setText(ui::ToQ(text));
    filling_ = was;
}

// The whole grid as text, used for undo snapshots, Save and Export.
TStrGrid TfrmRecpEditor::Table() const {
    TStrGrid g;
    g.SetSize(sg1->rowCount(), sg1->columnCount());
    for (int r = 0; r < sg1->rowCount(); ++r)
        for (int c = 0; c < sg1->columnCount(); ++c) g.Cell(r, c) = Cell(r, c);
    return g;
}

void TfrmRecpEditor::Restore(const TStrGrid& g) {
    // A table of a hundred thousand cells is filled without a repaint or signal per cell.
    const QSignalBlocker quiet(sg1);
    sg1->setUpdatesEnabled(false);
    filling_ = true;
    // Old items go first, then the size is set to the grid's, so no stale cell survives outside
    // it.
    sg1->clearContents();
    sg1->setRowCount(g.RowCount());
    sg1->setColumnCount(g.ColCount());
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColCount(); ++c) {
            auto* it = new QTableWidgetItem(ui::ToQ(g.Cell(r, c)));
            if (c < 2) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            sg1->setItem(r, c, it);
        }
    filling_ = false;
    sg1->setUpdatesEnabled(true);
    // Any restore counts as a change; Execute overwrites this right after its first load.
    modified_ = true;
}

// Snapshot before replacing, so an import can be undone.
void TfrmRecpEditor::SetTable(const TStrGrid& g) {
    Snapshot();
    Restore(g);
}

// A new edit ends any redo history, because redo states were taken from a line of edits now
// abandoned.
void TfrmRecpEditor::Snapshot() {
    undo_.push_back(Table());
    if (undo_.size() > kUndoDepth) undo_.erase(undo_.begin());
    redo_.clear();
}

// Row 0 is the item-name header and gets type 0; other rows parse the type text in column 1.
int TfrmRecpEditor::TypeOfRow(int row) const { return row < 1 ? 0 : ParseVarTypeName(Cell(row, 1)); }

// Without a recipe, a new one is appended under a unique name and given a header row with one
// item; with one, its CSV must read or nothing is shown and null is returned. After the modal run
// the grid is emptied and recipe_ cleared; on discard a newly appended recipe is handed back to
// mgr.Discard and null returned, otherwise the recipe is returned.
TRecpFile* TfrmRecpEditor::Execute(TRecpMgr& mgr, TRecpFile* recipe) {
    mgr_ = &mgr;
    new_ = !recipe;
    TStrGrid g;
    if (recipe) {
        if (!TRecpMgr::ReadCsv(mgr.CsvPath(recipe->Name), g)) {
            ui::ShowError(u"找不到配方文件:" + FromUtf8(mgr.CsvPath(recipe->Name)));
            return nullptr;
        }
    } else {
        recipe = mgr.Append(shell::MakeUniqueName(u"配方文件1"));
        g.SetSize(1, 3);
        g.Cell(0, 0) = kRecpVarHeader, g.Cell(0, 1) = kRecpTypeHeader, g.Cell(0, 2) = u"配方项1";
    }
    recipe_ = recipe;
    Restore(g);
    // Cleared after the load so the first undo cannot go back past the file's contents.
    undo_.clear(), redo_.clear();
    // Existing recipes get column 1 rebuilt from the dictionary instead of trusting the file's
    // type text.
    if (!new_) RefreshTypes();
    // A new recipe starts modified so that closing it asks whether to save.
    modified_ = new_;
    discard_ = false;
    // Leaves any column-width mode from an earlier session, which would otherwise block editing.
    actAdjColWidth->setChecked(false);
    AdjColWidth(false);
    tmShowModify->start();
    // Runs once now so the title is right before the first 500 ms tick.
    tmShowModifyTimer();
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect();
    // Centres on the primary screen's free area; with no screen the default position stays.
    if (screen.isValid()) move(screen.center() - rect().center());
    ui::ExecModal(*this);
    tmShowModify->stop();
    sg1->clear();
    TRecpFile* result = recipe_;
    recipe_ = nullptr;
    if (discard_) {
        if (new_) mgr.Discard(result);
        return nullptr;
    }
    return result;
}

// Variables not found, or a missing dictionary, leave the type cell empty.
void TfrmRecpEditor::RefreshTypes() {
    TDictMgr* d = mgr_ ? mgr_->Dictionary() : nullptr;
    for (int r = 1; r < sg1->rowCount(); ++r) {
        const DictVar* v = d ? d->FindItem(Cell(r, 0)) : nullptr;
        SetCell(r, 1, v ? GetVarTypeName(int(v->Type)) : UString());
    }
}

// Only discrete, integer and real rows are checked; others count as valid. An empty value becomes
// "0" even when write is false; a bad one is replaced by "0" only when write is set. Discrete
// accepts exactly "0" or "1".
bool TfrmRecpEditor::NormaliseCell(int col, int row, bool write) {
    const int t = TypeOfRow(row);
    if (t != int(VarKind::Disc) && t != int(VarKind::Int) && t != int(VarKind::Real)) return true;
    const UString v = Cell(row, col);
    if (v.empty()) {
        SetCell(row, col, u"0");
        return true;
    }
    const bool good = t == int(VarKind::Disc) ? (v == u"0" || v == u"1")
                      : t == int(VarKind::Int) ? TextToInt(v).has_value()
                                               : TextToFloat(v).has_value();
    if (!good && write) SetCell(row, col, u"0");
    return good;
}

// Code-driven writes are skipped through filling_. A discrete row maps anything but "0" to "1", so
// "5" or "" becomes "1"; integer and real rows turn unparsable text into "0". SetCell raises
// filling_, so these rewrites do not re-enter here.
void TfrmRecpEditor::CellChanged(int row, int col) {
    if (filling_) return;
    modified_ = true;
    // The check after an edit, by the row's type.
    const int t = TypeOfRow(row);
    const UString v = Cell(row, col);
    if (t == int(VarKind::Disc) && v != u"0") SetCell(row, col, u"1");
    else if (t == int(VarKind::Int) && !TextToInt(v)) SetCell(row, col, u"0");
    else if (t == int(VarKind::Real) && !TextToFloat(v)) SetCell(row, col, u"0");
}

// Checks run from the grid's layout, to each variable's existence, to each value, and the first
// failure shows an error, moves the cursor to the cell and stops. The file is written only after
// all pass, and modified_ clears only when the write succeeds.
bool TfrmRecpEditor::Save() {
    if (!mgr_ || !recipe_) return false;
    const TStrGrid g = Table();
    if (const UString p = TRecpMgr::CheckFormat(g); !p.empty()) {
        ui::ShowError(p);
        return false;
    }
    TDictMgr* d = mgr_->Dictionary();
    for (int r = 1; r < g.RowCount(); ++r) {
        const DictVar* v = d ? d->FindItem(g.Cell(r, 0)) : nullptr;
        if (!v) {
            ui::ShowError(u"找不到变量名:" + g.Cell(r, 0));
            sg1->setCurrentCell(r, 2);
            return false;
        }
        for (int c = 2; c < g.ColCount(); ++c) {
            // CheckValue gets a copy, so nothing it does to the text reaches the saved grid.
            UString copy = g.Cell(r, c);
            if (const UString p = TRecpMgr::CheckValue(copy, *v); !p.empty()) {
                ui::ShowError(p + u":" + g.Cell(r, 0));
                sg1->setCurrentCell(r, c);
                return false;
            }
        }
    }
    if (!TRecpMgr::WriteCsv(mgr_->CsvPath(recipe_->Name), g)) {
        ui::ShowError(u"无法写入文件:" + FromUtf8(mgr_->CsvPath(recipe_->Name)));
        return false;
    }
    modified_ = false;
    return true;
}

// Forces a write even when nothing was edited, so the table lands at the path built from the
// recipe's current name.
bool TfrmRecpEditor::SaveAsRenamed() {
    modified_ = true;
    return Save();
}

// Close, Quit and Escape (through reject) all end here. An unmodified table closes at once with
// discard_ still false. Yes saves, and a failed save ignores the close so editing continues; No
// marks the recipe discarded for Execute.
void TfrmRecpEditor::closeEvent(QCloseEvent* e) {
    // Column-width mode is left first so editing is restored before the dialog ends.
    if (actAdjColWidth->isChecked()) actAdjColWidth->setChecked(false), AdjColWidth(false);
    if (!modified_) return e->accept();
    if (ui::AskYesNo(u"是否需要保存")) {
        discard_ = false;
        if (!Save()) return e->ignore();
    } else {
        discard_ = true;
    }
    e->accept();
    done(discard_ ? QDialog::Rejected : QDialog::Accepted);
}

void TfrmRecpEditor::tmShowModifyTimer() {
    if (!recipe_) return;
    const QString caption = QStringLiteral("配方文件编辑器--") + ui::ToQ(recipe_->Name) + (modified_ ? " *" : "");
    if (windowTitle() != caption) setWindowTitle(caption);
    // With no current cell the position clamps to row 0, column 0.
    const int row = std::max(sg1->currentRow(), 0), col = std::max(sg1->currentColumn(), 0);
    const UString pos = row == 0 ? UString(u"配方项名称") : u"变量:" + Cell(row, 0);
    // Counts leave out the header row and the two name and type columns: 4 rows and 5 columns read
    // as 3 variables and 3 items.
    const QString status = QString::asprintf("共有%d个变量,%d个配方项,当前位置[%s],配方项[%s]", std::max(sg1->rowCount() - 1, 0),
                                             std::max(sg1->columnCount() - 2, 0), ToUtf8(pos).c_str(),
                                             ToUtf8(Cell(0, col)).c_str());
    if (StatusBar1->text() != status) StatusBar1->setText(status);
}

// An empty name from the picker means cancel; a duplicate warns and changes nothing. The new row
// gets its type from the dictionary, and its value cells stay empty.
void TfrmRecpEditor::AddVar() {
    const UString name = pick_ ? pick_(0, false) : UString();
    if (name.empty()) return;
    for (int r = 1; r < sg1->rowCount(); ++r)
        if (Cell(r, 0) == name) return ui::ShowWarning(u"[" + name + u"]变量已存在");
    Snapshot();
    const int r = sg1->rowCount();
    sg1->setRowCount(r + 1);
    TDictMgr* d = mgr_ ? mgr_->Dictionary() : nullptr;
    const DictVar* v = d ? d->FindItem(name) : nullptr;
    SetCell(r, 0, name);
    SetCell(r, 1, v ? GetVarTypeName(int(v->Type)) : UString());
    modified_ = true;
}

// Refused on the header row, when there are no variables, or when the first selected range spans
// more than one row.
void TfrmRecpEditor::DelVar() {
    const auto ranges = sg1->selectedRanges();
    const int r = sg1->currentRow();
    if (sg1->rowCount() < 2 || r < 1 || (!ranges.isEmpty() && ranges.front().rowCount() > 1)) return;
    Snapshot();
    sg1->removeRow(r);
    modified_ = true;
}

// The new column's name is advanced from the last header by shell::IncNameNumber and advanced
// again while it matches an existing item name (trimmed), trying at most cols-1 times. Its values
// are copied from the previous column.
void TfrmRecpEditor::AddItem() {
    const int cols = sg1->columnCount();
    auto taken = [&](const UString& n) {
        for (int c = 2; c < cols; ++c)
            if (Trim(Cell(0, c)) == Trim(n)) return true;
        return false;
    };
    UString name = shell::IncNameNumber(Cell(0, cols - 1));
    for (int i = 0; i < cols - 1 && taken(name); ++i) name = shell::IncNameNumber(name);
    Snapshot();
    // Keeps the cellChanged signals raised by growing the grid and filling it from being treated
    // as user edits.
    filling_ = true;
    sg1->setColumnCount(cols + 1);
    for (int r = 1; r < sg1->rowCount(); ++r) SetCell(r, cols, Cell(r, cols - 1));
    SetCell(0, cols, name);
    filling_ = false;
    modified_ = true;
}

// Needs at least four columns, so the last item column is never removed; it also refuses on the
// name or type columns and on a selection wider than one column.
void TfrmRecpEditor::DelItem() {
    const auto ranges = sg1->selectedRanges();
    const int c = sg1->currentColumn();
    if (sg1->columnCount() <= 3 || c < 2 || (!ranges.isEmpty() && ranges.front().columnCount() > 1)) return;
    Snapshot();
    sg1->removeColumn(c);
    modified_ = true;
}

// Only item columns are blanked, including the header row when it is selected; columns 0 and 1 are
// skipped.
void TfrmRecpEditor::Clear() {
    Snapshot();
    for (const auto& range : sg1->selectedRanges())
        for (int r = range.topRow(); r <= range.bottomRow(); ++r)
            for (int c = std::max(range.leftColumn(), 2); c <= range.rightColumn(); ++c) SetCell(r, c, {});
    modified_ = true;
}

// Each selected row becomes tab-separated cells ending in a newline; with the contiguous selection
// mode this is normally a single range.
QString TfrmRecpEditor::CopyText() const {
    QString out;
    for (const auto& range : sg1->selectedRanges())
        for (int r = range.topRow(); r <= range.bottomRow(); ++r) {
            for (int c = range.leftColumn(); c <= range.rightColumn(); ++c)
                out += (c > range.leftColumn() ? "\t" : "") + ui::ToQ(Cell(r, c));
            out += "\n";
        }
    return out;
}

// Anchors at the current cell but never left of column 2, so names and types cannot be
// overwritten. A trailing empty line from a final newline is dropped, a trailing CR is trimmed,
// and text beyond the grid is ignored rather than growing it. For example, "1\t2\n3\t4\n" at row
// 1, column 2 fills rows 1–2 and columns 2–3 and then normalises that rectangle.
void TfrmRecpEditor::PasteText(const QString& text) {
    const int top = std::max(sg1->currentRow(), 0), left = std::max(sg1->currentColumn(), 2);
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    Snapshot();
    int bottom = top, right = left;
    for (int i = 0; i < lines.size() && top + i < sg1->rowCount(); ++i) {
        const QStringList cells = lines[i].split('\t');
        for (int k = 0; k < cells.size() && left + k < sg1->columnCount(); ++k) {
            QString v = cells[k];
            if (v.endsWith('\r')) v.chop(1);
            SetCell(top + i, left + k, ui::FromQ(v));
            bottom = top + i, right = std::max(right, left + k);
        }
    }
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) NormaliseCell(c, r, true);
    modified_ = true;
}

// After fitting, each column gets 3 extra pixels and a floor of 120 for the name column or 60 for
// the others; content 40 wide becomes 60.
void TfrmRecpEditor::AutoSize() {
    sg1->resizeColumnsToContents();
    for (int c = 0; c < sg1->columnCount(); ++c)
        sg1->setColumnWidth(c, std::max(sg1->columnWidth(c) + 3, c == 0 ? 120 : 60));
}

// The mode shows the header for dragging column edges and turns off all editing; it needs at least
// one variable row. The timer is stopped so it does not overwrite the mode's title, and it
// restarts on leave only while a recipe is open.
void TfrmRecpEditor::AdjColWidth(bool on) {
    if (on && sg1->rowCount() < 2) {
        ui::ShowWarning(u"没有变量，不可调整列宽");
        actAdjColWidth->setChecked(false);
        on = false;
    }
    sg1->setEditTriggers(on ? QAbstractItemView::NoEditTriggers : QAbstractItemView::AllEditTriggers);
    sg1->horizontalHeader()->setVisible(on);
    if (on) {
        tmShowModify->stop();
        setWindowTitle(QStringLiteral("调整列宽状态(不可编辑表格内容)"));
    } else if (recipe_) {
        tmShowModify->start();
    }
}

// CSV goes through the recipe reader, any other extension through the generic grid reader; an
// unreadable file or a bad layout warns and keeps the current table.
void TfrmRecpEditor::Import() {
    const QString path = QFileDialog::getOpenFileName(this, {}, {}, QStringLiteral("Excel/CSV (*.xls *.csv)"));
    if (path.isEmpty()) return;
    TStrGrid g;
    const std::string p = path.toStdString();
    const bool read = dialogs::GridFileKindOf(p) == dialogs::GridFileKind::Csv ? TRecpMgr::ReadCsv(p, g)
                                                                               : dialogs::ReadGridFile(p, g);
    if (!read || !TRecpMgr::CheckFormat(g).empty()) {
        ui::ShowWarning(u"文件格式错:[" + FromUtf8(ExtractFileName(p)) + u"]");
        return;
    }
    SetTable(g);
    AutoSize();
}

// The chosen extension picks the writer; the current table is written whether or not it has been
// saved.
void TfrmRecpEditor::Export() {
    const QString path = QFileDialog::getSaveFileName(this, {}, QStringLiteral("配方导出文件"),
                                                      QStringLiteral("Excel (*.xls);;CSV (*.csv)"));
    if (path.isEmpty()) return;
    const std::string p = path.toStdString();
    const bool ok = dialogs::GridFileKindOf(p) == dialogs::GridFileKind::Csv ? TRecpMgr::WriteCsv(p, Table())
                                                                             : dialogs::WriteGridFile(p, Table());
    if (!ok) ui::ShowError(u"无法写入文件:" + FromUtf8(p));
}

// Only renames the recipe entry and refreshes the title; the file is not written here.
void TfrmRecpEditor::Rename() {
    if (!recipe_) return;
    UString name = recipe_->Name;
    if (!ui::InputText(u"请输入新的名称", name)) return;
    if (recipe_->Rename(name)) tmShowModifyTimer();
}

}  // namespace nd::alarms::forms
