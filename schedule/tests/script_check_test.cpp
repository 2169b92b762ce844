// The script check: each entry's script names against the known names.
#include <gtest/gtest.h>

#include "schd_test_util.h"

using namespace schdtest;

namespace {

// Each case puts a valid entry first and the case's script second, so every expected message names
// entry 2; together they show that names match regardless of case, that CR, LF and CRLF all end a
// line, and that an empty line inside a script counts as the unknown name [].
TEST(CheckItemScript, ComparesEachLineWithTheKnownNames) {
    const struct {
        const char* name;
        std::string script;
        std::vector<nd::UString> known;
        std::u16string message;
    } cases[] = {
        {"EmptyScript", "", {u"a"}, u"排程项2,脚本不可为空"},
        {"CaseIgnored", "Start\r\nStop\r\n", {u"start", u"STOP"}, u""},
        {"SecondLineMissing", "Start\r\nNope\r\nAlsoNot\r\n", {u"Start"}, u"排程项2,脚本[Nope]不存在"},
        {"EmptyLineBetweenNames", "Start\r\n\r\nStop\r\n", {u"Start", u"Stop"}, u"排程项2,脚本[]不存在"},
        {"LfAndCrBreaks", "Start\nStop\rRun", {u"Start", u"Stop", u"run"}, u""},
        {"NoKnownNames", "Start\r\n", {}, u"排程项2,脚本[Start]不存在"},
        {"ChineseNames", "报警处理\r\n", {u"报警处理"}, u""},
    };
    for (const auto& c : cases) {
        nd::TNdSchdMgr m;
        AddItem(m, {0, "2011-06-01 08:00", "", 0, 0, 0, 0, "Start"});
        AddItem(m, {0, "2011-06-01 08:00", "", 0, 0, 0, 0, c.script});
        m.Scripts = c.known;
        // CheckItemScript takes a zero-based index while its message counts entries from 1.
        EXPECT_EQ(m.CheckItemScript(1), c.message) << c.name;
    }
}

TEST(CheckItemScript, AllMessagesInEntryOrder) {
    nd::TNdSchdMgr m;
    m.Scripts = {u"Start"};
    EXPECT_EQ(m.CheckAllScripts(), u"");
    AddItem(m, {0, "2011-06-01 08:00", "", 0, 0, 0, 0, ""});
    AddItem(m, {0, "2011-06-01 08:00", "", 0, 0, 0, 0, "start\r\n"});
    AddItem(m, {0, "2011-06-01 08:00", "", 0, 0, 0, 0, "Stop\r\n"});
    // Only failing entries appear, in entry order, each message ending with CRLF.
    EXPECT_EQ(m.CheckAllScripts(), u"排程项1,脚本不可为空\r\n排程项3,脚本[Stop]不存在\r\n");
    // Index 3 is past the three entries and is expected to give an empty message.
    EXPECT_EQ(m.CheckItemScript(3), u"");
}

}  // namespace
