/*
 * Edits one alarm definition in a modal dialog. The base class fills the variable name, type,
 * priority and group, and a virtual LoadFromItem/SaveToItem pair lets the discrete or numeric
 * subclass handle the rest. Execute loads the item and shows the dialog. On OK, btnDlgOkClick runs
 * SaveToItem before it writes priority and group; on Cancel, a copy taken before showing is put
 * back. The numeric dialog is built from frames, each tying a check box, a value edit and a
 * message edit to one flag bit, with click callbacks keeping dependent controls enabled. One
 * dialog of each kind is created on first use and reused.
 */
#include "AlarmEditForms.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "nd/numtext.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/numcheck.h"
#include "nd/ui/qtext.h"

namespace nd::alarms {

using ui::FromQ;
using ui::ToQ;

namespace {

// Shown by both SaveToItem overrides when no alarm kind is selected.
constexpr const char16_t* kMsgChooseOne = u"至少必须选择一种报警";
constexpr const char16_t* kMsgEmptyText = u"报警内容不可为空";
// Longest message any message edit accepts.
constexpr int kMaxMsg = 128;

// The new edit is owned by parent through Qt's parent-child ownership.
QLineEdit* Edit(QWidget* parent, int maxLen) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(maxLen);
    return e;
}

// Empty when the text does not parse as a number; the frames' Save methods treat that as an
// unchecked frame.
std::optional<double> Number(const QLineEdit* e) { return TextToFloat(FromQ(e->text())); }

}  // namespace

// ---- the common part

TfrmAlarmEdit::TfrmAlarmEdit(QWidget* parent) : TfrmCommonDlgBase(parent), body_(new QWidget(this)) {
    setWindowTitle(ToQ(u"报警编辑器"));
    // Subclasses add their own layouts to this vertical layout through Body()->layout(), so it
    // must stay a QVBoxLayout.
    auto* v = new QVBoxLayout(body_);
    auto* head = new QGridLayout;
    edtName = new QLineEdit(body_), edtName->setObjectName(QStringLiteral("edtName")), edtName->setReadOnly(true);
    edtType = new QLineEdit(body_), edtType->setObjectName(QStringLiteral("edtType")), edtType->setReadOnly(true);
    edtAlmPri = new QSpinBox(body_), edtAlmPri->setObjectName(QStringLiteral("edtAlmPri"));
    edtAlmPri->setRange(kMinAlarmPri, kMaxAlarmPri);
    cbAlmGrp = new QComboBox(body_), cbAlmGrp->setObjectName(QStringLiteral("cbAlmGrp"));
    head->addWidget(new QLabel(ToQ(u"变量名"), body_), 0, 0), head->addWidget(edtName, 0, 1);
    head->addWidget(new QLabel(ToQ(u"变量类型"), body_), 0, 2), head->addWidget(edtType, 0, 3);
    head->addWidget(new QLabel(ToQ(u"报警优先级"), body_), 1, 0), head->addWidget(edtAlmPri, 1, 1);
    head->addWidget(new QLabel(ToQ(u"报警组"), body_), 1, 2), head->addWidget(cbAlmGrp, 1, 3);
    v->addLayout(head);
}

// The dialogs are reused, so every control is reset here from item rather than relying on
// construction-time state.
bool TfrmAlarmEdit::Execute(TAlarmItem& item) {
    loading_ = true;
    item_ = &item;
    edtName->setText(ToQ(item.NameText()));
    // Without a dictionary, or when the name is not found, the type shown and the range both fall
    // back to the item's own Type.
    const DictVar* var = shell::DictMgr ? shell::DictMgr->FindItem(item.NameText()) : nullptr;
    edtType->setText(ToQ(GetVarTypeName(var ? int(var->Type) : item.Type)));
    range_ = var ? RangeOfVar(*var) : AlarmVarRange{item.Type == kAlmReal, false, 0, 0};
    // This runs before the backup is taken, so a zero priority stays raised to 1 even after
    // Cancel.
    if (item.Pri == 0) item.Pri = 1;
    edtAlmPri->setValue(item.Pri);
    cbAlmGrp->clear();
    cbAlmGrp->addItem(ToQ(u"(无)"));
    // Combo index 0 is the "none" entry and DisplayList entry 0 is skipped, so DisplayList
    // positions and combo positions line up; a negative IndexOf selects none.
    int index = 0;
    if (const TAlmGroupMgr* g = shell::AlmGroupMgr) {
        for (size_t i = 1; i < g->DisplayList().size(); ++i) cbAlmGrp->addItem(ToQ(g->DisplayList()[i]));
        index = std::max(0, g->IndexOf(item.GroupName));
    }
    cbAlmGrp->setCurrentIndex(index);
    LoadFromItem();
    loading_ = false;
    // Taken after loading, because SaveToItem can write parts of the item before a failed check
    // keeps the dialog open; restoring on Cancel undoes those partial writes.
    const TAlarmItem backup = item;
    if (ShowModal() == ui::mrOk) return true;
    item = backup;
    return false;
}

void TfrmAlarmEdit::btnDlgOkClick() {
    // On failure the dialog stays open and the item may already hold some new values.
    if (!SaveToItem()) return;
    item_->Pri = uint16_t(edtAlmPri->value());
    const int i = cbAlmGrp->currentIndex();
    // Index 0 stores an empty group name and GroupID 0; any other index stores the trimmed combo
    // text and the index itself as GroupID.
    item_->GroupName = i <= 0 ? UString() : Trim(FromQ(cbAlmGrp->currentText()));
    item_->GroupID = int16_t(std::max(i, 0));
    SetModalResult(ui::mrOk);
}

// ---- discrete

TfrmAlarmDiscEdit::TfrmAlarmDiscEdit(QWidget* parent) : TfrmAlarmEdit(parent), group_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("TfrmAlarmDiscEdit"));
    auto* grid = new QGridLayout;
    chkOpen = new QRadioButton(ToQ(u"开状态(值为1)报警"), Body());
    chkClose = new QRadioButton(ToQ(u"关状态(值为0)报警"), Body());
    chkChange = new QRadioButton(ToQ(u"变化报警"), Body());
    edtOpen = Edit(Body(), kMaxMsg), edtClose = Edit(Body(), kMaxMsg);
    edtOpenClose = Edit(Body(), kMaxMsg), edtCloseOpen = Edit(Body(), kMaxMsg);
    for (auto [w, n] : {std::pair<QWidget*, const char*>{chkOpen, "chkOpen"}, {chkClose, "chkClose"}, {chkChange, "chkChange"},
                        {edtOpen, "edtOpen"}, {edtClose, "edtClose"}, {edtOpenClose, "edtOpenClose"},
                        {edtCloseOpen, "edtCloseOpen"}})
        w->setObjectName(QString::fromLatin1(n));
    grid->addWidget(chkOpen, 0, 0), grid->addWidget(edtOpen, 0, 1, 1, 3);
    grid->addWidget(chkClose, 1, 0), grid->addWidget(edtClose, 1, 1, 1, 3);
    grid->addWidget(chkChange, 2, 0);
    grid->addWidget(new QLabel(ToQ(u"开到关"), Body()), 2, 1), grid->addWidget(edtOpenClose, 2, 2);
    grid->addWidget(new QLabel(ToQ(u"关到开"), Body()), 3, 1), grid->addWidget(edtCloseOpen, 3, 2);
    static_cast<QVBoxLayout*>(Body()->layout())->addLayout(grid);
    // The buttons share an exclusive group, so only one kind is selected, and every click re-runs
    // ApplyRule to enable the matching edits.
    for (QRadioButton* r : {chkOpen, chkClose, chkChange}) {
        group_->addButton(r);
        connect(r, &QRadioButton::clicked, this, [this] { ApplyRule(); });
    }
    Body()->adjustSize();
    // The window is sized from the body plus room for the OK and Cancel buttons, which are placed
    // at the bottom right.
    resize(Body()->width() + 20, Body()->height() + 60);
    PlaceButtons({width() - 180, height() - 35}, {width() - 90, height() - 35});
}

void TfrmAlarmDiscEdit::LoadFromItem() {
    // An exclusive group refuses to uncheck its checked button, so exclusivity is turned off to
    // clear the previous item's choice when Flag has no bit set.
    group_->setExclusive(false);
    chkOpen->setChecked(item_->Flag & AF_Open);
    chkClose->setChecked(item_->Flag & AF_Close);
    chkChange->setChecked(item_->Flag & AF_Change);
    group_->setExclusive(true);
    edtOpen->setText(ToQ(item_->sOpen)), edtClose->setText(ToQ(item_->sClose));
    edtOpenClose->setText(ToQ(item_->sOpenCLose)), edtCloseOpen->setText(ToQ(item_->sCloseOpen));
    // Also fills default texts for the checked kind when its edits are empty.
    ApplyRule();
}

// Each row ties an edit to the radio button that enables it; the change button drives two rows,
// one per direction.
void TfrmAlarmDiscEdit::ApplyRule() {
    const struct { QRadioButton* r; QLineEdit* e; const char16_t* def; } rows[] = {
        {chkOpen, edtOpen, u"开报警"}, {chkClose, edtClose, u"关报警"},
        {chkChange, edtOpenClose, u"开到关报警"}, {chkChange, edtCloseOpen, u"关到开报警"}};
    for (const auto& x : rows) {
        x.e->setEnabled(x.r->isChecked());
        // A default text is written only into an enabled, empty edit, so user text is never
        // overwritten.
        if (x.r->isChecked() && x.e->text().isEmpty()) x.e->setText(ToQ(x.def));
    }
}

bool TfrmAlarmDiscEdit::SaveToItem() {
    if (!chkOpen->isChecked() && !chkClose->isChecked() && !chkChange->isChecked()) {
        ui::ShowWarning(kMsgChooseOne);
        return false;
    }
    // Only one bit is stored, chosen in the order open, close, change.
    item_->Flag = chkOpen->isChecked() ? AF_Open : chkClose->isChecked() ? AF_Close : AF_Change;
    // For change alarms one non-empty direction is enough; for example, a filled open-to-close
    // text with an empty close-to-open text passes.
    const bool empty = chkChange->isChecked() ? edtOpenClose->text().isEmpty() && edtCloseOpen->text().isEmpty()
                                              : (chkOpen->isChecked() ? edtOpen : edtClose)->text().isEmpty();
    if (empty) {
        ui::ShowWarning(kMsgEmptyText);
        return false;
    }
    // Texts of kinds not selected are cleared, so the item keeps only the chosen kind's messages.
    if (!chkOpen->isChecked()) edtOpen->clear();
    if (!chkClose->isChecked()) edtClose->clear();
    if (!chkChange->isChecked()) edtOpenClose->clear(), edtCloseOpen->clear();
    item_->sOpen = FromQ(edtOpen->text()), item_->sClose = FromQ(edtClose->text());
    item_->sOpenCLose = FromQ(edtOpenClose->text()), item_->sCloseOpen = FromQ(edtCloseOpen->text());
    return true;
}

// ---- the frames

TfraAlmLevel::TfraAlmLevel(QWidget* parent, const QString& caption, uint16_t bit, const bool* isReal, double unchecked,
                           std::function<void()> onClick)
    : QWidget(parent), chk(new QCheckBox(caption, this)), edtVal(Edit(this, 12)), edtStr(Edit(this, kMaxMsg)),
      bit_(bit), isReal_(isReal), unchecked_(unchecked), onClick_(std::move(onClick)) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    chk->setMinimumWidth(90);
    h->addWidget(chk), h->addWidget(edtVal), h->addWidget(edtStr, 1);
    // Runs only on user clicks; Load does not call onClick_, so the owner must re-run its rules
    // after loading.
    connect(chk, &QCheckBox::clicked, this, [this] {
        Enable();
        // A newly checked frame with no message takes the check box caption as its message.
        if (chk->isChecked() && edtStr->text().isEmpty()) edtStr->setText(chk->text());
        if (onClick_) onClick_();
    });
}

void TfraAlmLevel::Enable() {
    edtVal->setEnabled(chk->isChecked());
    edtStr->setEnabled(chk->isChecked());
}

void TfraAlmLevel::Load(uint16_t flag, double value, const UString& msg) {
    // Checked from the frame's own bit in the shared flag word.
    chk->setChecked(flag & bit_);
    edtStr->setText(ToQ(msg));
    // An unchecked frame shows its default value (for example 10 for the lowest limit) instead of
    // the stored one.
    edtVal->setText(ToQ(FloatToText(chk->isChecked() ? value : unchecked_)));
    // The filter is rebuilt on each Load because isReal_ is read here and can differ between
    // items; the owner must set it before calling Load.
    delete filter_;
    filter_ = new ui::NumEditFilter(edtVal, *isReal_ ? ui::kNumSignedRealExp : ui::kNumSignedInt, 0, 0, 0, -1);
    Enable();
}

void TfraAlmLevel::Save(uint16_t& flag, double& value, UString& msg) {
    const auto v = Number(edtVal);
    // A value that does not parse unchecks the frame, so it then saves as unchecked.
    if (!v) chk->setChecked(false);
    if (chk->isChecked()) {
        value = *v, flag |= bit_, msg = FromQ(edtStr->text());
    } else {
        // Only this frame's bit is cleared, leaving the others in flag untouched.
        flag &= uint16_t(~bit_), msg.clear(), value = 0;
    }
}

// With seconds set, the frame edits a whole-second delay and its range label changes to match;
// otherwise it edits a percentage.
TfraAlmPercent::TfraAlmPercent(QWidget* parent, const QString& caption, uint16_t bit, bool hasMsg,
                               std::function<void()> onClick, bool seconds)
    : QWidget(parent), chk(new QCheckBox(caption, this)), edtVal(Edit(this, 6)), edtStr(Edit(this, kMaxMsg)),
      lbRange(new QLabel(ToQ(seconds ? u"(0-3600)" : u"(0-999.99)"), this)), bit_(bit), hasMsg_(hasMsg),
      onClick_(std::move(onClick)) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    chk->setMinimumWidth(90);
    h->addWidget(chk), h->addWidget(edtVal), h->addWidget(lbRange);
    if (hasMsg) h->addWidget(new QLabel(ToQ(u"报警信息"), this));
    h->addWidget(edtStr, 1);
    // Frames without a message keep the edit in the layout but hidden, and Save then gets a null
    // message pointer.
    edtStr->setVisible(hasMsg);
    if (seconds) new ui::NumEditFilter(edtVal, ui::kNumInt, 0, 0, kMaxAlarmDelay, 0);
    else new ui::NumEditFilter(edtVal, ui::kNumReal, 0, 0, 999.99, 2);
    connect(chk, &QCheckBox::clicked, this, [this] {
        Enable();
        if (hasMsg_ && chk->isChecked() && edtStr->text().isEmpty()) edtStr->setText(chk->text());
        if (onClick_) onClick_();
    });
}

// Edits are enabled only when the check box is both checked and enabled, so SetFrameEnabled(false)
// greys out a checked frame without unchecking it.
void TfraAlmPercent::Enable() {
    edtVal->setEnabled(chk->isChecked() && chk->isEnabled());
    edtStr->setEnabled(chk->isChecked() && chk->isEnabled());
}

void TfraAlmPercent::SetFrameEnabled(bool on) {
    chk->setEnabled(on);
    Enable();
}

void TfraAlmPercent::Load(uint16_t flag, double value, const UString& msg) {
    chk->setChecked(flag & bit_);
    // Unlike TfraAlmLevel::Load, this runs the owner's rule right after the check state changes.
    if (onClick_) onClick_();
    edtStr->setText(hasMsg_ ? ToQ(msg) : QString());
    // An unchecked frame shows 0.
    edtVal->setText(chk->isChecked() ? ToQ(FloatToText(value)) : QStringLiteral("0"));
    Enable();
}

void TfraAlmPercent::Save(uint16_t& flag, double& value, UString* msg) {
    // Save reads only the check state, not whether the frame is enabled, so a disabled but checked
    // frame still writes its bit.
    const auto v = Number(edtVal);
    // A percentage of 0 enables nothing.
    if (!v || *v == 0) chk->setChecked(false);
    // For example, a checked frame holding "0" ends up unchecked, with its bit cleared and value
    // 0.
    if (chk->isChecked()) {
        value = *v, flag |= bit_;
        if (msg) *msg = FromQ(edtStr->text());
    } else {
        flag &= uint16_t(~bit_), value = 0;
        if (msg) msg->clear();
    }
}

// ---- numeric

TfrmAlarmAnalogEdit::TfrmAlarmAnalogEdit(QWidget* parent) : TfrmAlarmEdit(parent) {
    setObjectName(QStringLiteral("TfrmAlarmAnalogEdit"));
    auto* v = static_cast<QVBoxLayout*>(Body()->layout());
    auto* limits = new QGroupBox(ToQ(u"界限报警"), Body());
    auto* lv = new QVBoxLayout(limits);
    auto* cols = new QHBoxLayout;
    cols->addSpacing(90), cols->addWidget(new QLabel(ToQ(u"界限值"), limits)), cols->addWidget(new QLabel(ToQ(u"报警信息"), limits), 1);
    lv->addLayout(cols);
    // Level frames re-run DelayRule on click, the two deviation frames re-run DeviationRule, and
    // the dead-band and delay frames have no callback.
    auto delay = [this] { DelayRule(); };
    auto deviation = [this] { DeviationRule(); };
    // The defaults shown when unchecked rise from the lowest to the highest limit: 10, 20, 40, 50.
    fraLL = new TfraAlmLevel(limits, ToQ(u"低低"), AF_LoLo, &isReal_, 10, delay);
    fraL = new TfraAlmLevel(limits, ToQ(u"低"), AF_Lo, &isReal_, 20, delay);
    fraH = new TfraAlmLevel(limits, ToQ(u"高"), AF_Hi, &isReal_, 40, delay);
    fraHH = new TfraAlmLevel(limits, ToQ(u"高高"), AF_HiHi, &isReal_, 50, delay);
    fraDead = new TfraAlmPercent(limits, ToQ(u"死区"), AF_Dead, false, nullptr);
    for (QWidget* w : {static_cast<QWidget*>(fraLL), static_cast<QWidget*>(fraL), static_cast<QWidget*>(fraH),
                       static_cast<QWidget*>(fraHH), static_cast<QWidget*>(fraDead)})
        lv->addWidget(w);
    auto* dev = new QGroupBox(ToQ(u"偏差百分比报警"), Body());
    auto* dv = new QVBoxLayout(dev);
    auto* target = new QHBoxLayout;
    edtDevTargetVal = Edit(dev, 12);
    edtDevTargetVal->setObjectName(QStringLiteral("edtDevTargetVal"));
    target->addWidget(new QLabel(ToQ(u"目标值"), dev)), target->addWidget(edtDevTargetVal), target->addStretch();
    dv->addLayout(target);
    fraDevL = new TfraAlmPercent(dev, ToQ(u"低偏差%"), AF_DevLo, true, deviation);
    fraDevH = new TfraAlmPercent(dev, ToQ(u"高偏差%"), AF_DevHi, true, deviation);
    fraDevDead = new TfraAlmPercent(dev, ToQ(u"死区%"), AF_DevDead, false, nullptr);
    dv->addWidget(fraDevL), dv->addWidget(fraDevH), dv->addWidget(fraDevDead);
    v->addWidget(limits), v->addWidget(dev);
    // A delay in seconds with no message, enabled by DelayRule only while some limit is checked.
    fraDelay = new TfraAlmPercent(Body(), ToQ(u"界限和偏差报警延时(秒)"), AF_Delay, false, nullptr, true);
    auto* roc = new QHBoxLayout;
    fraROC = new TfraAlmPercent(Body(), ToQ(u"变化率报警"), AF_ROC, true, [this] { TimeUnitRule(); });
    cbROCTimeUnit = new QComboBox(Body());
    cbROCTimeUnit->setObjectName(QStringLiteral("cbROCTimeUnit"));
    for (const char16_t* u : {u"秒", u"分钟", u"小时"}) cbROCTimeUnit->addItem(ToQ(u));
    roc->addWidget(fraROC, 1), roc->addWidget(new QLabel(ToQ(u"% /"), Body())), roc->addWidget(cbROCTimeUnit);
    v->addWidget(fraDelay), v->addLayout(roc);
    Body()->adjustSize();
    resize(Body()->width() + 20, Body()->height() + 60);
    PlaceButtons({width() - 180, height() - 35}, {width() - 90, height() - 35});
}

// The delay applies only to limit alarms, so it is enabled when any of the four limits is checked.
void TfrmAlarmAnalogEdit::DelayRule() {
    fraDelay->SetFrameEnabled(fraLL->Checked() || fraL->Checked() || fraH->Checked() || fraHH->Checked());
}

void TfrmAlarmAnalogEdit::DeviationRule() {
    const bool on = fraDevL->Checked() || fraDevH->Checked();
    fraDevDead->SetFrameEnabled(on);
    edtDevTargetVal->setEnabled(on);
    // A deviation needs a target, so an empty or zero target becomes 100 once either deviation is
    // checked; for example, an item stored with target 0 and low deviation on shows 100 after
    // loading.
    if (on && (edtDevTargetVal->text().isEmpty() || edtDevTargetVal->text() == QStringLiteral("0")))
        edtDevTargetVal->setText(QStringLiteral("100"));
}

// The unit matters only while the rate-of-change frame is checked.
void TfrmAlarmAnalogEdit::TimeUnitRule() { cbROCTimeUnit->setEnabled(fraROC->Checked()); }

void TfrmAlarmAnalogEdit::LoadFromItem() {
    // Set first, because each TfraAlmLevel::Load reads it to choose its number filter.
    isReal_ = item_->Type == kAlmReal;
    const TAlmNumTail& n = item_->Num;
    const uint16_t f = item_->Flag;
    fraLL->Load(f, n.vLoLo, item_->sLoLo), fraL->Load(f, n.vLo, item_->sLo);
    fraH->Load(f, n.vHi, item_->sHi), fraHH->Load(f, n.vHiHi, item_->sHiHi);
    fraDead->Load(f, n.vDead, u"");
    // Written before the deviation frames load, since their callbacks run DeviationRule, which
    // reads this text.
    edtDevTargetVal->setText(ToQ(FloatToText(n.vDevTarget)));
    // The target takes the keys of a limit of the variable's kind.
    delete targetFilter_;
    targetFilter_ = new ui::NumEditFilter(edtDevTargetVal, isReal_ ? ui::kNumSignedRealExp : ui::kNumSignedInt, 0, 0, 0, -1);
    fraDevL->Load(f, n.DevL, item_->sDevLo), fraDevH->Load(f, n.DevH, item_->sDevHi);
    fraDevDead->Load(f, n.vDevDead, u"");
    fraROC->Load(f, n.vROC, item_->sROC);
    fraDelay->Load(f, n.Delay, u"");
    // Kept within the three unit entries of the combo.
    cbROCTimeUnit->setCurrentIndex(std::clamp(n.ROCUnit, 0, 2));
    // Run again after all frames have loaded, because the callbacks fired during loading saw
    // partly loaded state, and the level frames fire none at all.
    DeviationRule();
    DelayRule();
    TimeUnitRule();
}

bool TfrmAlarmAnalogEdit::SaveToItem() {
    TAlarmItem& a = *item_;
    TAlmNumTail& n = a.Num;
    // Starting from zero means only the bits of checked frames survive, and any other bits of the
    // old Flag are dropped.
    uint16_t f = 0;
    UString none;
    fraLL->Save(f, n.vLoLo, a.sLoLo), fraL->Save(f, n.vLo, a.sLo);
    fraH->Save(f, n.vHi, a.sHi), fraHH->Save(f, n.vHiHi, a.sHiHi);
    fraDead->Save(f, n.vDead, nullptr);
    fraDevL->Save(f, n.DevL, &a.sDevLo), fraDevH->Save(f, n.DevH, &a.sDevHi);
    fraDevDead->Save(f, n.vDevDead, nullptr);
    fraROC->Save(f, n.vROC, &a.sROC);
    // The delay is edited as a double and truncated to whole seconds for storage.
    double delay = 0;
    fraDelay->Save(f, delay, nullptr);
    n.Delay = int32_t(std::trunc(delay));
    a.Flag = f;
    n.ROCUnit = cbROCTimeUnit->currentIndex();
    n.vDevTarget = TextToFloat(FromQ(edtDevTargetVal->text())).value_or(0);
    // The checks run after the item has been written; if one fails, the dialog stays open and
    // Cancel restores the backup.
    if (!(f & kAnyNumericAlarm)) {
        ui::ShowWarning(kMsgChooseOne);
        return false;
    }
    // Only the first reported error is shown.
    if (const auto errors = AlarmRuleErrors(a, range_); !errors.empty()) {
        ui::ShowError(errors.front());
        return false;
    }
    return true;
}

// ---- one dialog of each kind

namespace {
// Held as QPointer so a dialog deleted elsewhere reads as null and is created again on next use.
QPointer<TfrmAlarmDiscEdit> gDisc;
QPointer<TfrmAlarmAnalogEdit> gAnalog;
}  // namespace

TfrmAlarmDiscEdit& DiscAlarmDialog() {
    if (!gDisc) gDisc = new TfrmAlarmDiscEdit;
    return *gDisc;
}

TfrmAlarmAnalogEdit& AnalogAlarmDialog() {
    if (!gAnalog) gAnalog = new TfrmAlarmAnalogEdit;
    return *gAnalog;
}

// The pointers become null after delete, so a later call to DiscAlarmDialog or AnalogAlarmDialog
// builds fresh dialogs.
void DestroyAlarmDialogs() {
    delete gDisc;
    delete gAnalog;
}

// Every type other than kAlmDisc opens the numeric dialog; the parent argument is not used.
bool ExecuteAlarmEditor(TAlarmItem& item, QWidget*) {
    if (item.Type == kAlmDisc) return DiscAlarmDialog().Execute(item);
    return AnalogAlarmDialog().Execute(item);
}

}  // namespace nd::alarms
