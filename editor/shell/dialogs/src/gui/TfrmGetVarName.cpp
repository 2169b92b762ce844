#include "TfrmGetVarName.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <memory>
#include <set>

#include "nd/DictMgr.h"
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
    cbGroup = new QComboBox(this);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    grid = new QTableWidget(0, kPickCols, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels({Q(u"序号"), Q(u"引用"), Q(u"变量名"), Q(u"类型"), Q(u"变量组"), Q(u"注释"),
                                     Q(u"初始值"), Q(u"最小值"), Q(u"最大值"), Q(u"灵敏度"), Q(u"选项"), Q(u"IO连接")});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    for (int i = 0; i < kPickCols; ++i) widths_[size_t(i)] = grid->columnWidth(i);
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
    auto* left = new QVBoxLayout;
    left->addWidget(cbGroup);
    left->addWidget(grid, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(plProps);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top, 1);
    lay->addSpacing(40);
    PlaceButtons(QPoint(638 - 180, 441 - 34), QPoint(638 - 90, 441 - 34));

    // The stored layout: an empty value keeps the design, one the grid cannot take the default.
    const UString stored = shell::EditorIni().ReadString(kPickerGridSection, kWidthKey, u"");
    if (!stored.empty() && !ApplyGridState(stored)) ApplyGridState(kPickerGridDefault);

    connect(cbGroup, &QComboBox::currentTextChanged, this, [this](const QString&) { FillGrid(); });
    connect(grid, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) { RowChanged(); });
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { btnDlgOkClick(); });
    connect(lstProps, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
        if (!checking_ && it->checkState() == Qt::Checked) CheckProp(lstProps->row(it));
    });
    connect(lstProps, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0) return;
        CheckProp(row);
        const TVarPropInfo* p = FindVarPropInfo(ui::FromQ(lstProps->item(row)->data(Qt::UserRole).toString()));
        lbPropInfo->setText(p ? Q(p->caption) : QString());
    });
}

UString TfrmGetVarName::GridState() const {
    ColumnState s;
    const QHeaderView* h = grid->horizontalHeader();
    for (int i = 0; i < kPickCols; ++i) {
        // A hidden column answers width 0; its width is the one it had.
        s.Widths.push_back(grid->isColumnHidden(i) ? widths_[size_t(i)] : grid->columnWidth(i));
        s.Order.push_back(h->logicalIndex(i));
        s.Visible.push_back(!grid->isColumnHidden(i));
    }
    return FormatColumnState(s);
}

bool TfrmGetVarName::ApplyGridState(const UString& text) {
    ColumnState s;
    if (!ParseColumnState(text, s) || s.Widths.size() != size_t(kPickCols)) return false;
    QHeaderView* h = grid->horizontalHeader();
    for (int i = 0; i < kPickCols; ++i) {
        grid->setColumnWidth(i, s.Widths[size_t(i)]);
        widths_[size_t(i)] = s.Widths[size_t(i)];
        grid->setColumnHidden(i, !s.Visible[size_t(i)]);
        h->moveSection(h->visualIndex(s.Order[size_t(i)]), i);
    }
    return true;
}

void TfrmGetVarName::FillGrid() {
    grid->setRowCount(0);
    if (!dict_) return;
    const QString g = cbGroup->currentText();
    const bool all = g.isEmpty() || g == QLatin1String("*");
    int row = 0;
    grid->setRowCount(dict_->GetCount());
    for (int i = 0; i < dict_->GetCount(); ++i) {
        const DictVar* v = dict_->GetItem(i);
        if (!all && ui::ToQ(v->VarGrpName) != g) continue;
        const QString cells[] = {QString::number(row + 1), QString::number(v->RefCNT), ui::ToQ(v->Name),
                                 ui::ToQ(GetVarTypeName(int(v->Type))), ui::ToQ(v->VarGrpName), ui::ToQ(v->Comment)};
        for (int c = 0; c < 6; ++c) grid->setItem(row, c, new QTableWidgetItem(cells[c]));
        ++row;
    }
    grid->setRowCount(row);
}

void TfrmGetVarName::SelectRow(int row) {
    if (row < 0 || row >= grid->rowCount()) row = grid->rowCount() > 0 ? 0 : -1;
    grid->setCurrentCell(row, kPickNameCol);
    RowChanged();
}

void TfrmGetVarName::RowChanged() {
    checking_ = true;
    lstProps->clear();
    lbPropInfo->clear();
    const int row = grid->currentRow();
    if (dict_ && row >= 0 && grid->item(row, kPickNameCol)) {
        for (const UString& key : PropertyKeys(*dict_, ui::FromQ(grid->item(row, kPickNameCol)->text()), flags_)) {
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
    for (int i = 0; i < lstProps->count(); ++i) lstProps->item(i)->setCheckState(i == index ? Qt::Checked : Qt::Unchecked);
    checking_ = false;
}

UString TfrmGetVarName::Execute(TDictMgr& dict, const UString& start, int filter, uint16_t flags) {
    dict_ = &dict;
    filter_ = filter;
    flags_ = flags;
    Answer.clear();
    {
        const QSignalBlocker b(cbGroup);
        cbGroup->clear();
        cbGroup->addItem(QStringLiteral("*"));
        std::set<UString> seen;
        for (int i = 0; i < dict.GetCount(); ++i)
            if (const UString& g = dict.GetItem(i)->VarGrpName; !g.empty() && seen.insert(g).second)
                cbGroup->addItem(ui::ToQ(g));
        const int idx = cbGroup->findText(lastGroup_);
        cbGroup->setCurrentIndex(idx >= 0 ? idx : 0);
    }
    FillGrid();
    plProps->setVisible(!HidesProps(flags));
    auto [var, key] = SplitVarName(start);
    if (!start.empty()) {
        int row = 0;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (ui::FromQ(grid->item(r, kPickNameCol)->text()) == var) row = r;
        SelectRow(row);
    } else {
        SelectRow(lastRow_);
    }
    if (!HidesProps(flags) && !key.empty())
        for (int i = 1; i < lstProps->count(); ++i)
            if (ui::FromQ(lstProps->item(i)->data(Qt::UserRole).toString()) == key) {
                lstProps->setCurrentRow(i);
                break;
            }
    const int r = ShowModal();
    dict_ = nullptr;
    return r == ui::mrOk ? Answer : UString();
}

void TfrmGetVarName::btnDlgOkClick() {
    if (!dict_) return;
    const int row = grid->currentRow();
    if (row < 0) {
        if (dict_->GetCount() == 0) {
            Answer.clear();
            SetModalResult(ui::mrOk);
        }
        return;
    }
    const UString name = ui::FromQ(grid->item(row, kPickNameCol)->text());
    if (!dict_->FindItem(name)) return;
    UString key;
    if (plProps->isVisibleTo(this))
        for (int i = 1; i < lstProps->count(); ++i)
            if (lstProps->item(i)->checkState() == Qt::Checked) {
                key = ui::FromQ(lstProps->item(i)->data(Qt::UserRole).toString());
                break;
            }
    bool refused = false;
    const UString a = PickAnswer(*dict_, name, key, filter_, refused);
    if (refused) {
        ui::ShowError(kVarTypeError);
        return;
    }
    if (a.empty()) return;
    Answer = a;
    shell::EditorIni().WriteString(kPickerGridSection, kWidthKey, GridState());
    SetModalResult(ui::mrOk);
}

void TfrmGetVarName::done(int r) {
    lastGroup_ = cbGroup->currentText();
    lastRow_ = grid->currentRow();
    TfrmCommonDlgBase::done(r);
}

namespace {
TfrmGetVarName* gPicker = nullptr;
}

TfrmGetVarName& VarPicker() {
    if (!gPicker) {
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
    if (!shell::DictMgr) return {};
    return VarPicker().Execute(*shell::DictMgr, start, filter, flags);
}

UString SelectVarName(int filter, uint16_t flags) { return SelectVarNameFrom(UString(), filter, flags); }

}  // namespace nd::dialogs
