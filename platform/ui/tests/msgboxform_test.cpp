/*
 * Tests the message box form through ShowMsgBox and the Ask helpers, with DialogHook scripting the
 * clicks and keys. A parameterised table gives, for each kind, the caption, buttons from left to
 * right, default button, image and the result of each button. Separate tests cover the empty
 * middle place of the yes/no box, closing from the title bar, routing of reported errors,
 * behaviour after the kit is shut down, carriage-return line breaks and a box that no test
 * answered.
 */
#include "nd/ui/msgboxform.h"

#include <gtest/gtest.h>

#include "nd/report.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/kit.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/msgtext.h"

namespace {

using nd::UString;
using nd::ui::DialogHook;

struct KindCase {
    int kind;
    const char16_t* caption;
    std::vector<UString> buttons;  // left to right
    const char16_t* defaultButton;
    const char16_t* image;
    // The result codes here are the numbers ShowMsgBox returns for each button.
    std::vector<int> answers;      // the answer of each button, left to right
};

class MessageBoxKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(MessageBoxKinds, ShowsCaptionButtonsAndAnswers) {
    const KindCase& c = GetParam();
    // A fresh hook is used for each button, so each box gets exactly one answer and Shown() holds
    // only that box.
    for (size_t i = 0; i < c.buttons.size(); ++i) {
        DialogHook hook;
        hook.Answer(DialogHook::Click(c.buttons[i]));
        EXPECT_EQ(nd::ui::ShowMsgBox(c.kind, u"泵已停止"), c.answers[i]) << nd::ToUtf8(c.buttons[i]);
        ASSERT_EQ(hook.Shown().size(), 1u);
        const auto& shown = hook.Shown()[0];
        EXPECT_EQ(shown.name, u"TfrmMsgBox");
        EXPECT_EQ(shown.caption, c.caption);
        EXPECT_EQ(shown.text, u"泵已停止");
        EXPECT_EQ(shown.buttons, c.buttons);
        EXPECT_EQ(shown.defaultButton, c.defaultButton);
        // A single image is expected because done hides the previous image before the form is
        // reused.
        EXPECT_EQ(shown.images, std::vector<UString>{c.image});  // only its own picture
        EXPECT_EQ(shown.result, c.answers[i]);
    }
    DialogHook hook;
    hook.Answer(DialogHook::TitleBarClose());
    // Closing from the title bar goes through reject, so every kind, including single-OK boxes,
    // returns mrCancel.
    EXPECT_EQ(nd::ui::ShowMsgBox(c.kind, u"x"), nd::ui::mrCancel);
    DialogHook enter;
    enter.Answer(DialogHook::Key(Qt::Key_Return));  // Enter answers the default button
    // The default button is the first one shown, so Enter gives the first answer.
    EXPECT_EQ(nd::ui::ShowMsgBox(c.kind, u"x"), c.answers[0]);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MessageBoxKinds, ::testing::Values(
    KindCase{0, u"Nordalune Maker", {u"确定"}, u"确定", u"ImgN", {1}},
    KindCase{1, u"警告", {u"确定"}, u"确定", u"ImgW", {1}},
    KindCase{2, u"错误", {u"确定"}, u"确定", u"ImgE", {1}},
    KindCase{3, u"询问", {u"是", u"否"}, u"是", u"ImgQ", {6, 7}},
    KindCase{4, u"询问", {u"确定", u"取消"}, u"确定", u"ImgQ", {1, 2}},
    KindCase{5, u"询问", {u"是", u"否", u"取消"}, u"是", u"ImgQ", {6, 7, 2}}));

TEST(MessageBox, KindThreeLeavesTheMiddlePlaceEmpty) {
    DialogHook hook;
    hook.Answer(DialogHook::Click(u"否"));
    EXPECT_FALSE(nd::ui::AskYesNo(u"q"));
    // MsgBoxForm returns the shared form, which still exists after it has closed, so the layout of
    // its last use can be inspected.
    auto* box = nd::ui::MsgBoxForm();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->btn11->isHidden());
    EXPECT_EQ(box->btn21->x(), 81);
    EXPECT_EQ(box->btn22->x(), 233);
}

TEST(MessageBox, TitleBarCloseAnswersCancelToEveryQuestion) {
    DialogHook hook;
    for (int i = 0; i < 3; ++i) hook.Answer(DialogHook::TitleBarClose());
    EXPECT_FALSE(nd::ui::AskYesNo(u"q"));
    EXPECT_FALSE(nd::ui::AskOkCancel(u"q"));
    EXPECT_EQ(nd::ui::AskYesNoCancel(u"q"), nd::ui::mrCancel);
    // Each of the three questions used exactly one queued answer, so none remain.
    EXPECT_EQ(hook.Pending(), 0u);
}

TEST(MessageBox, ReportedErrorsReachTheErrorBox) {
    DialogHook hook;
    hook.Answer(DialogHook::Click(u"确定"));
    // FormatTexts fills the %s of the file-error text before the report reaches the error box.
    nd::ReportError(nd::ui::FormatTexts(nd::ui::Sc(nd::ui::ScId::Str_FileError), {u"Pic1.ndpic"}));
    ASSERT_EQ(hook.Shown().size(), 1u);
    EXPECT_EQ(hook.Shown()[0].caption, u"错误");
    EXPECT_EQ(hook.Shown()[0].text, u"文件错误:[Pic1.ndpic]");
}

TEST(MessageBox, BeforeTheKitStartsQuestionsAnswerNoOrCancel) {
    nd::ui::ShutdownDialogKit();
    DialogHook hook;  // nothing may be shown
    EXPECT_FALSE(nd::ui::AskOkCancel(u"q"));
    EXPECT_FALSE(nd::ui::AskYesNo(u"q"));
    EXPECT_EQ(nd::ui::AskYesNoCancel(u"q"), nd::ui::mrCancel);
    EXPECT_TRUE(hook.Shown().empty());
    // The kit is started again so that later tests can still show dialogs.
    nd::ui::InitDialogKit();
}

TEST(MessageBox, CarriageReturnsBreakLines) {
    DialogHook hook;
    hook.Answer(DialogHook::Click(u"确定"));
    nd::ui::ShowWarning(nd::ui::FormatTexts(nd::ui::Sc(nd::ui::ScId::Str_ExistCtrl), {u"Main", u"按钮", u"Btn1"}));
    ASSERT_EQ(hook.Shown().size(), 1u);
    // The table text breaks its line with a carriage return, which Prepare turns into a line feed.
    EXPECT_EQ(hook.Shown()[0].text, u"画面: Main已经有一个(按钮)\n名称为\"Btn1\", 不可重名!");
}

TEST(MessageBox, UnansweredBoxIsCancelledAndMarked) {
    DialogHook hook;
    EXPECT_EQ(nd::ui::ShowMsgBox(nd::ui::kMsgYesNo, u"q"), nd::ui::mrCancel);
    ASSERT_EQ(hook.Shown().size(), 1u);
    // With no answer queued, the box is cancelled and its record is flagged as unexpected.
    EXPECT_TRUE(hook.Shown()[0].unexpected);
}

}  // namespace
