/*
 * Builds the modal dialog that edits one schedule entry: its start and end, a rule page for each
 * repeat type, the holiday and delay flags, and the list of scripts to run. EditItem copies the
 * entry into w_, fills the controls while loading_ blocks the change handlers, and runs the
 * dialog. Changing the tab, or the month or year row, converts w_ with TNdSchdMgr::SetType and
 * shows it again through ShowRule. OK calls Confirm, which reads every control into a new item and
 * checks it. Only when Confirm succeeds is w_ replaced and copied back to the caller's entry.
 */
#include "TfrmSchdItemEdit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "SchdEditorCore.h"
#include "SchdQt.h"
#include "nd/codepage.h"
#include "nd/datetime.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/qtext.h"

namespace nd::schdedit {

using nd::ui::FromQ;
using nd::ui::ToQ;

namespace {

// Sunday comes first: item i of the weekly list stands for bit i of ParamY in ShowRule and
// Confirm.
const QStringList kWeekdays = {QStringLiteral("星期日"), QStringLiteral("星期一"), QStringLiteral("星期二"),
                               QStringLiteral("星期三"), QStringLiteral("星期四"), QStringLiteral("星期五"),
                               QStringLiteral("星期六")};
// The index, 0 to 4 with 4 meaning the last one, is stored in ParamY for types 4 and 6.
const QStringList kWhich = {QStringLiteral("第一个"), QStringLiteral("第二个"), QStringLiteral("第三个"),
                            QStringLiteral("第四个"), QStringLiteral("最后一个")};
// Seven weekdays plus "working day" and "rest day" make 9 entries. The index, 0 to 8, is stored in
// ParamW, which is why ShowRule clamps to 8.
const QStringList kKinds = kWeekdays + QStringList{QStringLiteral("工作日"), QStringLiteral("休息日")};
// The first entry of every script box. Confirm skips rows left on it.
const QString kNone = QStringLiteral("(无)");

// The range starts at 1, so no rule count or day can be set to 0 through these boxes.
QSpinBox* Spin(QWidget* parent, const char* name, int max) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(1, max);
    return s;
}

QComboBox* List(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

// The box is editable and holds 48 half-hour presets from 00:00 to 23:30. Whatever text ends up in
// it is parsed by ParseTimeOfDay in Confirm.
QComboBox* TimeBox(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    for (int i = 0; i < 48; ++i) c->addItem(QString::asprintf("%02d:%02d", i / 2, (i % 2) * 30));
    return c;
}

QDateEdit* DateBox(QWidget* parent, const char* name) {
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

// A row of labels and controls, as the rule pages read.
QHBoxLayout* Row(std::initializer_list<QWidget*> ws) {
    auto* h = new QHBoxLayout;
    for (QWidget* w : ws) h->addWidget(w);
    h->addStretch();
    return h;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// mgr_ is kept by reference, and its Scripts list fills every script box when a row is added.
TfrmSchdItemEdit::TfrmSchdItemEdit(TNdSchdMgr& mgr, QWidget* parent) : QDialog(parent), mgr_(mgr) {
    setObjectName(QStringLiteral("TfrmSchdItemEdit"));
    setWindowTitle(QStringLiteral("排程项编辑器"));
    auto* top = new QVBoxLayout(this);
    auto L = [this](const QString& t) { return new QLabel(t, this); };

    dtStart = DateBox(this, "dtStart");
    cbStartTime = TimeBox(this, "cbStartTime");
    top->addLayout(Row({L(QStringLiteral("任务开始时间")), dtStart, cbStartTime}));
    // The end controls share one panel, so a one-time entry can hide them all together. Confirm
    // ignores the end while the panel is hidden.
    pnlEnd = new QWidget(this);
    pnlEnd->setObjectName(QStringLiteral("pnlEnd"));
    dtEnd = DateBox(pnlEnd, "dtEnd");
    cbEndTime = TimeBox(pnlEnd, "cbEndTime");
    chkNoEnd = new QCheckBox(QStringLiteral("无结束时间"), pnlEnd);
    chkNoEnd->setObjectName(QStringLiteral("chkNoEnd"));
    auto* endRow = Row({new QLabel(QStringLiteral("任务结束时间"), pnlEnd), dtEnd, cbEndTime, chkNoEnd});
    endRow->setContentsMargins(0, 0, 0, 0);
    pnlEnd->setLayout(endRow);
    top->addWidget(pnlEnd);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    // The tabs must stay in this order: the tab index is the type for indexes 0 to 2, and
    // TypeOfPage and ShowRule rely on that.
    auto* once = new QWidget;
    (new QVBoxLayout(once))->addWidget(new QLabel(QStringLiteral("(无其他参数设置)"), once));
    pages->addTab(once, QStringLiteral("单次"));

    auto* day = new QWidget;
    spDays = Spin(day, "spDays", 999);
    (new QVBoxLayout(day))->addLayout(Row({new QLabel(QStringLiteral("每"), day), spDays, new QLabel(QStringLiteral("天执行一次"), day)}));
    pages->addTab(day, QStringLiteral("按天"));

    auto* week = new QWidget;
    spWeeks = Spin(week, "spWeeks", 999);
    lstWeekdays = new QListWidget(week);
    lstWeekdays->setObjectName(QStringLiteral("lstWeekdays"));
    for (const QString& n : kWeekdays) {
        auto* it = new QListWidgetItem(n, lstWeekdays);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    auto* wl = new QVBoxLayout(week);
    wl->addLayout(Row({new QLabel(QStringLiteral("每"), week), spWeeks, new QLabel(QStringLiteral("周的如下几天执行:"), week)}));
    wl->addWidget(lstWeekdays);
    pages->addTab(week, QStringLiteral("按周"));

    auto* month = new QWidget;
    // The month radios share the month page as parent and the year radios share the year page, so
    // each pair excludes only its partner.
    rbMonth1 = new QRadioButton(month);
    rbMonth2 = new QRadioButton(month);
    spMonths1 = Spin(month, "spMonths1", 99);
    spMonthDay = Spin(month, "spMonthDay", 31);
    spMonths2 = Spin(month, "spMonths2", 99);
    cbMonthWhich = List(month, "cbMonthWhich", kWhich);
    cbMonthKind = List(month, "cbMonthKind", kKinds);
    auto* ml = new QVBoxLayout(month);
    ml->addLayout(Row({rbMonth1, new QLabel(QStringLiteral("每"), month), spMonths1, new QLabel(QStringLiteral("个月的"), month),
                       spMonthDay, new QLabel(QStringLiteral("日执行"), month)}));
    ml->addLayout(Row({rbMonth2, new QLabel(QStringLiteral("每"), month), spMonths2, new QLabel(QStringLiteral("个月的"), month),
                       cbMonthWhich, cbMonthKind, new QLabel(QStringLiteral("执行"), month)}));
    pages->addTab(month, QStringLiteral("按月"));

    auto* year = new QWidget;
    rbYear1 = new QRadioButton(year);
    rbYear2 = new QRadioButton(year);
    spYearMonth1 = Spin(year, "spYearMonth1", 12);
    spYearDay = Spin(year, "spYearDay", 31);
    spYearMonth2 = Spin(year, "spYearMonth2", 12);
    cbYearWhich = List(year, "cbYearWhich", kWhich);
    cbYearKind = List(year, "cbYearKind", kKinds);
    auto* yl = new QVBoxLayout(year);
    yl->addLayout(Row({rbYear1, new QLabel(QStringLiteral("每年"), year), spYearMonth1, new QLabel(QStringLiteral("月"), year), spYearDay,
                       new QLabel(QStringLiteral("日执行"), year)}));
    yl->addLayout(Row({rbYear2, new QLabel(QStringLiteral("每年"), year), spYearMonth2, new QLabel(QStringLiteral("月的"), year),
                       cbYearWhich, cbYearKind, new QLabel(QStringLiteral("执行"), year)}));
    pages->addTab(year, QStringLiteral("按年"));
    top->addWidget(pages);

    chkHoliday = new QCheckBox(
        QStringLiteral("使用假期(除规定为“第XX个休息日”外，其他任务在假期都不执行。“第XX个工作日”也会除去假期)"), this);
    chkHoliday->setObjectName(QStringLiteral("chkHoliday"));
    chkDelay = new QCheckBox(QStringLiteral("延迟执行(如果在任务执行的时间未开机,则在开机后自动执行)"), this);
    chkDelay->setObjectName(QStringLiteral("chkDelay"));
    top->addWidget(chkHoliday);
    top->addWidget(chkDelay);

    grdScripts = new QTableWidget(0, 1, this);
    grdScripts->setObjectName(QStringLiteral("grdScripts"));
    grdScripts->setHorizontalHeaderLabels({QStringLiteral("执行脚本")});
    grdScripts->horizontalHeader()->setStretchLastSection(true);
    grdScripts->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdScripts->setSelectionMode(QAbstractItemView::SingleSelection);
    btnAddScript = new QPushButton(QStringLiteral("添加"), this);
    btnDelScript = new QPushButton(QStringLiteral("删除"), this);
    auto* sl = new QHBoxLayout;
    sl->addWidget(grdScripts);
    auto* sb = new QVBoxLayout;
    sb->addWidget(btnAddScript);
    sb->addWidget(btnDelScript);
    sb->addStretch();
    sl->addLayout(sb);
    top->addLayout(sl);

    btnOk = new QPushButton(QStringLiteral("确认"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnOk->setDefault(true);
    auto* bl = new QHBoxLayout;
    bl->addStretch();
    bl->addWidget(btnOk);
    bl->addWidget(btnCancel);
    top->addLayout(bl);

    connect(pages, &QTabWidget::currentChanged, this, [this] { OnRuleChanged(); });
    for (QRadioButton* r : {rbMonth1, rbMonth2, rbYear1, rbYear2})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) OnRuleChanged();
        });
    // This is tied to clicked, not toggled, so setChecked calls in EditItem do not run OnNoEnd.
    connect(chkNoEnd, &QCheckBox::clicked, this, [this] { OnNoEnd(); });
    connect(btnAddScript, &QPushButton::clicked, this, [this] { AddScriptRow(); });
    connect(btnDelScript, &QPushButton::clicked, this, [this] { DeleteScriptRow(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Works on the copy w_, so a cancelled dialog leaves e unchanged.
bool TfrmSchdItemEdit::EditItem(TSchdItem& e) {
    w_ = e;
    loading_ = true;
    dtStart->setDate(ToQDate(w_.tmStart));
    cbStartTime->setEditText(ToQ(FormatTime(w_.tmStart)));
    dtEnd->setDate(ToQDate(w_.tmEnd));
    cbEndTime->setEditText(ToQ(FormatTime(w_.tmEnd)));
    // A zero tmEnd means the entry has no end, and the end date and time boxes are disabled to
    // match.
    chkNoEnd->setChecked(w_.tmEnd == 0);
    dtEnd->setEnabled(!chkNoEnd->isChecked());
    cbEndTime->setEnabled(!chkNoEnd->isChecked());
    chkHoliday->setChecked(w_.UseHoliday != 0);
    chkDelay->setChecked(w_.DelayExec != 0);
    ShowRule();
    // The end panel is shown only for repeating entries, since type 0 runs once.
    pnlEnd->setVisible(w_.Type != 0);
    loading_ = false;
    FillScripts();
    if (nd::ui::ExecModal(*this) != QDialog::Accepted) return false;
    e = w_;
    return true;
}

// Saves and restores loading_, so the same code works under EditItem (set) and OnRuleChanged
// (clear). While it runs, the setCurrentIndex and setChecked calls here cannot re-enter
// OnRuleChanged.
void TfrmSchdItemEdit::ShowRule() {
    const bool was = loading_;
    loading_ = true;
    switch (w_.Type) {
    case 0: pages->setCurrentIndex(0); break;
    case 1:
        pages->setCurrentIndex(1);
        spDays->setValue(w_.ParamX);
        break;
    case 2:
        pages->setCurrentIndex(2);
        spWeeks->setValue(w_.ParamX);
        for (int i = 0; i < 7; ++i)
            lstWeekdays->item(i)->setCheckState((w_.ParamY >> i) & 1 ? Qt::Checked : Qt::Unchecked);
        break;
    case 3:
    case 4:
        pages->setCurrentIndex(3);
        (w_.Type == 3 ? rbMonth1 : rbMonth2)->setChecked(true);
        // Both month count boxes get ParamX, so switching rows keeps the count that was shown.
        spMonths1->setValue(w_.ParamX);
        spMonths2->setValue(w_.ParamX);
        if (w_.Type == 3) {
            spMonthDay->setValue(w_.ParamY);
        } else {
            // Clamping keeps a stored value outside the lists from leaving the box with no
            // selection.
            cbMonthWhich->setCurrentIndex(Clamp(w_.ParamY, 0, 4));
            cbMonthKind->setCurrentIndex(Clamp(w_.ParamW, 0, 8));
        }
        break;
    case 5:
    case 6:
        pages->setCurrentIndex(4);
        (w_.Type == 5 ? rbYear1 : rbYear2)->setChecked(true);
        spYearMonth1->setValue(w_.ParamX);
        spYearMonth2->setValue(w_.ParamX);
        if (w_.Type == 5) {
            spYearDay->setValue(w_.ParamY);
        } else {
            cbYearWhich->setCurrentIndex(Clamp(w_.ParamY, 0, 4));
            cbYearKind->setCurrentIndex(Clamp(w_.ParamW, 0, 8));
        }
        break;
    default: break;
    }
    loading_ = was;
}

// Maps a tab back to a type: tabs 0 to 2 are types 0 to 2, the month tab gives 3 or 4, and the
// year tab gives 5 or 6 depending on the row chosen.
int TfrmSchdItemEdit::TypeOfPage() const {
    switch (pages->currentIndex()) {
    case 3: return rbMonth1->isChecked() ? 3 : 4;
    case 4: return rbYear1->isChecked() ? 5 : 6;
    default: return pages->currentIndex();
    }
}

void TfrmSchdItemEdit::OnRuleChanged() {
    if (loading_) return;
    pnlEnd->setVisible(pages->currentIndex() != 0);
    // A page's first visit has no row chosen yet: row 1 it is.
    if (pages->currentIndex() == 3 && !rbMonth1->isChecked() && !rbMonth2->isChecked()) rbMonth1->setChecked(true);
    if (pages->currentIndex() == 4 && !rbYear1->isChecked() && !rbYear2->isChecked()) rbYear1->setChecked(true);
    // w_ is converted to the new type first, so ShowRule shows the parameters that the conversion
    // leaves.
    TNdSchdMgr::SetType(w_, TypeOfPage());
    ShowRule();
}

// Unticking "no end" suggests an end 365 days after the start date, with the end time left as it
// was. Ticking only disables the boxes; Confirm is where tmEnd becomes 0.
void TfrmSchdItemEdit::OnNoEnd() {
    if (loading_) return;
    loading_ = true;
    const bool open = !chkNoEnd->isChecked();
    dtEnd->setEnabled(open);
    cbEndTime->setEnabled(open);
    if (open) dtEnd->setDate(dtStart->date().addDays(365));
    loading_ = false;
}

// One row is added for each script line, and an entry without scripts still gets one default row.
void TfrmSchdItemEdit::FillScripts() {
    grdScripts->setRowCount(0);
    for (const UString& line : SplitLines(w_.ScriptText())) AddScriptRow(ToQ(line));
    if (grdScripts->rowCount() == 0) AddScriptRow();
}

void TfrmSchdItemEdit::AddScriptRow(const QString& text) {
    auto* c = new QComboBox(grdScripts);
    c->addItem(kNone);
    for (const UString& s : mgr_.Scripts) c->addItem(ToQ(s));
    // findText gives -1 for text that is not listed. When text is empty, -1 is kept, so the box
    // shows no choice.
    int i = c->findText(text);
    if (i < 0 && !text.isEmpty()) {
        c->addItem(text);  // a name the list does not hold (any more) stays as it was
        i = c->count() - 1;
    }
    c->setCurrentIndex(i);
    const int row = grdScripts->rowCount();
    grdScripts->insertRow(row);
    grdScripts->setCellWidget(row, 0, c);
}

// A new row starts on the first known script, or blank when the project has no scripts.
void TfrmSchdItemEdit::AddScriptRow() { AddScriptRow(mgr_.Scripts.empty() ? QString() : ToQ(mgr_.Scripts.front())); }

void TfrmSchdItemEdit::DeleteScriptRow() {
    const int r = grdScripts->currentRow();
    if (r >= 0 && r < grdScripts->rowCount()) grdScripts->removeRow(r);
}

// The cast relies on AddScriptRow having put a combo box in column 0 of every row.
QComboBox* TfrmSchdItemEdit::ScriptCell(int row) const { return static_cast<QComboBox*>(grdScripts->cellWidget(row, 0)); }

// Returns an empty string on success, or else the message to show. w_ changes only at the end, so
// a failed check leaves it as it was. Example: date 2024-05-01 with "8:30" gives that day's number
// + 0.3542.
QString TfrmSchdItemEdit::Confirm() {
    TSchdItem n = w_;
    const auto start = ParseTimeOfDay(FromQ(cbStartTime->currentText()));
    if (!start) return QStringLiteral("'%1' is not a valid time").arg(cbStartTime->currentText());
    n.tmStart = FromQDate(dtStart->date()) + *start;
    // An end of 0 means no end. It is kept when the end panel is hidden or "no end" is ticked.
    n.tmEnd = 0;
    if (!pnlEnd->isHidden() && !chkNoEnd->isChecked()) {
        const auto end = ParseTimeOfDay(FromQ(cbEndTime->currentText()));
        if (!end) return QStringLiteral("'%1' is not a valid time").arg(cbEndTime->currentText());
        n.tmEnd = FromQDate(dtEnd->date()) + *end;
        // An end equal to the start is also refused.
        if (n.tmEnd <= n.tmStart) return QStringLiteral("任务结束时间必须晚于任务开始时间");
    }
    n.UseHoliday = chkHoliday->isChecked() ? 1 : 0;
    n.DelayExec = chkDelay->isChecked() ? 1 : 0;
    n.Type = TypeOfPage();
    // All parameters are cleared first, so values from pages not in use are not carried over.
    n.ParamX = n.ParamY = n.ParamW = 0;
    switch (n.Type) {
    case 1: n.ParamX = spDays->value(); break;
    case 2:
        n.ParamX = spWeeks->value();
        for (int i = 0; i < 7; ++i)
            if (lstWeekdays->item(i)->checkState() == Qt::Checked) n.ParamY |= 1 << i;
        break;
    case 3:
        n.ParamX = spMonths1->value();
        n.ParamY = spMonthDay->value();
        break;
    case 4:
        n.ParamX = spMonths2->value();
        n.ParamY = cbMonthWhich->currentIndex();
        n.ParamW = cbMonthKind->currentIndex();
        break;
    case 5:
        n.ParamX = spYearMonth1->value();
        n.ParamY = spYearDay->value();
        break;
    case 6:
        n.ParamX = spYearMonth2->value();
        n.ParamY = cbYearWhich->currentIndex();
        n.ParamW = cbYearKind->currentIndex();
        break;
    default: break;
    }
    // AlignStart is given the whole new item, and its false result refuses the entry.
    if (!TNdSchdMgr::AlignStart(n)) return QStringLiteral("Invalid argument to date encode");
    UString text;
    for (int r = 0; r < grdScripts->rowCount(); ++r) {
        // A row with no selection contributes an empty name.
        const QString s = ScriptCell(r)->currentIndex() < 0 ? QString() : ScriptCell(r)->currentText();
        if (s == kNone) continue;
        // Each chosen script becomes one line ending in CR LF.
        text += FromQ(s) + u"\r\n";
    }
    n.SetScript(text);
    w_ = n;
    return {};
}

// A failed check shows the reason under the dialog's own title and leaves the dialog open for
// correction.
void TfrmSchdItemEdit::OnOk() {
    const QString why = Confirm();
    if (!why.isEmpty()) {
        ErrorBox(this, windowTitle(), why);
        return;
    }
    accept();
}

}  // namespace nd::schdedit
