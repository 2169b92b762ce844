// CUTF16File: both byte orders, no mark, the line ends, a line across the 1024-byte refill.
#include <gtest/gtest.h>

#include "nd/runtime/UTF16File.h"
#include "nd/test/tempdir.h"

namespace {

using nd::UString;
using nd::rt::CUTF16File;

// Builds raw file bytes: each UTF-16 unit is split into its high and low byte, high first when big
// is set, and the FE FF or FF FE byte-order mark goes first when mark is set.
std::string Utf16(const UString& s, bool big, bool mark) {
    std::string b;
    if (mark) b += big ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : s) {
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        if (big) b += hi, b += lo;
        else b += lo, b += hi;
    }
    return b;
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<UString> lines;
};

std::vector<Case> Cases() {
    const UString longLine(700, u'x');  // 1400 bytes: crosses the first refill
    // A line in end_at_refill has 511 units, which is 1022 bytes, so with the 2-byte mark its CR
    // LF starts at byte 1024, exactly at the first refill. LF LF and LF CR each count as one line
    // end, while three LFs leave one empty line. A trailing odd byte adds nothing, and a file with
    // no mark is read byte by byte.
    return {
        {"le_crlf", Utf16(u"A\r\nB\r\n", false, true), {u"A", u"B"}},
        {"be_crlf", Utf16(u"A\r\nB", true, true), {u"A", u"B"}},
        {"lf_lf_is_one_end", Utf16(u"A\n\nB", false, true), {u"A", u"B"}},
        {"lf_cr_is_one_end", Utf16(u"甲\n\r乙", false, true), {u"甲", u"乙"}},
        {"three_ends_leave_one_empty_line", Utf16(u"A\n\n\nB", false, true), {u"A", u"", u"B"}},
        {"across_refill", Utf16(longLine + u"\r\nZ", false, true), {longLine, u"Z"}},
        {"end_at_refill", Utf16(UString(511, u'y') + u"\r\nQ", true, true), {UString(511, u'y'), u"Q"}},
        {"odd_last_byte", Utf16(u"A", false, true) + "\x42", {u"A"}},
        {"no_mark_is_plain", "ab\r\ncd\n", {u"ab", u"cd"}},
        {"mark_only", Utf16(u"", false, true), {}},
    };
}

TEST(UTF16File, ReadsLinesOfEveryShape) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Each case gets its own temporary directory, so no file is left over from the case
        // before.
        nd::test::TempDir dir("rttext");
        const std::string path = dir.Write("t.txt", c.bytes);
        CUTF16File f;
        ASSERT_TRUE(f.Open(path, CUTF16File::modeRead));
        std::vector<UString> got;
        UString line;
        while (f.ReadString(line)) {
            got.push_back(line);
            // Stops after 11 lines, so a reader that never reports the end fails the comparison
            // instead of looping for ever.
            if (got.size() > 10) break;
        }
        EXPECT_EQ(got, c.lines);
    }
}

TEST(UTF16File, WritesAMarkOnceAndReadsBackByAnotherSpelling) {
    nd::test::TempDir dir("rttext");
    {
        CUTF16File f;
        ASSERT_TRUE(f.Open(dir.File("Log.txt"), CUTF16File::modeWrite | CUTF16File::modeCreate));
        EXPECT_TRUE(f.WriteUnicode(u"一\r\n"));
        EXPECT_TRUE(f.WriteUnicode(u"二\r\n"));
    }
    CUTF16File f;
    // The file is written as Log.txt and opened as LOG.TXT, so this open only succeeds if the
    // lookup ignores case.
    ASSERT_TRUE(f.Open(dir.File("LOG.TXT"), CUTF16File::modeRead));
    EXPECT_TRUE(f.Utf16());
    UString a, b, c;
    EXPECT_TRUE(f.ReadString(a));
    EXPECT_TRUE(f.ReadString(b));
    // Exactly two lines come back: the final CR LF leaves no empty third line, and the second
    // write adds no second mark in front of "二".
    EXPECT_FALSE(f.ReadString(c));
    EXPECT_EQ(a, u"一");
    EXPECT_EQ(b, u"二");
}

}  // namespace
