// Before the widget kit starts nothing can ask the user: a question must not go ahead.
#include "nd/ui/msgbox.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBoxBeforeKit, QuestionsAreNeverTakenAsAgreed) {
    ASSERT_FALSE(nd::ui::SetMsgBoxHandler(nullptr));
    const int expected[] = {1, 1, 1, 7, 2, 2};
    for (int kind = 0; kind <= 5; ++kind) EXPECT_EQ(nd::ui::ShowMsgBox(kind, u"启动"), expected[kind]) << kind;
    EXPECT_FALSE(nd::ui::AskYesNo(u"q"));
    EXPECT_FALSE(nd::ui::AskOkCancel(u"q"));
    EXPECT_EQ(nd::ui::AskYesNoCancel(u"q"), nd::ui::mrCancel);
}

TEST(MessageBoxBeforeKit, InstalledHandlerAnswers) {
    int seenKind = -1;
    nd::ui::SetMsgBoxHandler([&](int kind, const nd::UString&) {
        seenKind = kind;
        return int(nd::ui::mrYes);
    });
    EXPECT_TRUE(nd::ui::AskYesNo(u"q"));
    EXPECT_EQ(seenKind, 3);
    nd::ui::SetMsgBoxHandler(nullptr);
}

}  // namespace
