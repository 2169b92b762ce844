/*
 * Two dictionary views share one model and one fill path: the full page, which edits cells in
 * place and in batches, and a compact read-only picker with a group filter. Each frame holds rows_
 * as DictVarInfo pointers into the attached TDictMgr and implements IDictRowSource. Through it,
 * DictGridModel reads the rows and DictGridDelegate builds editors, and edits come back through
 * StoreEdit and StoreCheck into SetDictCellText or the rename hooks. Fills run through FillThrough
 * inside a model reset, while sorting reorders rows_ in place and then signals a layout change.
 * The page restores its column layout from the editor ini on construction and writes it back on
 * destruction.
 */
#include "nd/grids/TfraDictTable.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "nd/grids/GridLayout.h"
#include "nd/shell/EditorIni.h"
#include "nd/shell/names.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::grids {

namespace {

constexpr const char16_t* kInternalError = u"数据词典内部错误";
constexpr const char16_t* kAskDelete = u"删除后不可撤销，请确认是否删除!";
constexpr const char16_t* kAskBatch = u"是否要对所有选中项做批量编辑?";
constexpr const char16_t* kAskGoOn = u"批量编辑出现错误，是否继续?";
constexpr const char16_t* kNoGroup = u"(无)";
constexpr const char16_t* kLayoutSection = u"DictGrid";
constexpr const char16_t* kLayoutKey = u"Width";

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

// The kind's shape before the type text: a circle, a square, a triangle or a diamond.
QIcon KindIcon(VarKind k) {
    static QIcon icons[5];
    const int i = int(k);
    if (i < 1 || i > 4) return {};
    if (icons[i].isNull()) {
        QPixmap pm(12, 12);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::darkGray));
        p.setBrush(QApplication::palette().color(QPalette::Button));
        switch (k) {
        case VarKind::Disc: p.drawEllipse(1, 1, 10, 10); break;
        case VarKind::Int: p.drawRect(1, 1, 10, 10); break;
        case VarKind::Real: p.drawPolygon(QPolygon({QPoint(6, 1), QPoint(11, 11), QPoint(1, 11)})); break;
        default: p.drawPolygon(QPolygon({QPoint(6, 0), QPoint(11, 6), QPoint(6, 11), QPoint(1, 6)})); break;
        }
        icons[i] = QIcon(pm);
    }
    return icons[i];
}

QLineEdit* TextEditor(QWidget* parent, int maxLen, const char* pattern = nullptr) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(maxLen);
    // The validator belongs to the editor. Partial texts such as "-" or "." pass it, and parsing
    // the stored text then decides.
    if (pattern) e->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(pattern)), e));
    return e;
}

constexpr const char* kIntPattern = "-?[0-9]*";
constexpr const char* kUIntPattern = "[0-9]*";
constexpr const char* kRealPattern = "[-+]?[0-9]*\\.?[0-9]*([eE][-+]?[0-9]*)?";

}  // namespace

// ---- model ----

DictGridModel::DictGridModel(IDictRowSource& src, int columns, QObject* parent)
    : QAbstractTableModel(parent), src_(src), cols_(columns) {}

int DictGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // An empty grid keeps one empty row.
    return std::max<int>(1, int(src_.Rows().size()));
}

int DictGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

// The extra empty row of an empty grid has no DictVarInfo, so data, flags and setData treat it as
// blank and read-only.
const DictVarInfo* DictGridModel::RowAt(int row) const {
    const auto& rows = src_.Rows();
    return row >= 0 && size_t(row) < rows.size() ? &rows[size_t(row)] : nullptr;
}

QVariant DictGridModel::data(const QModelIndex& index, int role) const {
    const DictVarInfo* r = RowAt(index.row());
    if (!r || !src_.Dict()) return {};
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The check column shows only its check box, never text.
        if (col == dcCheck) return {};
        return ui::ToQ(DictCellText(*src_.Dict(), *r, col));
    case Qt::DecorationRole:
        return col == dcKind ? QVariant(KindIcon(r->Var->Type)) : QVariant();
    case Qt::CheckStateRole:
        // A mark shows only in batch mode and only for variables that carry a check box.
        if (col != dcCheck || !src_.ShowsCheckBoxes() || !HasCheckBox(*r->Var)) return {};
        return r->Var->Checked ? Qt::Checked : Qt::Unchecked;
    default: return {};
    }
}

QVariant DictGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole) return Q(DictHeader(section));
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags DictGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const DictVarInfo* r = RowAt(index.row());
    // CanEdit decides per cell. The check column becomes user-checkable rather than editable.
    if (!r || !src_.CanEdit(index.row(), index.column())) return f;
    if (index.column() == dcCheck) return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

bool DictGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!RowAt(index.row())) return false;
    if (role == Qt::CheckStateRole && index.column() == dcCheck) {
        // A check changes only its own cell.
        src_.StoreCheck(index.row(), value.toInt() == Qt::Checked);
        emit dataChanged(index, index);
        return true;
    }
    if (role != Qt::EditRole) return false;
    // The whole grid is repainted whatever the outcome, since a batch edit can change other rows.
    // A refused edit returns false, and the cell keeps its old text.
    const bool ok = src_.StoreEdit(index.row(), index.column(), ui::FromQ(value.toString()));
    Repaint();
    return ok;
}

void DictGridModel::Reset(const std::function<void()>& fill) {
    beginResetModel();
    // endResetModel runs even if fill throws, so views are never left inside a reset; the
    // exception then goes on to the caller.
    try {
        fill();
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

void DictGridModel::Relayout() {
    // rows_ are reordered in place and no persistent index is remapped. The current cell keeps its
    // row and column numbers and now shows whichever variable moved there.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

void DictGridModel::Repaint() {
    // rowCount is at least 1, so the range always spans every cell, including the empty row.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, cols_ - 1));
}

// ---- editors ----

DictGridDelegate::DictGridDelegate(IDictRowSource& src, std::function<std::vector<UString>()> groupNames,
                                   QObject* parent)
    : QStyledItemDelegate(parent), src_(src), groupNames_(std::move(groupNames)) {}

QWidget* DictGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    const auto& rows = src_.Rows();
    if (index.row() < 0 || size_t(index.row()) >= rows.size()) return nullptr;
    const VarKind kind = rows[size_t(index.row())].Var->Type;
    switch (index.column()) {
    case dcName: return TextEditor(parent, kMaxNameText);
    case dcComment: return TextEditor(parent, kMaxCommentText);
    case dcGroup: {
        auto* box = new QComboBox(parent);
        // The none entry comes first, so an unknown or empty group selects it in setEditorData.
        box->addItem(Q(kNoGroup));
        for (const UString& g : groupNames_ ? groupNames_() : std::vector<UString>{}) box->addItem(ui::ToQ(g));
        return box;
    }
    case dcValue:
        switch (kind) {
        case VarKind::Str: return TextEditor(parent, kMaxStrValueText);
        case VarKind::Disc: return TextEditor(parent, kMaxNumberText, kUIntPattern);
        case VarKind::Int: return TextEditor(parent, kMaxNumberText, kIntPattern);
        case VarKind::Real: return TextEditor(parent, kMaxNumberText, kRealPattern);
        default: return nullptr;
        }
    // Range editors exist only for integer and real variables, matching DictCellEditable.
    case dcMax: case dcMin: case dcSensi:
        if (kind == VarKind::Int) return TextEditor(parent, kMaxNumberText, kIntPattern);
        if (kind == VarKind::Real) return TextEditor(parent, kMaxNumberText, kRealPattern);
        return nullptr;
    // The options list is built by kind, so a string variable's list has no event-log item.
    case dcOptions: return MakeCheckList(parent, "lstOptions", OptionChoices(kind));
    default: return nullptr;
    }
}

void DictGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        e->setText(text);
    } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const int i = box->findText(text);
        // A text not in the list, such as an empty group, selects the none entry at 0.
        box->setCurrentIndex(i < 0 ? 0 : i);
    } else if (auto* list = qobject_cast<QListWidget*>(editor)) {
        SetCheckListBits(list, ParseVarOptions(ui::FromQ(text)));
    }
}

void DictGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    QString text;
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        text = e->text();
    } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
        text = box->currentText();
    } else if (auto* list = qobject_cast<QListWidget*>(editor)) {
        const auto bits = uint16_t(CheckListBits(list));
        // With no option checked, the text written is the none entry's.
        text = bits ? ui::ToQ(FormatVarOptions(bits)) : Q(kNoGroup);
    } else {
        return;
    }
    // Skipping an unchanged text avoids the store, the modified flag and the batch question.
    if (text == index.data(Qt::EditRole).toString()) return;  // nothing edited
    model->setData(index, text, Qt::EditRole);
}

void DictGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& opt, const QModelIndex&) const {
    PlaceCellEditor(editor, opt.rect);
}

// ---- the dictionary page ----

TfraDictTable* fraDictTable = nullptr;

TfraDictTable::TfraDictTable(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TfraDictTable"));
    DictHint = new QLabel(this);
    DictHint->setObjectName(QStringLiteral("DictHint"));
    // The hint label is watched so that a double-click on it clears the group filter.
    DictHint->installEventFilter(this);
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    model = new DictGridModel(*this, kDictCols, this);
    grid->setModel(model);
    grid->setItemDelegate(new DictGridDelegate(
        *this,
        [this] {
            std::vector<UString> names;
            // Without the empty entry and the built-in system group.
            if (groups_)
                for (size_t i = 2; i < groups_->Names().size(); ++i) names.push_back(groups_->Names()[i]);
            return names;
        },
        this));
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double-click is not an edit trigger; it opens the edit dialog instead.
    grid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setSectionsMovable(true);
    grid->installEventFilter(this);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { SortBy(c); });
    connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex&) {
        // A persistent editor at the current cell is closed before the edit dialog opens.
        grid->closePersistentEditor(grid->currentIndex());
        actDictEdit->trigger();
    });

    plBottom = new QWidget(this);
    plBottom->setObjectName(QStringLiteral("plBottom"));
    BuildCommands();

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(DictHint);
    lay->addWidget(grid, 1);
    lay->addWidget(plBottom);
    // The page starts with the batch row hidden.
    SetBatchAction(false);

    const int widths[kDictCols] = {40, 26, 110, 80, 110, 90, 70, 70, 70, 60, 70, 60, 40, 40};
    for (int c = 0; c < kDictCols; ++c) grid->setColumnWidth(c, widths[c]);
    // A stored layout is used only when it names the same number of columns; otherwise the default
    // widths stay.
    const UString stored = shell::EditorIni().ReadString(kLayoutSection, kLayoutKey, u"");
    if (!stored.empty() && LayoutColumnCount(stored) == kDictCols) ApplyHeaderLayout(*grid->horizontalHeader(), stored);
}

TfraDictTable::~TfraDictTable() {
    // The layout is saved while the header still exists.
    shell::EditorIni().WriteString(kLayoutSection, kLayoutKey, HeaderLayoutText(*grid->horizontalHeader()));
    // The dictionary is detached from this view before the frame goes.
    if (dict_) dict_->SetView(nullptr);
    // The view asks the model, and the model this frame, while children go.
    delete grid;
    delete model;
}

void TfraDictTable::BuildCommands() {
    auto act = [this](const char* name, const char16_t* caption, std::function<void()> run) {
        return MakeGridAction(this, name, caption, std::move(run));
    };
    actDictNewVar = act("actDictNewVar", u"新建变量", [this] { NewVar(); });
    actDictDelVar = act("actDictDelVar", u"删除变量", [this] { DeleteVar(); });
    actDictEdit = act("actDictEdit", u"编辑属性", [this] { EditVar(); });
    actDictCopyNew = act("actDictCopyNew", u"复制新建变量", [this] { CopyNew(); });
    actAlarmFromDict = act("actAlarmFromDict", u"从变量新建报警", [this] {
        if (DictVar* v = CurrentVar(); v && Hooks.newAlarmFromVar) Hooks.newAlarmFromVar(v->Name);
    });
    // The mode action runs nothing when triggered. Its toggled signal below switches the
    // dictionary and the panel.
    actDictBatMode = act("actDictBatMode", u"批量编辑模式", {});
    actDictBatMode->setCheckable(true);
    connect(actDictBatMode, &QAction::toggled, this, [this](bool on) {
        if (dict_) dict_->SetBatchMode(on);
        SetBatchAction(on);
    });
    actDictCheckAll = act("actDictCheckAll", u"选中全部", [this] { SetChecks(1); });
    actDictUncheckAll = act("actDictUncheckAll", u"取消选中全部", [this] { SetChecks(0); });
    actDictCheckRev = act("actDictCheckRev", u"反转选择", [this] { SetChecks(2); });
    actDictDelChecked = act("actDictDelChecked", u"删除选中变量", [this] { DeleteChecked(); });
    actDictPrint = act("actDictPrint", u"打印预览", [this] {
        if (Hooks.printPreview) Hooks.printPreview();
    });
    popGrid = BuildGridMenu(grid, {actDictEdit, actDictNewVar, actDictDelVar, actAlarmFromDict, actDictCopyNew},
                            actDictBatMode, {actDictCheckAll, actDictUncheckAll, actDictCheckRev, actDictDelChecked});
    // The page's only way to the grid's print preview.
    popGrid->addSeparator();
    popGrid->addAction(actDictPrint);
    panel_ = BuildBatchPanel(plBottom, {actDictEdit, actDictNewVar, actDictDelVar, actDictCopyNew, actAlarmFromDict},
                             actDictBatMode, {actDictCheckAll, actDictUncheckAll, actDictCheckRev, actDictDelChecked});
    // btnEdit is the first top button, the edit command's, which SortBy focuses to end an in-place
    // edit.
    btnEdit = panel_.first;
    cbBatch = panel_.check;
}

void TfraDictTable::SetBatchAction(bool on) { panel_.Show(on); }

void TfraDictTable::Attach(TDictMgr* dict, TVarGroupMgr* groups) {
    // Attaching the same dictionary again keeps its view; only a different one releases the old
    // dictionary.
    if (dict_ && dict_ != dict) dict_->SetView(nullptr);
    dict_ = dict;
    groups_ = groups;
    if (dict_) dict_->SetView(this);
    // Attaching always refills, using the current filter and sort.
    RefreshGrid();
}

bool TfraDictTable::eventFilter(QObject* watched, QEvent* e) {
    if (watched == DictHint && e->type() == QEvent::MouseButtonDblClick) {
        // The double-click is consumed and shows every group again, which also resets the sort.
        SetGroupFilter(u"");
        return true;
    }
    // Leaving the grid (not for its own in-place editor) hides the editor.
    if (watched == grid && e->type() == QEvent::FocusOut) {
        QWidget* to = QApplication::focusWidget();
        // Focus moving into the grid's own children, such as its editor, leaves the editor alone;
        // the event still passes on.
        if (to && !grid->isAncestorOf(to))
            if (QWidget* ed = grid->indexWidget(grid->currentIndex())) ed->hide();
    }
    return QWidget::eventFilter(watched, e);
}

namespace {

// A failure leaves the grid empty and the editor running; the dictionary is untouched.
UString FillThrough(DictGridModel& model, std::vector<DictVarInfo>& rows, TDictMgr* dict, const UString& filter,
                    int sortCol, bool sortDesc) {
    UString status;
    try {
        // Rows are filled inside one model reset, and sorting is skipped for fewer than two rows.
        model.Reset([&] {
            rows.clear();
            if (!dict) return;
            status = FillDictRows(*dict, dict->Groups(), filter, rows);
            if (rows.size() >= 2) SortDictRows(rows, sortCol, sortDesc);
        });
    } catch (const std::exception&) {
        // On failure a second reset empties the rows, since the first may have left them
        // half-filled.
        model.Reset([&] { rows.clear(); });
        ui::ShowError(kInternalError);
        // The error text then stands as the status.
        return kInternalError;
    }
    return status;
}

}  // namespace

UString TfraDictTable::FillGrid(const UString& filterIn) {
    const UString filter = filterIn == u"*" ? UString() : filterIn;
    // The current cell and both scroll positions are kept across the refill.
    const QModelIndex cur = grid->currentIndex();
    const int hpos = grid->horizontalScrollBar()->value(), vpos = grid->verticalScrollBar()->value();
    const UString status = FillThrough(*model, rows_, dict_, filter, sortCol_, sortDesc_);
    const int lastRow = model->rowCount() - 1;
    if (cur.isValid())
        grid->setCurrentIndex(model->index(std::min(cur.row(), lastRow), std::min(cur.column(), kDictCols - 1)));
    grid->horizontalScrollBar()->setValue(hpos);
    grid->verticalScrollBar()->setValue(vpos);
    // After the scroll is restored, FitGridRows pulls back a view left past the new end.
    FitGridRows();
    return status;
}

void TfraDictTable::FitGridRows() { grids::FitGridRows(grid, model->rowCount()); }

void TfraDictTable::UpdateStatusLine() {
    if (!dict_) {
        DictHint->clear();
        return;
    }
    // The hint uses the whole dictionary's count and the number of rows now shown.
    DictHint->setText(ui::ToQ(DictStatusText(dict_->GetCount(), int(rows_.size()), filter_)));
}

void TfraDictTable::RefreshGrid() {
    FillGrid(filter_);
    UpdateStatusLine();
}

// Only the viewport is redrawn; the model emits no change.
void TfraDictTable::InvalidateGrid() { grid->viewport()->update(); }

void TfraDictTable::SetPageCaption(const UString& caption) {
    if (Hooks.setPageCaption) Hooks.setPageCaption(caption);
}

void TfraDictTable::SetGroupFilter(const UString& name) {
    filter_ = name == u"*" ? UString() : name;
    // A new filter drops any sort back to the ID column ascending and puts the current cell at the
    // top-left.
    sortCol_ = 0;
    sortDesc_ = false;
    grid->horizontalHeader()->setSortIndicatorShown(false);
    FillGrid(filter_);
    grid->setCurrentIndex(model->index(0, 0));
    UpdateStatusLine();
}

void TfraDictTable::ResetGrid() {
    // Batch mode is unchecked without signals, so the dictionary's own batch flag is not switched
    // here.
    panel_.SetChecked(actDictBatMode, false);
    DictHint->clear();
    sortCol_ = 0;
    sortDesc_ = false;
    grid->horizontalHeader()->setSortIndicatorShown(false);
    model->Reset([this] { rows_.clear(); });
}

bool TfraDictTable::ShowsCheckBoxes() const { return dict_ && dict_->GetBatchMode(); }

bool TfraDictTable::CanEdit(int row, int col) const {
    return dict_ && DictCellEditable(*dict_, GetRowItem(row), col);
}

void TfraDictTable::StoreCheck(int row, bool on) {
    if (DictVar* v = GetRowItem(row)) v->Checked = on;
}

bool TfraDictTable::StoreEdit(int row, int col, const UString& textIn) {
    DictVar* v = GetRowItem(row);
    if (!v || !CanEdit(row, col)) return false;
    if (col == dcName) {
        const UString name = Trim(textIn);
        // A name that is unchanged after trimming is accepted without any check.
        if (name == v->Name) return true;
        // A nonzero result from the name check refuses the rename.
        const int refused = Hooks.checkName ? Hooks.checkName(name) : shell::CheckPrjName(name);
        if (refused != 0) return false;
        // Names are never propagated to checked rows.
        return Hooks.renameVar ? Hooks.renameVar(*v, name) : dict_->RenameItem(*v, name);
    }
    if (!SetDictCellText(*dict_, *v, col, textIn)) return false;
    InvalidateGrid();
    // Propagation runs only in batch mode and only when the edited row itself is checked.
    if (dict_->GetBatchMode() && v->Checked) BatchPropagate(*v, col, textIn);
    return true;
}

void TfraDictTable::BatchPropagate(const DictVar& edited, int col, const UString& text) {
    // The question is asked once for the whole batch. No leaves the other rows unchanged, while
    // the edited row keeps its change.
    if (!ui::AskYesNo(kAskBatch)) return;
    // Comment, group and options apply across kinds; value and range texts go only to variables of
    // the edited kind.
    const bool anyKind = col == dcComment || col == dcGroup || col == dcOptions;
    for (const DictVarInfo& r : rows_) {
        DictVar& v = *r.Var;
        if (&v == &edited || !v.Checked || dict_->IsSystemVar(&v)) continue;
        if (!anyKind && v.Type != edited.Type) continue;
        // A refused row keeps its values, so its old text stands.
        if (!SetDictCellText(*dict_, v, col, text) && !ui::AskYesNo(kAskGoOn)) break;
    }
    model->Repaint();
}

void TfraDictTable::SortBy(int col) {
    // An empty or one-row grid, or a column without a sort key, ignores the click.
    if (rows_.size() <= 1 || !IsDictSortColumn(col)) return;
    // Clicking the sorted column again flips the direction; a new column starts ascending.
    if (col == sortCol_) sortDesc_ = !sortDesc_;
    else sortCol_ = col, sortDesc_ = false;
    // Ends an in-place edit before the rows move.
    if (!Hooks.pageActive || Hooks.pageActive()) btnEdit->setFocus();
    // rows_ are sorted in place, with no refill from the dictionary.
    SortDictRows(rows_, sortCol_, sortDesc_);
    grid->horizontalHeader()->setSortIndicatorShown(true);
    grid->horizontalHeader()->setSortIndicator(sortCol_, sortDesc_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    model->Relayout();
}

void TfraDictTable::ShowAllSortedBy(int col) {
    if (!IsDictSortColumn(col)) return;
    filter_.clear();
    sortCol_ = col, sortDesc_ = false;
    // The refill sorts by the new column as it fills.
    FillGrid(filter_);
    grid->horizontalHeader()->setSortIndicatorShown(true);
    grid->horizontalHeader()->setSortIndicator(sortCol_, Qt::AscendingOrder);
    UpdateStatusLine();
}

DictVar* TfraDictTable::GetRowItem(int row) const {
    return row >= 0 && size_t(row) < rows_.size() ? rows_[size_t(row)].Var : nullptr;
}

DictVar* TfraDictTable::CurrentVar() const { return GetRowItem(grid->currentIndex().row()); }

void TfraDictTable::SelectVar(const DictVar* v) {
    for (size_t i = 0; i < rows_.size(); ++i) {
        // A variable outside the current filter isn't found, and the selection stays where it was.
        if (rows_[i].Var == v) {
            grid->setCurrentIndex(model->index(int(i), dcName));
            grid->scrollTo(grid->currentIndex());
            return;
        }
    }
}

void TfraDictTable::SelectName(const UString& name) {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].Var->Name == name) return SelectVar(rows_[i].Var);
}

void TfraDictTable::NewVar() {
    if (!dict_) return;
    UString group = filter_;
    // A new variable goes into the filtered group, or else into the group that the tree hook
    // gives.
    if (group.empty() && Hooks.selectedTreeGroup) group = Hooks.selectedTreeGroup();
    const int before = dict_->GetCount();
    if (!dict_->AddNew(group)) return;
    RefreshGrid();
    // The new variable is taken to be the dictionary's last item, and it is selected only if the
    // count grew.
    if (dict_->GetCount() > before) SelectVar(dict_->GetItem(dict_->GetCount() - 1));
}

void TfraDictTable::DeleteVar() {
    DictVar* v = CurrentVar();
    // System variables can't be deleted, edited or copied here; RefuseSystemVar decides which are
    // refused.
    if (!v || dict_->RefuseSystemVar(v->Name)) return;
    if (!ui::AskOkCancel(kAskDelete)) return;
    dict_->DeleteByName(v->Name);
    RefreshGrid();
    grid->setFocus();
}

void TfraDictTable::EditVar() {
    DictVar* v = CurrentVar();
    if (!v || dict_->RefuseSystemVar(v->Name)) return;
    dict_->EditItem(v->Name);
    // The dialog's changes are only repainted; rows are neither refilled nor resorted.
    model->Repaint();
}

void TfraDictTable::CopyNew() {
    DictVar* v = CurrentVar();
    if (!v || dict_->RefuseSystemVar(v->Name)) return;
    DictVar* copy = dict_->CopyNew(*v);
    if (!copy) return;
    // The copy's name is taken before the refill, and the new row is found again by it.
    const UString name = copy->Name;
    RefreshGrid();
    SelectName(name);
}

void TfraDictTable::SetChecks(int how) {
    for (DictVarInfo& r : rows_) {
        // Only rows that show a check box carry a mark: a hidden one would take batch edits unseen.
        if (!HasCheckBox(*r.Var) || dict_->IsSystemVar(r.Var)) continue;
        // how is 0 to clear, 1 to set and 2 to invert each mark.
        r.Var->Checked = how == 2 ? !r.Var->Checked : how == 1;
    }
    model->Repaint();
}

void TfraDictTable::DeleteChecked() {
    // Only shown rows are looked at to decide whether to ask.
    const bool any = std::any_of(rows_.begin(), rows_.end(), [](const DictVarInfo& r) { return r.Var->Checked; });
    if (!any || !ui::AskOkCancel(kAskDelete)) return;
    // Marks outside the filter were cleared by the batch mode or set by a shown row only.
    model->Reset([this] {
        // rows_ are cleared before the dictionary deletes, so during the reset the model holds no
        // pointer to a deleted variable.
        rows_.clear();
        dict_->DeleteChecked();
    });
    // The refill then rebuilds the rows from what remains.
    RefreshGrid();
}

// ---- the compact grid ----

TfraDictSimple::TfraDictSimple(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TfraDictSimple"));
    cbFilter = new QComboBox(this);
    cbFilter->setObjectName(QStringLiteral("cbFilter"));
    btnNoFilter = new QPushButton(Q(u"取消过滤"), this);
    btnNoFilter->setObjectName(QStringLiteral("btnNoFilter"));
    lbHint = new QLabel(this);
    lbHint->setObjectName(QStringLiteral("lbHint"));
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    model = new DictGridModel(*this, kSimpleCols, this);
    grid->setModel(model);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    // The compact grid selects whole rows and has no in-place editing.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setSectionsClickable(true);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { SortBy(c); });
    connect(cbFilter, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        // filling_ keeps the combo's rebuild in Prepare from refilling once for each added entry.
        if (!filling_) Fill(Trim(ui::FromQ(t)));
    });
    // The first entry is the all-groups filter; selecting it refills through the combo's signal
    // when the filter changes.
    connect(btnNoFilter, &QPushButton::clicked, this, [this] { cbFilter->setCurrentIndex(0); });
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(Q(u"过滤变量组："), this));
    top->addWidget(cbFilter, 1);
    top->addWidget(btnNoFilter);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addLayout(top);
    lay->addWidget(lbHint);
    lay->addWidget(grid, 1);
    // The default layout is applied before any dictionary is attached.
    ApplyLayout(kSimpleLayoutDefault);
}

TfraDictSimple::~TfraDictSimple() {
    delete grid;
    delete model;
}

void TfraDictSimple::Prepare(TDictMgr* dict, TVarGroupMgr* groups) {
    dict_ = dict;
    groups_ = groups;
    // A zero width keeps the check column out of sight in the compact grid.
    grid->setColumnWidth(dcCheck, 0);
    filling_ = true;
    cbFilter->clear();
    if (groups_) {
        const auto& list = groups_->DisplayList();
        // The display list's first entry is shown as "*", the all-groups filter.
        for (size_t i = 0; i < list.size(); ++i) cbFilter->addItem(i == 0 ? QStringLiteral("*") : ui::ToQ(list[i]));
    }
    // Without a group manager, the combo still offers "*".
    if (cbFilter->count() == 0) cbFilter->addItem(QStringLiteral("*"));
    cbFilter->setCurrentIndex(0);
    filling_ = false;
    // One unfiltered fill follows, since the combo's signal was suppressed while it was rebuilt.
    Fill(u"");
}

void TfraDictSimple::Fill(const UString& filterIn) {
    // Display entries are indented by depth; the filter is the group's name.
    const UString filter = filterIn == u"*" ? UString() : Trim(filterIn);
    // The current cell stays where it was, within the new rows.
    const QModelIndex cur = grid->currentIndex();
    // The fill's status goes straight to the hint, including the error text after a failed fill.
    // Unlike the page's group filter, a new filter here keeps the current sort.
    lbHint->setText(ui::ToQ(FillThrough(*model, rows_, dict_, filter, sortCol_, sortDesc_)));
    if (cur.isValid() && !rows_.empty())
        grid->setCurrentIndex(model->index(std::min(cur.row(), int(rows_.size()) - 1), cur.column()));
}

DictVar* TfraDictSimple::GetRowItem(int row) const {
    return row >= 0 && size_t(row) < rows_.size() ? rows_[size_t(row)].Var : nullptr;
}

DictVar* TfraDictSimple::CurrentVar() const { return GetRowItem(grid->currentIndex().row()); }

bool TfraDictSimple::ApplyLayout(UStringView text) {
    LayoutLists l;
    // The text holds kSimpleLayoutCols entries, which must be at least as many as the grid's
    // kSimpleCols, since each grid column indexes the parsed lists; extra entries are kept but not
    // applied.
    if (!ParseLayoutText(text, kSimpleLayoutCols, l)) return false;
    QHeaderView* h = grid->horizontalHeader();
    for (int c = 0; c < kSimpleCols; ++c) {
        h->setSectionHidden(c, false);
        h->resizeSection(c, l.Widths[size_t(c)]);
        h->setSectionHidden(c, l.Visible[size_t(c)] == 0);
    }
    int place = 0;
    for (int o : l.Order)
        if (o < kSimpleCols) h->moveSection(h->visualIndex(o), place++);
    // The parsed lists are kept so LayoutText can write the entries beyond the grid back
    // unchanged.
    layout_ = std::move(l);
    return true;
}

UString TfraDictSimple::LayoutText() const {
    LayoutLists l = layout_;
    const QHeaderView* h = grid->horizontalHeader();
    for (int c = 0; c < kSimpleCols; ++c) {
        const bool hidden = h->isSectionHidden(c);
        l.Visible[size_t(c)] = hidden ? 0 : 1;
        // A hidden column keeps the width it had in the stored text.
        if (!hidden) l.Widths[size_t(c)] = h->sectionSize(c);
    }
    // The shown columns take the places the text gave them, in their present order.
    int place = 0;
    for (int& o : l.Order)
        if (o < kSimpleCols) o = h->logicalIndex(place++);
    return FormatLayoutText(l);
}

void TfraDictSimple::SortBy(int col) {
    // Only columns present in the compact grid sort, and unlike the page no focus moves, since
    // nothing is edited in place.
    if (rows_.size() <= 1 || !IsDictSortColumn(col) || col >= kSimpleCols) return;
    if (col == sortCol_) sortDesc_ = !sortDesc_;
    else sortCol_ = col, sortDesc_ = false;
    SortDictRows(rows_, sortCol_, sortDesc_);
    grid->horizontalHeader()->setSortIndicatorShown(true);
    grid->horizontalHeader()->setSortIndicator(sortCol_, sortDesc_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    model->Relayout();
}

}  // namespace nd::grids
