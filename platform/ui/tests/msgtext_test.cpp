/*
 * Checks the message text table: its size, the range and uniqueness of its ids and names, lookups
 * by name and by id, and FormatTexts, which fills places in order from a list of arguments and
 * copies argument text without reading it again for places.
 */
#include "nd/ui/msgtext.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using nd::ui::ScId;

// The id range 65328..65535 holds 208 values; without the 13 from 65331 to 65343 that leaves 195,
// so 195 distinct ids in range means every remaining slot is used once.
TEST(MessageTexts, TableHas195EntriesWithTheirIds) {
    const auto entries = nd::ui::ScEntries();
    ASSERT_EQ(entries.size(), 195u);
    std::set<int> ids;
    std::set<nd::UString> names;
    for (const auto& e : entries) {
        const int id = int(e.id);
        EXPECT_TRUE(id >= 65328 && id <= 65535) << id;
        EXPECT_FALSE(id >= 65331 && id <= 65343) << id;  // left to other modules
        ids.insert(id);
        names.insert(e.name);
    }
    EXPECT_EQ(ids.size(), 195u);
    EXPECT_EQ(names.size(), 195u);
    // Names are not numbered without gaps: ts_147 has no entry although the last entry is ts_234.
    EXPECT_EQ(nd::ui::FindSc(u"ts_147"), nullptr);
    EXPECT_EQ(entries.front().name, nd::UString(u"Warning"));
    EXPECT_EQ(nd::UString(entries.back().name), u"ts_234");
}

TEST(MessageTexts, TextsByName) {
    struct Case { const char16_t* name; const char16_t* text; } cases[] = {
        {u"Warning", u"警告"},
        {u"Error", u"错误"},
        {u"APP_Name", u"Nordalune Maker"},
        {u"Question", u"询问"},
        {u"OK", u"确认"},
        {u"CANCEL", u"取消"},
        {u"Str_FileError", u"文件错误:[%s]"},
        {u"Str_ExistName", u"已有一个%s名称为\"%s\",不可重名！"},
        {u"Str_ExistCtrl", u"画面: %s已经有一个(%s)\r名称为\"%s\", 不可重名!"},
        {u"Str_ALM_ROC", u"变化率"},
        {u"ts_113", u"请输入新的组名"},
        {u"ts_138", u"不是合法数字"},
        {u"ts_168", u"工程关键文件错误,Nordalune Maker现在关闭"},
    };
    for (const Case& c : cases) {
        const auto* e = nd::ui::FindSc(c.name);
        ASSERT_NE(e, nullptr) << nd::ToUtf8(c.name);
        EXPECT_EQ(nd::UString(e->text), c.text);
        EXPECT_EQ(nd::ui::Sc(e->id), c.text);
    }
    EXPECT_EQ(nd::ui::Sc(ScId::Str_DefFont), u"宋体");
}

TEST(MessageTexts, FormatTextsFillsPlacesInOrderAndNeverReadsArguments) {
    using nd::ui::FormatTexts;
    EXPECT_EQ(FormatTexts(nd::ui::Sc(ScId::Str_ExistName), {u"用户", u"Tank"}), u"已有一个用户名称为\"Tank\",不可重名！");
    // %d is filled from the next argument just as %s is, and %% gives a single %.
    EXPECT_EQ(FormatTexts(u"[%s] %d%%", {u"a", u"5"}), u"[a] 5%");
    // The argument's own %s%d is copied as text and never filled; the second place, with no
    // argument left, becomes empty.
    EXPECT_EQ(FormatTexts(u"%s and %s", {u"%s%d"}), u"%s%d and ");
    EXPECT_EQ(FormatTexts(u"no places", {u"x"}), u"no places");
    // A lone % at the end stays as it is, and an empty argument list is allowed.
    EXPECT_EQ(FormatTexts(u"trailing %", {}), u"trailing %");
}

}  // namespace
