/*
 * Checks UTF-8 and UTF-16 conversion, case-insensitive comparison and the text helpers of UString,
 * then the MFC-style members of CString. Each case compares one call's result against an expected
 * literal.
 */
#include <gtest/gtest.h>

#include "nd/cstring.h"
#include "nd/ustring.h"

using namespace nd;

TEST(Utf, ConversionTable) {
    const std::pair<const char*, UString> cases[] = {
        {"", u""}, {"abc", u"abc"}, {"宋体", u"宋体"}, {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"锅炉温度测点 12°C \xF0\x9F\x98\x80x", u"锅炉温度测点 12°C \U0001F600x"},
    };
    // Each pair is checked in both directions, so conversion must round-trip exactly, including a
    // code point beyond 16 bits that takes a surrogate pair in UString.
    for (const auto& [u8, u16] : cases) {
        EXPECT_EQ(FromUtf8(u8), u16);
        EXPECT_EQ(ToUtf8(u16), u8);
    }
    // Invalid input is replaced, never read past.
    EXPECT_EQ(FromUtf8("\xE5\xAE"), u"\uFFFD\uFFFD");
    // Each byte of the rejected sequence yields its own replacement character rather than one for
    // the whole sequence.
    EXPECT_EQ(FromUtf8("\xC0\x80"), u"\uFFFD\uFFFD");       // overlong NUL
    EXPECT_EQ(FromUtf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
    // Decoding resumes at 'b' after the cut sequence in the middle: two bytes give two
    // replacements. The three trailing bytes at the end give three.
    EXPECT_EQ(FromUtf8("a\xE5\xAE" "b\xF0\x9F\x98"), u"a\uFFFD\uFFFDb\uFFFD\uFFFD\uFFFD");  // cut sequences inside and at the end
    // A lone high surrogate cannot be encoded, so it comes out as the UTF-8 bytes of U+FFFD.
    EXPECT_EQ(ToUtf8(UString(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text, CaseAndTrim) {
    EXPECT_EQ(CompareNoCase(u"VarDB.xml", u"vardb.XML"), 0);
    EXPECT_EQ(CompareNoCase(u"Äb", u"äB"), 0);
    EXPECT_EQ(CompareNoCase(u"Язык", u"ЯЗЫК"), 0);
    // When one string is a prefix of the other, the shorter compares less.
    EXPECT_LT(CompareNoCase(u"ab", u"abc"), 0);
    EXPECT_EQ(UpperCase(u"ａｂz变量"), u"ＡＢZ变量");
    EXPECT_EQ(Trim(u" \t x y \r\n"), u"x y");
    EXPECT_EQ(ReplaceAll(u"a\nb\nc", u"\n", u"\r\n"), u"a\r\nb\r\nc");
    // Adjacent separators keep the empty field between them.
    EXPECT_EQ(Split(u"a,,b", u','), (std::vector<UString>{u"a", u"", u"b"}));
}

TEST(CStringForms, MfcSemantics) {
    CString s(u"Hello World");
    EXPECT_EQ(s.Left(5), CString(u"Hello"));
    EXPECT_EQ(s.Right(5), CString(u"World"));
    // Mid clamps a count that runs past the end. A start past the end, or a negative Left count,
    // gives an empty string.
    EXPECT_EQ(s.Mid(6, 100), CString(u"World"));
    EXPECT_EQ(s.Mid(20), CString());
    EXPECT_EQ(s.Left(-1), CString());
    EXPECT_EQ(s.Find(u'o'), 4);
    // The second argument is the start index, so the 'o' at 4 is skipped and the one at 7 is
    // found.
    EXPECT_EQ(s.Find(u'o', 5), 7);
    EXPECT_EQ(s.Find(u"xyz"), -1);
    EXPECT_EQ(s.ReverseFind(u'o'), 7);
    // An index out of range reads as 0 instead of failing.
    EXPECT_EQ(s.GetAt(99), 0);
    CString t = s;
    // Replace returns the number of replacements made. It works on the copy t, leaving s
    // unchanged.
    EXPECT_EQ(t.Replace(u"o", u"00"), 2);
    EXPECT_EQ(t, CString(u"Hell00 W00rld"));
    CString f;
    f.Format(u"%s=%d", u"x", 5);
    EXPECT_EQ(f, CString(u"x=5"));
    EXPECT_EQ(CString(u"abc").CompareNoCase(u"ABC"), 0);
}
