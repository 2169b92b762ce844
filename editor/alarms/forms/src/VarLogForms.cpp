/*
 * Runs the dialog of one data record. `Execute` copies the record into `work_`, shows that copy
 * and returns it only after OK. The variable grid is a view of `work_.Vars` and `work_.DeadBands`.
 * Before anything refills the grid (add, delete, type switch, OK), `ReadGrid` pulls the edited
 * cells back into `work_`. `FillGrid` then redraws the grid from `work_`. `loading_` marks the
 * setup inside `Execute`, when the grid still holds a previous run's rows.
 */
#include "VarLogForms.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpressionValidator>

#include "nd/alarms/Seconds.h"
#include "nd/numtext.h"
#include "nd/shell/convert.h"
#include "nd/shell/names.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::alarms::forms {

// `pick_` takes a filter and a properties flag. When no picker is given, the add and
// select-variable buttons do nothing.
TfrmVarLogEdit::TfrmVarLogEdit(Picker pick, QWidget* parent) : TfrmCommonDlgBase(parent), pick_(std::move(pick)) {
    setObjectName("TfrmVarLogEdit");
    resize(401, 389);
    auto* holder = new QWidget(this);
    holder->setGeometry(0, 0, 401, 345);
    auto* l = new QGridLayout(holder);
    edtName = new QLineEdit;
    edtComment = new QLineEdit;
    l->addWidget(new QLabel(QStringLiteral("名称")), 0, 0);
    l->addWidget(edtName, 0, 1, 1, 3);
    l->addWidget(new QLabel(QStringLiteral("描述信息")), 1, 0);
    l->addWidget(edtComment, 1, 1, 1, 3);
    auto* ctrl = new QGroupBox(QStringLiteral("记录/停止控制"));
    auto* cl = new QGridLayout(ctrl);
    edtCtrlExp = new QLineEdit;
    btnSelCtrlVar = new QPushButton(QStringLiteral("选择变量"));
    cl->addWidget(new QLabel(QStringLiteral("下面表达式结果为真时记录")), 0, 0, 1, 2);
    cl->addWidget(edtCtrlExp, 1, 0);
    cl->addWidget(btnSelCtrlVar, 1, 1);
    l->addWidget(ctrl, 2, 0, 1, 4);
    auto* type = new QGroupBox(QStringLiteral("记录类型"));
    auto* tl = new QHBoxLayout(type);
    rdType0 = new QRadioButton(QStringLiteral("定时记录"));
    rdType1 = new QRadioButton(QStringLiteral("数据变化记录"));
    auto* bg = new QButtonGroup(this);
    bg->addButton(rdType0, 0);
    bg->addButton(rdType1, 1);
    tl->addWidget(rdType0);
    tl->addWidget(rdType1);
    l->addWidget(type, 3, 0, 1, 4);
    edtInterval = new QLineEdit;
    edtInterval->setMaxLength(3);
    // Accepts up to three digits, or an empty field. Any error in the text is reported later, when
    // OK runs `ReadSecondsWithUnit`.
    edtInterval->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), edtInterval));
    cbIntvFreq = new QComboBox;
    // The list position is the unit index. `Execute` shows it from `s.Unit`, and OK passes it back
    // to `ReadSecondsWithUnit`.
    cbIntvFreq->addItems({QStringLiteral("秒"), QStringLiteral("分"), QStringLiteral("时"), QStringLiteral("日")});
    l->addWidget(new QLabel(QStringLiteral("记录间隔")), 4, 0);
    l->addWidget(edtInterval, 4, 1);
    l->addWidget(cbIntvFreq, 4, 2);
    auto* vars = new QGroupBox(QStringLiteral("记录变量"));
    auto* vl = new QGridLayout(vars);
    sgVar = new QTableWidget;
    sgVar->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgVar->verticalHeader()->hide();
    btnAddVar = new QPushButton(QStringLiteral("添加"));
    btnDelVar = new QPushButton(QStringLiteral("删除"));
    vl->addWidget(sgVar, 0, 0, 2, 1);
    vl->addWidget(btnAddVar, 0, 1);
    vl->addWidget(btnDelVar, 1, 1);
    l->addWidget(vars, 5, 0, 1, 4);
    PlaceButtons({220, 352}, {310, 352});
    connect(btnDlgOk, &QPushButton::clicked, this, [this] { btnDlgOkClick(); });
    connect(btnAddVar, &QPushButton::clicked, this, [this] { btnAddVarClick(); });
    connect(btnDelVar, &QPushButton::clicked, this, [this] { btnDelVarClick(); });
    connect(btnSelCtrlVar, &QPushButton::clicked, this, [this] { btnSelCtrlVarClick(); });
    // `idClicked` reacts to user clicks, not to `setChecked`, so `Execute` calls `rdTypeClick`
    // itself.
    connect(bg, &QButtonGroup::idClicked, this, [this](int) { rdTypeClick(); });
}

CNdLogVar* TfrmVarLogEdit::Execute(CNdLogVar* record) {
    // Stops `rdTypeClick` from running `ReadGrid` at the next steps. That call would copy the grid
    // left from an earlier run into the fresh `work_`.
    loading_ = true;
    new_ = !record;
    record_ = record;
    work_ = record ? *record : CNdLogVar();
    if (new_) work_.Name = shell::MakeUniqueName(u"数据记录1");
    setWindowTitle(new_ ? QStringLiteral("新建数据记录") : QStringLiteral("数据记录编辑器"));
    edtName->setText(ui::ToQ(work_.Name));
    edtComment->setText(ui::ToQ(work_.Comment));
    edtCtrlExp->setText(ui::ToQ(work_.Ctrl.GetExpression()));
    (work_.isChangeLog ? rdType1 : rdType0)->setChecked(true);
    rdTypeClick();
    const SecondsWithUnit s = ShowSecondsWithUnit(work_.LogInterval);
    edtInterval->setText(QString::number(s.Value));
    cbIntvFreq->setCurrentIndex(s.Unit);
    loading_ = false;
    const bool ok = ShowModal() == QDialog::Accepted;
    CNdLogVar* result = nullptr;
    if (ok) {
        // A null record gets a new object for the caller; otherwise the passed record is
        // overwritten. Cancel returns null either way.
        result = record ? record : new CNdLogVar;
        *result = work_;
    }
    // `btnDlgOkClick` compares the name with `record_`, so `record_` is only set while the dialog
    // is shown.
    record_ = nullptr;
    return result;
}

// Rebuilds the grid from `work_`. Column 0 numbers the rows from 1 and column 1 holds the name;
// both are read-only. Column 2, the editable dead band, exists only for change records.
void TfrmVarLogEdit::FillGrid() {
    const bool change = work_.isChangeLog != 0;
    sgVar->clear();
    sgVar->setColumnCount(change ? 3 : 2);
    QStringList headers{QString(), QStringLiteral("变量")};
    if (change) headers << QStringLiteral("灵敏度");
    sgVar->setHorizontalHeaderLabels(headers);
    sgVar->setColumnWidth(0, 33), sgVar->setColumnWidth(1, 120);
    if (change) sgVar->setColumnWidth(2, 71);
    sgVar->setRowCount(int(work_.Vars.size()));
    for (int r = 0; r < int(work_.Vars.size()); ++r) {
        auto* n = new QTableWidgetItem(QString::asprintf("%i", r + 1));
        n->setFlags(n->flags() & ~Qt::ItemIsEditable);
        sgVar->setItem(r, 0, n);
        auto* v = new QTableWidgetItem(ui::ToQ(work_.Vars[size_t(r)]));
        v->setFlags(v->flags() & ~Qt::ItemIsEditable);
        sgVar->setItem(r, 1, v);
        if (change) {
            // `DeadBands` may be shorter than `Vars`; a missing band shows as 0.
            const double band = size_t(r) < work_.DeadBands.size() ? work_.DeadBands[size_t(r)] : 0.0;
            sgVar->setItem(r, 2, new QTableWidgetItem(ui::ToQ(FloatToText(band))));
        }
    }
    work_.VarNum = int32_t(work_.Vars.size());
}

bool TfrmVarLogEdit::ReadGrid() {
    // Reads the layout from the column count, not the radio buttons. After a type click the radio
    // has already changed but the grid still has the old columns.
    const bool change = sgVar->columnCount() > 2;
    std::vector<UString> names;
    std::vector<double> bands;
    for (int r = 0; r < sgVar->rowCount(); ++r) {
        names.push_back(ui::FromQ(sgVar->item(r, 1)->text()));
        // A timed record shows no dead bands: they are kept for a switch back.
        double band = size_t(r) < work_.DeadBands.size() ? work_.DeadBands[size_t(r)] : 0.0;
        if (change) {
            const QString t = sgVar->item(r, 2) ? sgVar->item(r, 2)->text().trimmed() : QString();
            // A blank cell counts as 0. For example, " 0.5 " gives 0.5, while "abc" shows an error
            // and moves to that cell.
            const auto x = t.isEmpty() ? std::optional<double>(0.0) : TextToFloat(ui::FromQ(t));
            if (!x) {
                ui::ShowError(ui::FromQ(t) + u"不是合法数字");
                sgVar->setCurrentCell(r, 2);
                return false;
            }
            band = *x;
        }
        bands.push_back(band);
    }
    // `work_` is replaced only after every row has been read, so a failed read leaves it
    // unchanged.
    work_.Vars = std::move(names);
    work_.DeadBands = std::move(bands);
    work_.VarNum = int32_t(work_.Vars.size());
    return true;
}

void TfrmVarLogEdit::btnAddVarClick() {
    // Filter 2 with properties shown. The duplicate test ignores case and looks at the grid before
    // `ReadGrid`, so a duplicate is refused without touching `work_`.
    const UString name = pick_ ? pick_(2, false) : UString();
    if (name.empty()) return;
    for (int r = 0; r < sgVar->rowCount(); ++r)
        if (EqualsNoCase(ui::FromQ(sgVar->item(r, 1)->text()), name)) {
            ui::ShowError(u"变量[" + name + u"]已存在，不可重复加入");
            return;
        }
    // Saves the edited bands before the grid is refilled. The new variable starts with band 0.
    if (!ReadGrid()) return;
    work_.Vars.push_back(name);
    work_.DeadBands.push_back(0.0);
    FillGrid();
}

void TfrmVarLogEdit::btnDelVarClick() {
    const int r = sgVar->currentRow();
    // After a successful `ReadGrid`, `DeadBands` is as long as `Vars`, so erasing at `r` in both
    // is in range.
    if (r < 0 || r >= sgVar->rowCount() || !ReadGrid()) return;
    work_.Vars.erase(work_.Vars.begin() + r);
    work_.DeadBands.erase(work_.DeadBands.begin() + r);
    FillGrid();
}

void TfrmVarLogEdit::btnSelCtrlVarClick() {
    const UString name = pick_ ? pick_(0, true) : UString();
    // Appends the picked name to the end of the expression, with no separator.
    if (!name.empty()) edtCtrlExp->setText(edtCtrlExp->text() + ui::ToQ(name));
}

void TfrmVarLogEdit::rdTypeClick() {
    // On a user click, the grid is read in its old layout. If a band is not a number, the radio
    // goes back to `work_`'s type and the grid stays as it is.
    if (!loading_ && !ReadGrid()) {
        (work_.isChangeLog ? rdType1 : rdType0)->setChecked(true);
        return;
    }
    work_.isChangeLog = TypeIndex();
    FillGrid();
    // The interval fields only apply to timed records.
    edtInterval->setEnabled(TypeIndex() == 0);
    cbIntvFreq->setEnabled(TypeIndex() == 0);
}

void TfrmVarLogEdit::btnDlgOkClick() {
    if (sgVar->rowCount() == 0) {
        ui::ShowError(u"不可以没有记录变量");
        return;
    }
    const UString name = ui::FromQ(edtName->text());
    // An existing record kept under its own name skips the name check. A nonzero `CheckPrjName`
    // result keeps the dialog open.
    if ((new_ || !record_ || name != record_->Name) && shell::CheckPrjName(name) != 0) return;
    int32_t interval;
    try {
        interval = ReadSecondsWithUnit(ui::FromQ(edtInterval->text()), cbIntvFreq->currentIndex());
    } catch (const shell::ConvertError& e) {
        ui::ShowError(e.Message());
        return;
    }
    // A timed record of 0 seconds would record on every tick.
    if (TypeIndex() == 0 && interval < 1) {
        ui::ShowError(u"记录间隔不可小于1秒");
        return;
    }
    // Every earlier check returns before `work_` is written, so a refused OK leaves the copy as it
    // was.
    if (!ReadGrid()) return;
    work_.Name = name;
    work_.Comment = ui::FromQ(edtComment->text());
    work_.Ctrl.SetExpression(ui::FromQ(edtCtrlExp->text()));
    work_.isChangeLog = TypeIndex();
    work_.LogInterval = interval;
    SetModalResult(QDialog::Accepted);
}

}  // namespace nd::alarms::forms
