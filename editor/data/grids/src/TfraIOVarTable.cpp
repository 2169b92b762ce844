/*
 * Builds the IO-variable grid page: a Qt table model, a cell-editor delegate and the host widget,
 * all reading rows from an attached TIOCfgMgr. The model asks the frame for each row's DictIOCfg
 * and for cell text, and sends edits and checkbox changes back through StoreEdit and StoreCheck,
 * which call into the manager. The frame owns sort state, the batch-edit panel and the menu
 * actions, and forwards dialog requests to the Hooks callbacks. Grid refills must be bracketed by
 * BeginReset and EndReset (PrepareFill then SetRowCount), and Repaint does nothing while a reset
 * is open.
 */
#include "nd/grids/TfraIOVarTable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>

#include "nd/grids/GridLayout.h"
#include "nd/shell/EditorIni.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::grids {

namespace {

constexpr const char16_t* kAskDelete = u"删除后不可撤销，请确认是否删除!";
constexpr const char16_t* kAskBatch = u"是否要对所有选中项做批量编辑?";
constexpr const char16_t* kAskGoOn = u"批量编辑出现错误，是否继续?";
constexpr const char16_t* kLayoutSection = u"IOVarGrid";
constexpr const char16_t* kLayoutKey = u"Width";
const char16_t* const kFlagTexts[] = {u"写初始值到设备", u"IO禁用", u"强制写"};

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

}  // namespace

const char16_t* IOHeader(int col) {
    static const char16_t* const h[kIOGridColumns] = {
        u"ID",       u"",       u"变量名",   u"变量组",   u"IO设备",   u"寄存器类型", u"地址",       u"寄存器名",
        u"IO数据类型", u"读写属性", u"IO选项", u"采集间隔", u"变量描述", u"数据转换",   u"最小原始值", u"最大原始值"};
    // Out-of-range columns get an empty header instead of reading past the table.
    return col >= 0 && col < kIOGridColumns ? h[col] : u"";
}

// Sorting is allowed on the ID column and on every column from icVar through icRW in enum order.
bool IsIOSortColumn(int col) { return col == icId || (col >= icVar && col <= icRW); }

bool IOCellEditable(const DictIOCfg& item, int col) {
    switch (col) {
    case icCheck: return true;
    // A row with no Range cannot edit its address or register name, because both depend on the
    // area's flags.
    case icAddr: return item.Range && item.Range->UseRegAddr;
    case icRegName: return item.Range && item.Range->UseRegName;
    case icDType: case icRW: case icOptions: case icFreq: return true;
    default: return false;
    }
}

// Walks DataTypeTable up to its Flag == -1 sentinel and keeps each type whose flag bit is set in
// the area's DataType mask; a null area gives an empty list.
std::vector<UString> IODataTypeChoices(const TAddrRange* area) {
    std::vector<UString> names;
    for (const DataTypeInfo* t = DataTypeTable; t->Flag != -1; ++t)
        if (area && (area->DataType & t->Flag)) names.push_back(t->Name);
    return names;
}

// An area with RWType 0, or no area at all, offers all three access modes; any other value offers
// one, for example RWType 3 maps to mode 2.
std::vector<UString> IOAccessChoices(const TAddrRange* area) {
    const int rw = area ? area->RWType : 0;
    if (rw == 0) return {RWTypeToName(0), RWTypeToName(1), RWTypeToName(2)};
    return {RWTypeToName(rw == 1 ? 1 : 2)};
}

// ---- model ----

IOGridModel::IOGridModel(TfraIOVarTable& frame, QObject* parent) : QAbstractTableModel(parent), frame_(frame) {}

// Always reports at least one row, even with no manager or no rows. GetRowItem returns null for
// that placeholder row, so it shows empty and cannot be edited.
int IOGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !frame_.Manager()) return parent.isValid() ? 0 : 1;
    return std::max<int>(1, int(frame_.Manager()->GridRows().size()));
}

int IOGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kIOGridColumns; }

QVariant IOGridModel::data(const QModelIndex& index, int role) const {
    DictIOCfg* item = frame_.GetRowItem(index.row());
    if (!item) return {};
    TIOCfgMgr& m = *frame_.Manager();
    if (role == Qt::CheckStateRole) {
        if (index.column() != icCheck || !m.IsBatchMode()) return {};
        return item->Selected ? Qt::Checked : Qt::Unchecked;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (index.column() == icCheck) return {};
    // The manager's cell text is addressed with 1-based rows, so model row 0 is grid row 1.
    return ui::ToQ(m.GetCellText(index.row() + 1, index.column()));
}

QVariant IOGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole) return Q(IOHeader(section));
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags IOGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    DictIOCfg* item = frame_.GetRowItem(index.row());
    if (!item || !IOCellEditable(*item, index.column())) return f;
    // The checkbox is only user-checkable in batch mode; outside it the cell is inert.
    if (index.column() == icCheck) return frame_.Manager()->IsBatchMode() ? f | Qt::ItemIsUserCheckable : f;
    return f | Qt::ItemIsEditable;
}

bool IOGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!frame_.GetRowItem(index.row())) return false;
    // A checkbox toggle changes only this row's Selected flag, so only this cell is refreshed.
    if (role == Qt::CheckStateRole && index.column() == icCheck) {
        frame_.StoreCheck(index.row(), value.toInt() == Qt::Checked);
        emit dataChanged(index, index);
        return true;
    }
    if (role != Qt::EditRole) return false;
    const bool ok = frame_.StoreEdit(index.row(), index.column(), ui::FromQ(value.toString()));
    // The whole grid is repainted because a batch edit in StoreEdit can change other rows too.
    Repaint();
    return ok;
}

void IOGridModel::BeginReset() {
    // The resetting_ guard keeps unpaired or repeated calls from nesting beginResetModel and
    // endResetModel.
    if (resetting_) return;
    resetting_ = true;
    beginResetModel();
}

void IOGridModel::EndReset() {
    if (!resetting_) return;
    resetting_ = false;
    endResetModel();
}

// Lets views re-read row order after a sort without a full model reset.
void IOGridModel::Relayout() {
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

void IOGridModel::Repaint() {
    if (!resetting_) emit dataChanged(index(0, 0), index(rowCount() - 1, kIOGridColumns - 1));
}

// ---- editors ----

QWidget* IOGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    DictIOCfg* item = frame_.GetRowItem(index.row());
    // Returns no editor for read-only cells, so the view does not open one.
    if (!item || !IOCellEditable(*item, index.column())) return nullptr;
    switch (index.column()) {
    case icAddr: case icRegName: return new QLineEdit(parent);
    case icDType: case icRW: {
        auto* box = new QComboBox(parent);
        const auto list = index.column() == icDType ? IODataTypeChoices(item->Range) : IOAccessChoices(item->Range);
        for (const UString& t : list) box->addItem(ui::ToQ(t));
        return box;
    }
    case icOptions: return MakeCheckList(parent, "lstIOOptions", {kFlagTexts[0], kFlagTexts[1], kFlagTexts[2]});
    case icFreq: {
        auto* e = new QLineEdit(parent);
        // Allows only digits; an empty string also passes the validator.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        return e;
    }
    default: return nullptr;
    }
}

void IOGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        e->setText(text);
    } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // If the stored text is not in the list, findText gives -1 and the first entry is chosen.
        box->setCurrentIndex(std::max(0, box->findText(text)));
    } else if (auto* list = qobject_cast<QListWidget*>(editor)) {
        SetCheckListBits(list, uint32_t(TextToFlags(ui::FromQ(text))));
    }
}

void IOGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    QString text;
    if (auto* e = qobject_cast<QLineEdit*>(editor)) text = e->text();
    else if (auto* box = qobject_cast<QComboBox*>(editor)) text = box->currentText();
    else if (auto* list = qobject_cast<QListWidget*>(editor)) text = ui::ToQ(FlagsToText(int32_t(CheckListBits(list))));
    else {
        return;
    }
    // Unchanged text is not written back, so reopening an editor does not start a batch-edit
    // prompt.
    if (text == index.data(Qt::EditRole).toString()) return;
    model->setData(index, text, Qt::EditRole);
}

void IOGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& opt, const QModelIndex&) const {
    PlaceCellEditor(editor, opt.rect);
}

// ---- frame ----

TfraIOVarTable::TfraIOVarTable(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TfraIOVarTable"));
    lbHint = new QLabel(this);
    lbHint->setObjectName(QStringLiteral("lbHint"));
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    model = new IOGridModel(*this, this);
    grid->setModel(model);
    grid->setItemDelegate(new IOGridDelegate(*this, this));
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Single clicks on an already selected cell, the edit key, or typing start editing;
    // double-click opens the property dialog instead.
    grid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setSectionsMovable(true);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { SortBy(c); });
    // A double-click anywhere runs the same action as the Edit Properties menu item.
    connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex&) { actIOVarEdit->trigger(); });
    plBottom = new QWidget(this);
    plBottom->setObjectName(QStringLiteral("plBottom"));
    BuildCommands();
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(lbHint);
    lay->addWidget(grid, 1);
    lay->addWidget(plBottom);
    panel_.Show(false);

    // The design layout is the default; a stored one that does not apply leaves it.
    ApplyHeaderLayout(*grid->horizontalHeader(), kIOGridDefaultLayout);
    // An empty stored value keeps the default layout applied just above.
    const UString stored = shell::EditorIni().ReadString(kLayoutSection, kLayoutKey, u"");
    if (!stored.empty()) ApplyHeaderLayout(*grid->horizontalHeader(), stored);
}

TfraIOVarTable::~TfraIOVarTable() {
    // Saves the current column widths and order so the constructor can restore them.
    shell::EditorIni().WriteString(kLayoutSection, kLayoutKey, HeaderLayoutText(*grid->horizontalHeader()));
    // Detaches from the manager so it stops calling back into this view.
    if (mgr_) mgr_->SetView(nullptr);
    delete grid;
    delete model;
}

void TfraIOVarTable::BuildCommands() {
    auto act = [this](const char* name, const char16_t* caption, std::function<void()> run) {
        return MakeGridAction(this, name, caption, std::move(run));
    };
    actIOVarNew = act("actIOVarNew", u"新建IO变量", [this] { NewItem(); });
    actIOVarEdit = act("actIOVarEdit", u"编辑属性", [this] { EditCurrent(); });
    actIOVarDel = act("actIOVarDel", u"删除IO变量", [this] { DeleteCurrent(); });
    actIOVarNewCopy = act("actIOVarNewCopy", u"复制新建IO变量", [this] { CopyCurrent(); });
    // The batch-mode action has no run callback; its effect comes from the toggled handler below,
    // which switches the manager's mode and shows the check panel.
    actIOVarBatMode = act("actIOVarBatMode", u"批量编辑模式", {});
    actIOVarBatMode->setCheckable(true);
    connect(actIOVarBatMode, &QAction::toggled, this, [this](bool on) {
        if (mgr_) mgr_->SetBatchMode(on);
        panel_.Show(on);
    });
    // SetChecks codes: 1 checks every row, 0 clears all, 2 inverts each.
    actIOVarCheckAll = act("actIOVarCheckAll", u"选中全部", [this] { SetChecks(1); });
    actIOVarUncheckAll = act("actIOVarUncheckAll", u"取消选中全部", [this] { SetChecks(0); });
    actIOVarCheckRev = act("actIOVarCheckRev", u"反转选择", [this] { SetChecks(2); });
    actIOVarDelChecked = act("actIOVarDelChecked", u"删除选中变量", [this] { DeleteChecked(); });
    // The context menu and the bottom panel are given the same action objects, so both stay in
    // sync.
    popGrid = BuildGridMenu(grid, {actIOVarEdit, actIOVarNew, actIOVarDel, actIOVarNewCopy}, actIOVarBatMode,
                            {actIOVarCheckAll, actIOVarUncheckAll, actIOVarCheckRev, actIOVarDelChecked});
    panel_ = BuildBatchPanel(plBottom, {actIOVarEdit, actIOVarNew, actIOVarDel, actIOVarNewCopy}, actIOVarBatMode,
                             {actIOVarCheckAll, actIOVarUncheckAll, actIOVarCheckRev, actIOVarDelChecked});
    cbBatch = panel_.check;
}

void TfraIOVarTable::Attach(TIOCfgMgr* mgr) {
    // The old manager is detached only when a different one is attached.
    if (mgr_ && mgr_ != mgr) mgr_->SetView(nullptr);
    // The reset brackets the pointer swap so the view never asks rows of a manager that is half
    // attached.
    model->BeginReset();
    mgr_ = mgr;
    if (mgr_) mgr_->SetView(this);
    model->EndReset();
    // Rows are filled only after the reset closes, so RefreshGrid's own reset bracket can open
    // normally.
    if (mgr_) mgr_->RefreshGrid();
}

void TfraIOVarTable::Repaint() { model->Repaint(); }

void TfraIOVarTable::SetPageCaption(const UString& caption) {
    if (Hooks.setPageCaption) Hooks.setPageCaption(caption);
}

// With no editItem hook set this reports false, which counts as not edited.
bool TfraIOVarTable::EditItem(DictIOCfg& item) { return Hooks.editItem && Hooks.editItem(item); }
TDeviceItem* TfraIOVarTable::SelectDevice() { return Hooks.selectDevice ? Hooks.selectDevice() : nullptr; }
TDeviceItem* TfraIOVarTable::SelectedTreeDevice() {
    return Hooks.selectedTreeDevice ? Hooks.selectedTreeDevice() : nullptr;
}

void TfraIOVarTable::SetStatusLine(const UString& text) { lbHint->setText(ui::ToQ(text)); }

// Column 0 ascending is the unsorted state, and the header indicator is hidden.
void TfraIOVarTable::ResetSort() {
    sortCol_ = 0;
    sortDesc_ = false;
    grid->horizontalHeader()->setSortIndicatorShown(false);
}

IOGridPos TfraIOVarTable::Position() const {
    const QModelIndex c = grid->currentIndex();
    IOGridPos p;
    p.col = c.isValid() ? c.column() : 0;
    // Rows in IOGridPos are 1-based: current model row 4 is reported as row 5, and no current cell
    // gives row 1.
    p.row = c.isValid() ? c.row() + 1 : 1;
    p.leftCol = grid->columnAt(0) < 0 ? 0 : grid->columnAt(0);
    // rowAt(0) is -1 when no row is visible, which maps to top row 1.
    p.topRow = grid->rowAt(0) < 0 ? 1 : grid->rowAt(0) + 1;
    return p;
}

void TfraIOVarTable::SetPosition(const IOGridPos& pos) {
    // Closes any reset left open by a refill before using model indexes.
    model->EndReset();
    grid->scrollTo(model->index(std::max(0, pos.topRow - 1), std::max(0, pos.leftCol)), QAbstractItemView::PositionAtTop);
    grid->setCurrentIndex(model->index(std::max(0, pos.row - 1), std::max(0, pos.col)));
}

void TfraIOVarTable::PrepareFill() {
    // Hides an open cell editor so it is not left over a row the refill replaces.
    if (QWidget* ed = grid->indexWidget(grid->currentIndex())) ed->hide();
    model->BeginReset();
}

// The row count itself is not used; the model reads its size from GridRows.
void TfraIOVarTable::SetRowCount(int) { model->EndReset(); }

void TfraIOVarTable::ScrollToFill() { FitGridRows(grid, model->rowCount()); }

void TfraIOVarTable::SetBatchAction(bool checked) { panel_.SetChecked(actIOVarBatMode, checked); }

void TfraIOVarTable::ShowPage() {
    if (Hooks.showPage) Hooks.showPage();
}

void TfraIOVarTable::SelectCell(int col, int row) {
    model->EndReset();
    grid->setCurrentIndex(model->index(std::max(0, row - 1), std::max(0, col)));
}

void TfraIOVarTable::SetDeviceFilter(const UString& name) {
    if (mgr_) mgr_->SetDeviceFilter(name);
}

void TfraIOVarTable::SortBy(int col) {
    // Sorting needs a manager, at least two rows and a sortable column.
    if (!mgr_ || mgr_->GridRows().size() <= 1 || !IsIOSortColumn(col)) return;
    // Clicking the same column flips the direction; a new column starts ascending. Both fields are
    // set before SortGrid is called.
    if (col == sortCol_) sortDesc_ = !sortDesc_;
    else sortCol_ = col, sortDesc_ = false;
    grid->setFocus();
    mgr_->SortGrid();
    grid->horizontalHeader()->setSortIndicatorShown(true);
    grid->horizontalHeader()->setSortIndicator(sortCol_, sortDesc_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    model->Relayout();
}

DictIOCfg* TfraIOVarTable::GetRowItem(int row) const {
    if (!mgr_) return nullptr;
    const auto& rows = mgr_->GridRows();
    // Out-of-range rows, including -1 from an invalid index, give null.
    return row >= 0 && size_t(row) < rows.size() ? rows[size_t(row)].Item : nullptr;
}

DictIOCfg* TfraIOVarTable::CurrentItem() const { return GetRowItem(grid->currentIndex().row()); }

void TfraIOVarTable::StoreCheck(int row, bool on) {
    if (DictIOCfg* i = GetRowItem(row)) i->Selected = on;
}

bool TfraIOVarTable::StoreEdit(int row, int col, const UString& text) {
    DictIOCfg* item = GetRowItem(row);
    // Columns up to icArea in enum order are never edited from the grid.
    if (!item || col <= icArea || !IOCellEditable(*item, col)) return false;
    if (!mgr_->SetCellText(col, text, *item)) return false;
    // Batch propagation needs batch mode, a checked edited row and the user's consent; otherwise
    // only the single edit counts.
    if (!mgr_->IsBatchMode() || !item->Selected || !ui::AskYesNo(kAskBatch)) return true;
    // The scan interval fits every area; the other cells only the edited row's area.
    for (const DictIOCfgInfo& r : mgr_->GridRows()) {
        DictIOCfg& other = *r.Item;
        if (&other == item || !other.Selected) continue;
        // Example: with three other checked rows, two in the edited row's area and one elsewhere,
        // an address edit reaches the two, while an icFreq edit reaches all three.
        if (col != icFreq && (!other.Range || other.Range != item->Range)) continue;
        if (!IOCellEditable(other, col)) continue;
        // A failed write asks whether to go on; answering no stops the remaining rows. The result
        // stays true since the edited row itself succeeded.
        if (!mgr_->SetCellText(col, text, other) && !ui::AskYesNo(kAskGoOn)) break;
    }
    model->Repaint();
    return true;
}

void TfraIOVarTable::SelectItem(const DictIOCfg* item) {
    if (!mgr_ || !item) return;
    const auto& rows = mgr_->GridRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Item == item) {
            // The variable-name column is made current for the matched row.
            grid->setCurrentIndex(model->index(int(i), icVar));
            grid->scrollTo(grid->currentIndex());
        }
}

void TfraIOVarTable::NewItem() {
    if (!mgr_) return;
    TDeviceItem* dev = nullptr;
    // When a device filter is set the new item is created for the device with that name; otherwise
    // it gets a null device.
    if (!mgr_->DeviceFilter().empty() && mgr_->Devices()) dev = mgr_->Devices()->FindDevice(mgr_->DeviceFilter());
    DictIOCfg* item = mgr_->NewItem(dev);
    if (!item) return;
    // The grid is refreshed first so the new item is in GridRows when SelectItem searches for it.
    mgr_->RefreshGrid();
    SelectItem(item);
}

void TfraIOVarTable::EditCurrent() {
    // Only a confirmed edit repaints; a cancelled dialog leaves the grid untouched.
    if (DictIOCfg* i = CurrentItem(); i && mgr_->EditItem(*i)) model->Repaint();
}

void TfraIOVarTable::DeleteCurrent() {
    DictIOCfg* i = CurrentItem();
    if (!i || !ui::AskOkCancel(kAskDelete)) return;
    // The GUID is read into a local before DeleteByGuid, so nothing is read from i after the
    // deletion.
    const IOGuid g = i->GUID;
    model->BeginReset();
    mgr_->DeleteByGuid(g);
    model->EndReset();
    mgr_->RefreshGrid();
    grid->setFocus();
}

void TfraIOVarTable::CopyCurrent() {
    DictIOCfg* i = CurrentItem();
    if (!i) return;
    DictIOCfg* copy = mgr_->DuplicateItem(*i);
    if (!copy) return;
    mgr_->RefreshGrid();
    SelectItem(copy);
}

void TfraIOVarTable::SetChecks(int how) {
    if (!mgr_) return;
    for (const DictIOCfgInfo& r : mgr_->GridRows()) r.Item->Selected = how == 2 ? !r.Item->Selected : how == 1;
    model->Repaint();
}

void TfraIOVarTable::DeleteChecked() {
    if (!mgr_) return;
    std::vector<IOGuid> guids;
    // GUIDs are collected first rather than deleting while iterating GridRows, and one
    // confirmation covers them all.
    for (const DictIOCfgInfo& r : mgr_->GridRows())
        if (r.Item->Selected) guids.push_back(r.Item->GUID);
    // With no checked rows nothing is asked and nothing is deleted.
    if (guids.empty() || !ui::AskOkCancel(kAskDelete)) return;
    model->BeginReset();
    for (const IOGuid& g : guids) mgr_->DeleteByGuid(g);
    model->EndReset();
    mgr_->RefreshGrid();
}

}  // namespace nd::grids
