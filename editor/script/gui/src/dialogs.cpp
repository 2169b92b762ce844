/*
 * Builds two modal editors for application script items, one for event scripts and one for global
 * hot keys, and the AppScriptForms adapter that routes the manager's requests to them and to
 * shared input helpers. Each Edit call either fills its form from a given item or makes a new
 * default item, shows the form modally, and hands the item back only on OK. A new item that is
 * cancelled is freed by its unique_ptr. The OK handlers validate the input and write it into
 * item_, which is set only while the form is showing. Both forms are single instances reached
 * through OneForm.
 */
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "nd/numtext.h"
#include "nd/script/gui/one_form.h"
#include "nd/script/gui/script_forms.h"
#include "nd/script/hotkey.h"
#include "nd/shell/convert.h"
#include "nd/ui/inpbox.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/numedit.h"
#include "nd/ui/qtext.h"
#include "nd/ui/vkeys.h"

namespace nd::script {

using ui::FromQ;
using ui::ToQ;

namespace {

void CentreOnDesktop(QWidget& w) {
    // Centres on the primary screen's usable area; with no primary screen the position is left
    // unchanged.
    if (QScreen* s = QGuiApplication::primaryScreen()) w.move(s->availableGeometry().center() - w.rect().center());
}

}  // namespace

// ---- event scripts ----

TfrmEventScrEdit::TfrmEventScrEdit(QWidget* parent) : TfrmCommonDlgBase(parent) {
    setObjectName(QStringLiteral("TfrmEventScrEdit"));
    setWindowTitle(ToQ(u"事件脚本属性编辑器"));
    setFixedSize(460, 250);
    PlaceButtons(QPoint(290, 212), QPoint(374, 212));
    auto* l1 = new QLabel(ToQ(u"计算表达式："), this);
    l1->setGeometry(12, 12, 120, 22);
    edtExp = new QLineEdit(this);
    edtExp->setObjectName(QStringLiteral("edtExp"));
    edtExp->setGeometry(12, 36, 340, 24);
    btnVar = new QPushButton(ToQ(u"选择变量"), this);
    btnVar->setObjectName(QStringLiteral("btnVar"));
    btnVar->setGeometry(360, 36, 88, 24);
    auto* group = new QGroupBox(ToQ(u"执行条件"), this);
    group->setObjectName(QStringLiteral("rdType"));
    group->setGeometry(12, 70, 436, 90);
    auto* grid = new QGridLayout(group);
    // Five triggers are laid out three to a row; radio button i stands for trigger number i+1, as
    // passed to GetScrTriggerName.
    for (int i = 0; i < 5; ++i) {
        rdType[i] = new QRadioButton(ToQ(GetScrTriggerName(i + 1)), group);
        grid->addWidget(rdType[i], i / 3, i % 3);
        // Every toggle re-evaluates the checked trigger, so the period box follows the selection.
        connect(rdType[i], &QRadioButton::toggled, this, [this] { FollowTrigger(); });
    }
    auto* l2 = new QLabel(ToQ(u"持续间隔(毫秒)："), this);
    l2->setGeometry(12, 172, 130, 24);
    edtTime = new QLineEdit(QStringLiteral("500"), this);
    edtTime->setObjectName(QStringLiteral("edtTime"));
    edtTime->setGeometry(146, 172, 100, 24);
    // The same 500, 15, 60000, 0 arguments are given to CheckNumText in btnDlgOkClick, so typing
    // and the OK check apply one rule.
    new ui::NumEditFilter(edtTime, ui::kNumInt, 500, 15, 60000, 0);
    connect(btnVar, &QPushButton::clicked, this, [this] {
        // Without a variable picker in the context the button does nothing; a picked name is
        // appended to the end of the expression, not inserted at the cursor.
        if (!FormsContext().SelectVarName) return;
        const UString name = FormsContext().SelectVarName(0, u"");
        if (!name.empty()) edtExp->setText(edtExp->text() + ToQ(name));
    });
}

// Only trigger numbers 3 and 4 use a period, so the box is disabled for the other three.
void TfrmEventScrEdit::FollowTrigger() { edtTime->setEnabled(rdType[2]->isChecked() || rdType[3]->isChecked()); }

CNdAppScrptItem* TfrmEventScrEdit::Edit(CNdAppScrptItem* item) {
    // Owns a freshly made item until OK. On cancel that item is deleted when the function returns;
    // an item passed in by the caller is never owned here.
    std::unique_ptr<CNdAppScrptItem> made;
    if (!item) {
        made = std::make_unique<CNdAppScrptItem>();
        made->ScrType = SCR_EVENT;
        made->PropTime = 500;
        made->PropInt = strTrue;
        item = made.get();
    }
    item_ = item;
    edtExp->setText(ToQ(item->PropStr));
    // Clamps the stored trigger into 1..5 so a bad value still picks a button inside rdType. For
    // example, 0 selects the first button and 9 the fifth.
    rdType[std::clamp(item->PropInt, 1, 5) - 1]->setChecked(true);
    edtTime->setText(QString::number(item->PropTime));
    FollowTrigger();
    CentreOnDesktop(*this);
    const int r = ShowModal();
    item_ = nullptr;
    if (r != ui::mrOk) return nullptr;
    // Ownership of a new item passes to the caller; for a caller's item, made is empty and this
    // does nothing.
    made.release();
    return item;
}

void TfrmEventScrEdit::btnDlgOkClick() {
    // The exit check of the period runs also when OK is pressed with the box focused.
    UString period = FromQ(edtTime->text());
    // The period text is normalised before it is parsed, so StrToIntChecked below sees the checked
    // form.
    ui::CheckNumText(ui::kNumInt, period, 500, 15, 60000, 0);
    edtTime->setText(ToQ(period));
    const UString exp = FromQ(edtExp->text());
    // Uses the context's checker when one is set, otherwise the global one.
    TExpChk& chk = FormsContext().Checker ? *FormsContext().Checker : GlobalExpChk();
    int32_t s = 0, e = 0;
    // A bad expression keeps the dialog open and leaves the item untouched, because nothing is
    // written to it before this check.
    if (TExpChk::CheckNumExpr(chk, exp, s, e) != 0) {
        ui::ShowError(u"非法表达式");
        return;
    }
    // Falls back to trigger 1 when no button is checked.
    int trigger = 1;
    for (int i = 0; i < 5; ++i)
        if (rdType[i]->isChecked()) trigger = i + 1;
    item_->PropStr = exp;
    item_->PropInt = trigger;
    item_->PropTime = shell::StrToIntChecked(period);
    // Reached only with a valid expression, so the item is written in full or not at all.
    SetModalResult(ui::mrOk);
}

// ---- hot keys ----

TfrmHotkeyEdit::TfrmHotkeyEdit(QWidget* parent) : TfrmCommonDlgBase(parent) {
    setObjectName(QStringLiteral("TfrmHotkeyEdit"));
    setWindowTitle(ToQ(u"全局热键属性编辑器"));
    setFixedSize(408, 190);
    PlaceButtons(QPoint(240, 152), QPoint(324, 152));
    auto* l1 = new QLabel(ToQ(u"全局热键(在下面的框内按键即可)"), this);
    l1->setGeometry(12, 12, 300, 22);
    edtHotKey = new QLineEdit(this);
    edtHotKey->setObjectName(QStringLiteral("edtHotKey"));
    // Read-only because keys are captured by eventFilter and turned into a code, not typed as
    // text.
    edtHotKey->setReadOnly(true);
    edtHotKey->setGeometry(12, 36, 290, 24);
    btnClear = new QPushButton(ToQ(u"清除"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setGeometry(310, 36, 86, 24);
    auto* l2 = new QLabel(ToQ(u"安全组"), this);
    l2->setGeometry(12, 76, 80, 22);
    cbGroup = new QComboBox(this);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    cbGroup->setGeometry(12, 100, 290, 24);
    connect(btnClear, &QPushButton::clicked, this, [this] {
        // Code 0 is refused by btnDlgOkClick, so after clearing, a key must be pressed again
        // before OK.
        code_ = 0;
        edtHotKey->setText(ToQ(HotkeyToText(0)));
    });
}

// Packs a key press into code_: the low 13 bits hold the key code, 0x2000 Shift, 0x4000 Ctrl and
// 0x8000 Alt. Codes 16, 17 and 18 add their own flag, and pressing one of them while a modifier is
// held does not replace the key bits. For example, holding Ctrl and pressing 65 gives 65|0x4000 =
// 0x4041.
void TfrmHotkeyEdit::TakeKey(int vk, Qt::KeyboardModifiers mods) {
    const bool modifierKey = vk >= 16 && vk <= 18;
    if (vk == 16) mods |= Qt::ShiftModifier;
    if (vk == 17) mods |= Qt::ControlModifier;
    if (vk == 18) mods |= Qt::AltModifier;
    const bool held = mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (!held || !modifierKey) code_ = uint16_t(vk & 0x1FFF);
    // A code kept from an earlier press still has its flags, so it is dropped here and only the
    // current flags remain. For example, 0x2041 kept while Ctrl is pressed becomes 0, and then
    // 0x6000.
    if (code_ > 0x1FFF) code_ = 0;
    if (mods & Qt::ControlModifier) code_ |= 0x4000;
    if (mods & Qt::ShiftModifier) code_ |= 0x2000;
    if (mods & Qt::AltModifier) code_ |= 0x8000;
    edtHotKey->setText(ToQ(HotkeyToText(code_)));
}

bool TfrmHotkeyEdit::eventFilter(QObject* watched, QEvent* event) {
    // Installed on the whole application by Edit. It takes only presses aimed at this form or its
    // children, and consumes them, so Enter and Escape also become hot keys instead of closing the
    // form.
    if (event->type() == QEvent::KeyPress && isVisible()) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && (w == this || isAncestorOf(w))) {
            auto* k = static_cast<QKeyEvent*>(event);
            // Auto-repeat is swallowed so that holding a key does not run TakeKey again.
            if (k->isAutoRepeat()) return true;
            TakeKey(ui::VkFromKeyEvent(*k), k->modifiers());
            return true;
        }
    }
    return TfrmCommonDlgBase::eventFilter(watched, event);
}

CNdAppScrptItem* TfrmHotkeyEdit::Edit(TAppScriptMgr* mgr, CNdAppScrptItem* item) {
    std::unique_ptr<CNdAppScrptItem> made;
    if (!item) {
        made = std::make_unique<CNdAppScrptItem>();
        made->ScrType = SCR_HOTKEY;
        item = made.get();
    }
    mgr_ = mgr;
    item_ = item;
    // Same layout as TakeKey builds: key in the low 13 bits, modifier flags above.
    code_ = uint16_t(item->HotKey);
    edtHotKey->setText(ToQ(HotkeyToText(code_)));
    cbGroup->clear();
    cbGroup->addItem(ToQ(u"(无)"));
    // Holds a stored group id that cannot be shown in the list. If the first entry is still
    // selected on OK, this id is written back unchanged.
    staleGroup_ = 0;
    if (const SecurityGroupNames* g = FormsContext().Groups) {
        for (const auto& n : g->GetGroupNames()) cbGroup->addItem(ToQ(n));
        if (item->Group != 0) {
            const UString name = g->FindGroupById(item->Group);
            const int at = name.empty() ? -1 : cbGroup->findText(ToQ(name));
            // Index 0 is the first entry added above, so only a name found at 1 or later is
            // selected.
            if (at > 0) cbGroup->setCurrentIndex(at);
            else staleGroup_ = item->Group;  // kept, and reported when compiled
        }
    } else {
        staleGroup_ = item->Group;
    }
    CentreOnDesktop(*this);
    // The application-wide filter lives only for the modal loop and is removed right after it.
    qApp->installEventFilter(this);
    const int r = ShowModal();
    qApp->removeEventFilter(this);
    mgr_ = nullptr;
    item_ = nullptr;
    if (r != ui::mrOk) return nullptr;
    made.release();
    return item;
}

void TfrmHotkeyEdit::btnDlgOkClick() {
    if (code_ == 0) {
        ui::ShowError(u"不可以没有热键");
        return;
    }
    const int key = code_ & 0x1FFF;
    // Key bits of 0 mean flags only, as after pressing Ctrl alone, which gives 0x4000.
    if (key == 0 || key == 20) {
        ui::ShowError(u"不支持的热键");
        return;
    }
    // Compared by code: keys without a name show the same text.
    if (mgr_) {
        // A match is refused unless it is the item being edited, so saving an item with its own
        // unchanged key passes.
        const int at = mgr_->IndexOfHotKey(code_);
        if (at >= 0 && (*mgr_->List(SCR_HOTKEY))[size_t(at)].get() != item_) {
            ui::ShowError(u"热键不可重复");
            return;
        }
    }
    item_->HotKey = int16_t(code_);
    item_->PropStr = HotkeyToText(code_);
    int16_t group = 0;
    // A named group is looked up by its text; a missing group list or an id that is not positive
    // gives group 0.
    if (cbGroup->currentIndex() > 0) {
        const SecurityGroupNames* g = FormsContext().Groups;
        const int32_t id = g ? g->FindGroupId(FromQ(cbGroup->currentText())) : -1;
        group = id > 0 ? int16_t(id) : 0;
    } else {
        // With the first entry selected, keeps the unresolved id found in Edit, which is 0 when
        // there was none.
        group = staleGroup_;
    }
    item_->Group = group;
    SetModalResult(ui::mrOk);
}

// ---- the system-script manager's windows ----

bool AppScriptForms::InputText(const UString& prompt, UString& value) { return ui::InputText(prompt, value); }

bool AppScriptForms::InputNewText(const UString& prompt, const UString& initial, UString& result) {
    return ui::InputNewText(prompt, initial, result);
}

UString AppScriptForms::SelectVarName(int typeFilter, int, const UString& initial) {
    const auto& pick = FormsContext().SelectVarName;
    return pick ? pick(typeFilter, initial) : UString();
}

CNdAppScrptItem* AppScriptForms::EditHotkeyScriptItem(CNdAppScrptItem* item) {
    // Passes the manager so the hot-key form can reject keys already used by other items.
    return HotkeyEditForm().Edit(mgr_, item);
}

CNdAppScrptItem* AppScriptForms::EditEventScriptItem(CNdAppScrptItem* item) { return EventScrEditForm().Edit(item); }

bool AppScriptForms::EditScriptText(const UString& title, UString& text) { return script::EditScriptText(title, text); }

// Each form exists once and is reused on every call.
TfrmEventScrEdit& EventScrEditForm() { return OneForm<TfrmEventScrEdit>(); }
TfrmHotkeyEdit& HotkeyEditForm() { return OneForm<TfrmHotkeyEdit>(); }

}  // namespace nd::script
