#include <gtest/gtest.h>

#include "nd/alarms/RecpCsv.h"

using namespace nd;
using namespace nd::alarms;

namespace {

TStrGrid Grid(std::vector<std::vector<UString>> rows) {
    TStrGrid g;
    g.SetSize(int(rows.size()), rows.empty() ? 0 : int(rows[0].size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) g.Cell(int(r), int(c)) = rows[r][c];
    return g;
}

std::vector<uint8_t> Utf16Le(UStringView s, bool bom = true) {
    std::vector<uint8_t> b;
    if (bom) b = {0xFF, 0xFE};
    for (char16_t c : s) b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8));
    return b;
}

TEST(RecpCsv, WritesEveryFieldQuotedInUtf16WithBom) {
    const TStrGrid g = Grid({{u"变量名", u"类型", u"配方项1"}, {u"a\"b", u"", u"1,2"}});
    EXPECT_EQ(RecpCsvBytes(g), Utf16Le(u"\"变量名\",\"类型\",\"配方项1\"\r\n\"a\"\"b\",\"\",\"1,2\"\r\n"));
}

TEST(RecpCsv, RoundTripsAwkwardTexts) {
    const std::vector<std::vector<std::vector<UString>>> tables = {
        {{u"变量名", u"类型", u"配方项1"}},
        {{u"变量名", u"类型", u"A"}, {u"v1", u"字符串", u"say \"hi\", twice"}},
        {{u"变量名", u"类型", u"第一\r\n行"}, {u"温度", u"浮点数", u"line1\nline2"}},
        {{u"变量名", u"类型", u"A", u"B"}, {u"x", u"整数", u"", u";#|@*-+&\t"}},
        {{u"变量名", u"类型", u"中文配方"}, {u"流量", u"字符串", u"红色，大号。"}},
    };
    for (const auto& rows : tables) {
        const TStrGrid g = Grid(rows);
        TStrGrid back;
        ASSERT_TRUE(ParseRecpCsv(RecpCsvBytes(g), back));
        EXPECT_TRUE(back == g) << ToUtf8(rows[0][2]);
    }
}

struct SepCase {
    const char16_t* First;
    const char16_t* Second;
    char16_t Expected;
};

TEST(RecpCsv, SeparatorFromTheFirstTwoLines) {
    const SepCase cases[] = {
        {u"a,b,c", u"1,2,3", u','},
        {u"a;b;c", u"1;2;3", u';'},
        {u"a\tb\tc", u"1\t2\t3", u'\t'},
        {u"a|b", u"1|2", u'|'},
        // Equal counts win over a higher count found in one line only.
        {u"a;b;c,d,e,f", u"1;2;3,4", u';'},
        // Among equal counts the higher count wins, the earlier candidate on a tie.
        {u"a#b#c&d", u"1#2#3&4", u'#'},
        {u"a@b*c", u"1@2*3", u'@'},
        // No equal counts: the most frequent in either line.
        {u"a-b-c-d", u"1+2", u'-'},
        // A single line has no second: its most frequent candidate.
        {u"a|b|c", u"", u'|'},
        // Separators inside quoted fields do not count.
        {u"\"a;b;c\",\"d\"", u"\"1;2\",\"3\"", u','},
        {u"abc", u"def", u','},
    };
    for (const SepCase& c : cases)
        EXPECT_EQ(DetectRecpCsvSeparator(c.First, c.Second), c.Expected) << ToUtf8(c.First) << " / " << ToUtf8(c.Second);
}

TEST(RecpCsv, ReadsOtherSeparatorsAndEncodings) {
    TStrGrid g;
    ASSERT_TRUE(ParseRecpCsvText(u"变量名;类型;A\r\nv;整数;5\r\n", g));
    EXPECT_TRUE(g == Grid({{u"变量名", u"类型", u"A"}, {u"v", u"整数", u"5"}}));
    // UTF-8 with a mark, LF line ends, a last line without its end, a short row padded.
    const std::string u8 = "\xEF\xBB\xBF" "变量名,类型,A\nv,整数\nw,开关量,1";
    ASSERT_TRUE(ParseRecpCsv(std::span(reinterpret_cast<const uint8_t*>(u8.data()), u8.size()), g));
    EXPECT_TRUE(g == Grid({{u"变量名", u"类型", u"A"}, {u"v", u"整数", u""}, {u"w", u"开关量", u"1"}}));
}

TEST(RecpCsv, FileWithoutAnyLineIsRefused) {
    TStrGrid g = Grid({{u"x"}});
    EXPECT_FALSE(ParseRecpCsv({}, g));
    EXPECT_EQ(g.RowCount(), 0);
    EXPECT_FALSE(ParseRecpCsv(Utf16Le(u""), g));
    // One empty quoted field is a line.
    EXPECT_TRUE(ParseRecpCsv(Utf16Le(u"\"\""), g));
    EXPECT_EQ(g.RowCount(), 1);
}

}  // namespace
