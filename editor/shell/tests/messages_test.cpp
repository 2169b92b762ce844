/*
 * Checks the shell's message helpers against a DialogHook that records each shown dialog and
 * answers dialogs from a queue in order. The formatted helpers put one argument into their single
 * placeholder and give each kind its caption. The fatal helpers show their text, call the
 * installed terminator with code 1 and return 0.
 */
#include "nd/shell/messages.h"

#include <gtest/gtest.h>

#include "nd/ui/dialoghook.h"
#include "nd/ui/msgtext.h"

namespace {

using nd::ui::DialogHook;
namespace sh = nd::shell;

TEST(FormattedMessages, FillTheOnePlaceAndShowTheKind) {
    DialogHook hook;
    hook.Answer(DialogHook::Click(u"确定"));
    hook.Answer(DialogHook::Click(u"确定"));
    hook.Answer(DialogHook::Click(u"确定"));
    // The fourth queued answer, 取消, is what makes the second AskOkCancelFmt return false.
    hook.Answer(DialogHook::Click(u"取消"));
    sh::ShowErrorFmt(nd::ui::Sc(nd::ui::ScId::Str_FileError), u"Pic1.ndpic");
    sh::ShowWarningFmt(u"[%s]名称错误或不存在", u"%s%d");  // the text is never read as a format
    EXPECT_TRUE(sh::AskOkCancelFmt(u"删除 %s?", u"Pump"));
    EXPECT_FALSE(sh::AskOkCancelFmt(u"删除 %s?", u"Pump"));
    ASSERT_EQ(hook.Shown().size(), 4u);
    EXPECT_EQ(hook.Shown()[0].caption, u"错误");
    EXPECT_EQ(hook.Shown()[0].text, u"文件错误:[Pic1.ndpic]");
    EXPECT_EQ(hook.Shown()[1].caption, u"警告");
    EXPECT_EQ(hook.Shown()[1].text, u"[%s%d]名称错误或不存在");
    EXPECT_EQ(hook.Shown()[2].caption, u"询问");
    EXPECT_EQ(hook.Shown()[2].text, u"删除 Pump?");
}

TEST(FatalExits, ShowTheirTextThenEndTheApplication) {
    std::vector<int> exits;
    auto old = sh::SetAppTerminator([&](int code) { exits.push_back(code); });
    DialogHook hook;
    hook.Answer(DialogHook::Click(u"确定"));
    hook.Answer(DialogHook::Click(u"确定"));
    EXPECT_EQ(sh::FatalAppError(), 0);
    EXPECT_EQ(sh::FatalPrjError(), 0);
    // Restored before the asserts, so an early return cannot leave the terminator capturing the
    // local vector after the test ends.
    sh::SetAppTerminator(old);
    EXPECT_EQ(exits, (std::vector<int>{1, 1}));
    ASSERT_EQ(hook.Shown().size(), 2u);
    EXPECT_EQ(hook.Shown()[0].text, nd::ui::Sc(nd::ui::ScId::ts_167));
    EXPECT_EQ(hook.Shown()[1].caption, u"错误");
    EXPECT_EQ(hook.Shown()[1].text, u"工程关键文件错误,Nordalune Maker现在关闭");
}

}  // namespace
