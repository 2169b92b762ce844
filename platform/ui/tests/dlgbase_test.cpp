/*
 * Tests TfrmCommonDlgBase through a small derived dialog, and tests the input-box helpers, by
 * scripting user actions with DialogHook. Each queued answer is used by the next dialog shown,
 * including dialogs nested inside another, and Shown() records each dialog's name, caption, text,
 * buttons, default button and result in the order they appeared.
 */
#include "nd/ui/dlgbase.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "nd/ui/dialoghook.h"
#include "nd/ui/inpbox.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace {

using nd::UString;
using nd::ui::DialogHook;

// A derived dialog whose OK closes only with a non-empty name.
class NameDialog : public nd::ui::TfrmCommonDlgBase {
 public:
    NameDialog() {
        setObjectName(QStringLiteral("NameDialog"));
        edit = new QLineEdit(this);
        edit->setGeometry(10, 10, 200, 23);
    }
    QLineEdit* edit;

 protected:
    // Overrides the OK handler so that an empty name shows a warning and keeps the dialog open;
    // only a non-empty name sets mrOk.
    void btnDlgOkClick() override {
        if (edit->text().isEmpty()) {
            nd::ui::ShowWarning(u"名称不可为空！");
            return;
        }
        SetModalResult(nd::ui::mrOk);
    }
};

TEST(DialogBase, EscAndCancelCloseWithCancel) {
    NameDialog dlg;
    DialogHook hook;
    hook.Answer(DialogHook::Key(Qt::Key_Escape));
    hook.Answer(DialogHook::Click(u"取消"));
    hook.Answer(DialogHook::TitleBarClose());
    // The three queued answers are used by three separate ShowModal calls, one each, and all three
    // ways of closing give mrCancel.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dlg.ShowModal(), nd::ui::mrCancel);
    EXPECT_EQ(hook.Shown()[0].buttons, (std::vector<UString>{u"确认", u"取消"}));
    EXPECT_EQ(hook.Shown()[0].defaultButton, u"确认");
}

TEST(DialogBase, EnterClosesOnlyWhenTheDialogsChecksPass) {
    NameDialog dlg;
    DialogHook hook;
    // The first answer runs on NameDialog; the warning it opens is a nested dialog that takes the
    // second answer, and the third then completes NameDialog.
    hook.Answer(DialogHook::Key(Qt::Key_Return));  // empty: a warning, the dialog stays
    hook.Answer(DialogHook::Click(u"确定"));        // the warning
    hook.Answer({DialogHook::Type(u"Pump1"), DialogHook::Key(Qt::Key_Enter)});
    EXPECT_EQ(dlg.ShowModal(), nd::ui::mrOk);
    // NameDialog appears first, so it is entry 0 and the warning is entry 1.
    ASSERT_EQ(hook.Shown().size(), 2u);
    EXPECT_EQ(hook.Shown()[1].caption, u"警告");
    EXPECT_EQ(hook.Shown()[0].result, nd::ui::mrOk);
    EXPECT_EQ(nd::ui::FromQ(dlg.edit->text()), u"Pump1");
}

TEST(DialogBase, ButtonsKeepTheirPlaceFromTheBottomRight) {
    NameDialog dlg;
    dlg.setFixedSize(508, 312);
    dlg.show();  // a hidden widget gets its resize when shown
    // The expected positions sit 168 and 84 pixels from the right edge and 36 from the bottom of
    // the 508 by 312 dialog.
    EXPECT_EQ(dlg.btnDlgOk->pos(), QPoint(340, 276));
    EXPECT_EQ(dlg.btnDlgCancel->pos(), QPoint(424, 276));
}

// One scripted input-box run, with the expected outcome of InputText and of InputNewText for the
// same starting text and answer.
struct InputCase {
    const char16_t* initial;
    std::vector<nd::ui::DialogAction> answer;
    bool inputText;      // InputText's answer
    UString textAfter;   // InputText's value afterwards
    bool inputNewText;   // InputNewText's answer
};

TEST(InputBox, OkCancelAndTheUnchangedTextRule) {
    const InputCase cases[] = {
        {u"组1", {DialogHook::Click(u"确认")}, true, u"组1", false},  // unchanged text: no new text
        {u"组1", {DialogHook::Type(u"组2"), DialogHook::Click(u"确认")}, true, u"组2", true},
        {u"组1", {DialogHook::Type(u" 组1"), DialogHook::Key(Qt::Key_Return)}, true, u" 组1", true},  // not trimmed
        {u"组1", {DialogHook::Type(u""), DialogHook::Click(u"确认")}, true, u"", true},
        {u"组1", {DialogHook::Type(u"组2"), DialogHook::Click(u"取消")}, false, u"组1", false},
        {u"组1", {DialogHook::Type(u"组2"), DialogHook::TitleBarClose()}, false, u"组1", false},
    };
    for (const InputCase& c : cases) {
        DialogHook hook;
        // Each dialog gets the whole action list as one answer; the visibility check stops the
        // remaining actions once the dialog has closed. The list is queued again for the second
        // call.
        auto queue = [&] {
            std::vector<nd::ui::DialogAction> all = c.answer;
            hook.Answer([all](QDialog& d) { for (const auto& a : all) if (d.isVisible()) a(d); });
        };
        queue();
        UString value = c.initial;
        EXPECT_EQ(nd::ui::InputText(u"请输入新的组名", value), c.inputText);
        EXPECT_EQ(value, c.textAfter);
        queue();
        UString result = u"untouched";
        EXPECT_EQ(nd::ui::InputNewText(u"请输入新的组名", c.initial, result), c.inputNewText);
        // InputNewText writes result only when it returns true; an unchanged, cancelled or closed
        // input leaves it as it was.
        EXPECT_EQ(result, c.inputNewText ? c.textAfter : u"untouched");
        ASSERT_EQ(hook.Shown().size(), 2u);
        EXPECT_EQ(hook.Shown()[0].name, u"TfrmInpBox");
        EXPECT_EQ(hook.Shown()[0].caption, u"Nordalune Maker");
        EXPECT_EQ(hook.Shown()[0].text, u"请输入新的组名");
        EXPECT_EQ(hook.Shown()[0].edit, c.initial);
        EXPECT_EQ(hook.Shown()[0].buttons, (std::vector<UString>{u"确认", u"取消"}));
    }
}

}  // namespace
