/*
 * Builds the variable picker: a dictionary frame whose grid and group selector are reused
 * directly, next to a checkable list of the current variable's properties. Execute binds the
 * dictionary, filter and flags, prepares the frame, selects the row of the start name or the
 * remembered row, shows the dialog modally, then unbinds everything. RowChanged rebuilds the
 * property list whenever the model resets or the current row moves, and CheckProp keeps one item
 * checked, with checking_ stopping its own writes from re-entering it. OK resolves the answer
 * through PickAnswer and saves the grid layout, and done remembers the group and row for the next
 * call.
 */
#include "TfrmGetVarName.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <memory>

#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "nd/shell/EditorIni.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::dialogs {

namespace {
QString Q(const char16_t* s) { return QString::fromUtf16(s); }
constexpr const char16_t* kWidthKey = u"Width";
}  // namespace

TfrmGetVarName::TfrmGetVarName(QWidget* parent) : TfrmCommonDlgBase(parent) {
    setObjectName(QStringLiteral("TfrmGetVarName"));
    setWindowTitle(Q(u"选择变量名"));
    resize(638, 441);
    setMinimumSize(460, 370);
    fraDict = new grids::TfraDictSimple(this);
    cbGroup = fraDict->cbFilter;
    grid = fraDict->grid;
    plProps = new QWidget(this);
    plProps->setObjectName(QStringLiteral("plProps"));
    plProps->setFixedWidth(168);
    auto* pl = new QVBoxLayout(plProps);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(new QLabel(Q(u"变量属性"), plProps));
    lstProps = new QListWidget(plProps);
    lstProps->setObjectName(QStringLiteral("lstProps"));
    lbPropInfo = new QLabel(plProps);
    lbPropInfo->setObjectName(QStringLiteral("lbPropInfo"));
    lbPropInfo->setWordWrap(true);
    pl->addWidget(lstProps, 1);
    pl->addWidget(lbPropInfo);
    auto* top = new QHBoxLayout;
    top->addWidget(fraDict, 1);
    top->addWidget(plProps);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top, 1);
    lay->addSpacing(40);
    PlaceButtons(QPoint(638 - 180, 441 - 34), QPoint(638 - 90, 441 - 34));

    // The stored layout: an empty value keeps the design, one the grid cannot take the default.
    const UString stored = shell::EditorIni().ReadString(kPickerGridSection, kWidthKey, u"");
    if (!stored.empty() && !ApplyGridState(stored)) ApplyGridState(kPickerGridDefault);

    // A new group filter gives new rows: the property list follows the row then shown.
    connect(fraDict->model, &QAbstractItemModel::modelReset, this, [this] { RowChanged(); });
    // Moving to another variable rebuilds the property list for it.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex&) { RowChanged(); });
    // A double click acts as the OK button.
    connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex&) { btnDlgOkClick(); });
    connect(lstProps, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
        // checking_ is set while RowChanged and CheckProp write check states, so only a check made
        // by the user lands here; it makes that item the only checked one, while an uncheck
        // changes nothing else.
        if (!checking_ && it->checkState() == Qt::Checked) CheckProp(lstProps->row(it));
    });
    connect(lstProps, &QListWidget::currentRowChanged, this, [this](int row) {
        // -1 arrives when lstProps is cleared.
        if (row < 0) return;
        CheckProp(row);
        const TVarPropInfo* p = FindVarPropInfo(ui::FromQ(lstProps->item(row)->data(Qt::UserRole).toString()));
        lbPropInfo->setText(p ? Q(p->caption) : QString());
    });
}

UString TfrmGetVarName::GridState() const { return fraDict->LayoutText(); }

bool TfrmGetVarName::ApplyGridState(const UString& text) { return fraDict->ApplyLayout(text); }

// -1 whenever the frame has no current variable, even if the grid still holds an index.
int TfrmGetVarName::CurrentRow() const { return fraDict->CurrentVar() ? grid->currentIndex().row() : -1; }

void TfrmGetVarName::SelectRow(int row) {
    const int rows = int(fraDict->Rows().size());
    // An out-of-range row falls back to the first row, or to -1 on an empty grid: lastRow_ 12 with
    // 5 rows selects row 0.
    if (row < 0 || row >= rows) row = rows > 0 ? 0 : -1;
    grid->setCurrentIndex(row < 0 ? QModelIndex() : fraDict->model->index(row, kPickNameCol));
    // Called directly because currentRowChanged is not emitted when the row stays the same, and
    // the list must still match the freshly prepared dictionary.
    RowChanged();
}

void TfrmGetVarName::RowChanged() {
    checking_ = true;
    lstProps->clear();
    lbPropInfo->clear();
    // Outside Execute dict_ is null and the list stays empty. The empty key appears as kNoProp and
    // starts checked, so by default no property is chosen; UserRole keeps the raw key.
    if (const DictVar* v = dict_ ? fraDict->CurrentVar() : nullptr) {
        for (const UString& key : PropertyKeys(*dict_, v->Name, flags_)) {
            auto* it = new QListWidgetItem(key.empty() ? Q(kNoProp) : ui::ToQ(key), lstProps);
            it->setData(Qt::UserRole, ui::ToQ(key));
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(key.empty() ? Qt::Checked : Qt::Unchecked);
        }
    }
    checking_ = false;
}

void TfrmGetVarName::CheckProp(int index) {
    checking_ = true;
    // An index outside the list leaves every item unchecked.
    for (int i = 0; i < lstProps->count(); ++i) lstProps->item(i)->setCheckState(i == index ? Qt::Checked : Qt::Unchecked);
    checking_ = false;
}

UString TfrmGetVarName::Execute(TDictMgr& dict, const UString& start, int filter, uint16_t flags,
                                TVarGroupMgr* groups) {
    dict_ = &dict;
    filter_ = filter;
    flags_ = flags;
    Answer.clear();
    fraDict->Prepare(&dict, groups);
    // The remembered group while the selector still has it; choosing it fills the grid.
    if (const int idx = cbGroup->findText(lastGroup_); idx > 0) cbGroup->setCurrentIndex(idx);
    plProps->setVisible(!HidesProps(flags));
    auto [var, key] = SplitVarName(start);
    if (!start.empty()) {
        // The last row whose name matches wins; with no match the first row is selected.
        int row = 0;
        for (size_t r = 0; r < fraDict->Rows().size(); ++r)
            if (fraDict->Rows()[r].Var->Name == var) row = int(r);
        SelectRow(row);
    } else {
        // On the first call lastRow_ is -1, which SelectRow turns into row 0 when the grid has
        // rows.
        SelectRow(lastRow_);
    }
    if (!HidesProps(flags) && !key.empty())
        for (int i = 1; i < lstProps->count(); ++i)
            if (ui::FromQ(lstProps->item(i)->data(Qt::UserRole).toString()) == key) {
                // Making it current also checks it and shows its caption through the
                // currentRowChanged handler.
                lstProps->setCurrentRow(i);
                break;
            }
    const int r = ShowModal();
    // Cleared so that signals arriving after the dialog closes find no dictionary.
    dict_ = nullptr;
    // The rows point into the dictionary: none are kept past the call.
    fraDict->Prepare(nullptr, nullptr);
    return r == ui::mrOk ? Answer : UString();
}

void TfrmGetVarName::btnDlgOkClick() {
    if (!dict_) return;
    const DictVar* v = fraDict->CurrentVar();
    // With no variable selected, OK closes with an empty answer only when the dictionary is empty;
    // otherwise the dialog stays open.
    if (!v) {
        if (dict_->GetCount() == 0) {
            Answer.clear();
            SetModalResult(ui::mrOk);
        }
        return;
    }
    const UString name = v->Name;
    if (!dict_->FindItem(name)) return;
    UString key;
    // A hidden property panel always yields an empty key; the loop starts at item 1, so a checked
    // first item also gives none.
    if (plProps->isVisibleTo(this))
        for (int i = 1; i < lstProps->count(); ++i)
            if (lstProps->item(i)->checkState() == Qt::Checked) {
                key = ui::FromQ(lstProps->item(i)->data(Qt::UserRole).toString());
                break;
            }
    bool refused = false;
    const UString a = PickAnswer(*dict_, name, key, filter_, refused);
    // A refusal shows the error and an empty answer keeps the dialog open, so the user can pick
    // again.
    if (refused) {
        ui::ShowError(kVarTypeError);
        return;
    }
    if (a.empty()) return;
    Answer = a;
    // The grid layout is stored only on a successful OK.
    shell::EditorIni().WriteString(kPickerGridSection, kWidthKey, GridState());
    SetModalResult(ui::mrOk);
}

void TfrmGetVarName::done(int r) {
    // Runs on every close, cancel included, so the group and row are remembered either way.
    lastGroup_ = cbGroup->currentText();
    lastRow_ = CurrentRow();
    TfrmCommonDlgBase::done(r);
}

namespace {
TfrmGetVarName* gPicker = nullptr;
}

TfrmGetVarName& VarPicker() {
    if (!gPicker) {
        // Created once without a parent; the post routine runs while QCoreApplication is being
        // destroyed.
        gPicker = new TfrmGetVarName;
        // Freed before the application object goes.
        qAddPostRoutine([] {
            delete gPicker;
            gPicker = nullptr;
        });
    }
    return *gPicker;
}

UString SelectVarNameFrom(const UString& start, int filter, uint16_t flags) {
    // Without an open dictionary nothing is shown and the answer is empty.
    if (!shell::DictMgr) return {};
    return VarPicker().Execute(*shell::DictMgr, start, filter, flags, shell::VarGroupMgr);
}

UString SelectVarName(int filter, uint16_t flags) { return SelectVarNameFrom(UString(), filter, flags); }

}  // namespace nd::dialogs
