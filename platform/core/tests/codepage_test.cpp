/*
 * Tests ANSI text conversion both ways, with U+FFFD for invalid or cut-off bytes and "?" for
 * characters that cannot be mapped. It also tests decoding by byte order mark, which reports the
 * encoding it found, line splitting, and the length-prefixed string allocation helpers with null
 * inputs.
 */
#include <gtest/gtest.h>

#include "nd/bstr.h"
#include "nd/codepage.h"

using namespace nd;

TEST(CodePage, GbkBothWaysAndBadBytes) {
    const std::string gbk = "\xCB\xCE\xCC\xE5";  // 宋体
    EXPECT_EQ(AnsiToU(gbk), u"宋体");
    EXPECT_EQ(UToAnsi(u"宋体 ab"), gbk + " ab");
    EXPECT_EQ(AnsiToU("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(AnsiToU("a\xCB"), u"a\uFFFD");  // truncated at the end
    // A character outside the BMP becomes one "?" as a whole, not one for each of its two units.
    EXPECT_EQ(UToAnsi(u"\U0001F600x"), "?x");
}

TEST(CodePage, DecodeByByteOrderMark) {
    TextEncoding enc;
    const uint8_t u16[] = {0xFF, 0xFE, 'a', 0, 0x87, 0x65};
    EXPECT_EQ(DecodeText(u16, &enc), u"a文");
    EXPECT_EQ(enc, TextEncoding::Utf16Le);
    const uint8_t u8[] = {0xEF, 0xBB, 0xBF, 0xE6, 0x96, 0x87};
    EXPECT_EQ(DecodeText(u8, &enc), u"文");
    EXPECT_EQ(enc, TextEncoding::Utf8);
    const uint8_t ansi[] = {0xCE, 0xC4};
    EXPECT_EQ(DecodeText(ansi, &enc), u"文");
    EXPECT_EQ(enc, TextEncoding::Ansi);
    const uint8_t odd[] = {0xFF, 0xFE, 'a', 0, 'b'};  // a dangling byte is dropped
    EXPECT_EQ(DecodeText(odd), u"a");
    // CRLF, LF and a lone CR each end a line, and a final terminator adds no empty last line.
    EXPECT_EQ(SplitLines(u"a\r\nb\nc\rd\r\n"), (std::vector<UString>{u"a", u"b", u"c", u"d"}));
}

TEST(SysString, LengthPrefixedPair) {
    char16_t* s = NdSysAllocString(u"报警");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(NdSysStringLen(s), 2u);
    EXPECT_EQ(UString(s), u"报警");
    NdSysFreeString(s);
    // With a null source, the requested length is still allocated and the first unit reads zero.
    char16_t* z = NdSysAllocStringLen(nullptr, 3);
    EXPECT_EQ(NdSysStringLen(z), 3u);
    EXPECT_EQ(z[0], 0);
    NdSysFreeString(z);
    NdSysFreeString(nullptr);
    EXPECT_EQ(NdSysAllocString(nullptr), nullptr);
    EXPECT_EQ(NdSysStringLen(nullptr), 0u);
}
