/*
 * Tests number formatting and parsing. FloatToText gives at most 15 significant digits and
 * switches to E notation for large and small magnitudes. TextToInt and TextToFloat, in UTF-16 and
 * UTF-8 forms, accept only whole strings, and random decimals are checked against std::from_chars.
 * RoundHalfAway rounds ties away from zero and clamps, and CrtFormat follows Windows-runtime
 * printf output.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <limits>

#include "nd/numtext.h"

using nd::UString;

struct FloatCase { double v; const char* text; };

TEST(FloatToText, GeneralFormatTable) {
    const FloatCase cases[] = {
        {0, "0"}, {1, "1"}, {-1, "-1"}, {2.5, "2.5"}, {0.1, "0.1"}, {-0.25, "-0.25"},
        {1.0 / 3, "0.333333333333333"}, {2.0 / 3, "0.666666666666667"},
        {123456789012345.0, "123456789012345"}, {1e14, "100000000000000"},
        {1e15, "1E15"}, {1234567890123456.0, "1.23456789012346E15"}, {1e20, "1E20"},
        {0.0001, "0.0001"}, {0.00001, "1E-5"}, {1.5e-7, "1.5E-7"}, {-2.5e-300, "-2.5E-300"},
        {1.7976931348623157e308, "1.79769313486232E308"},
    };
    for (const auto& c : cases) EXPECT_EQ(nd::ToUtf8(nd::FloatToText(c.v)), c.text) << c.v;
    EXPECT_EQ(nd::FloatToText(std::numeric_limits<double>::quiet_NaN()), u"NAN");
    EXPECT_EQ(nd::FloatToText(-std::numeric_limits<double>::infinity()), u"-INF");
}

// For 5e-324 the tolerance underflows to zero, so that value must come back exactly; the second
// check requires formatting the parsed value to give the same text again.
TEST(FloatToText, RoundTripKeepsFifteenDigits) {
    for (double v : {0.1, 3.141592653589793, -123.456, 1e-10, 6.02214076e23, 1e300, 5e-324}) {
        const auto back = nd::TextToFloat(nd::FloatToText(v));
        ASSERT_TRUE(back.has_value()) << v;
        EXPECT_NEAR(*back, v, std::fabs(v) * 1e-14) << v;
        EXPECT_EQ(nd::FloatToText(*back), nd::FloatToText(v));
    }
}

TEST(TextToNumber, Table) {
    struct IntCase { const char16_t* s; std::optional<int32_t> v; };
    // Surrounding blanks and one leading sign are accepted; trailing text, a lone or doubled sign,
    // a decimal point, fullwidth digits and values past the int32 range are rejected.
    const IntCase ints[] = {
        {u"0", 0}, {u"12", 12}, {u"-5", -5}, {u"+7", 7}, {u"  42 ", 42},
        {u"2147483647", 2147483647}, {u"-2147483648", int32_t(-2147483647 - 1)},
        {u"2147483648", std::nullopt}, {u"12abc", std::nullopt}, {u"", std::nullopt},
        {u"-", std::nullopt}, {u"+-1", std::nullopt}, {u"1.0", std::nullopt}, {u"１２", std::nullopt},
        // Longer than any short copy kept on the stack.
        {u" 0000000000000000000000000000000000000000000000000000000000000000000000000042 ", 42},
    };
    for (const auto& c : ints) {
        EXPECT_EQ(nd::TextToInt(c.s), c.v) << nd::ToUtf8(c.s);
        // The UTF-8 entry point must agree on every case.
        EXPECT_EQ(nd::TextToIntUtf8(nd::ToUtf8(c.s)), c.v) << nd::ToUtf8(c.s);
    }

    struct RealCase { const char16_t* s; std::optional<double> v; };
    // A bare leading or trailing point is accepted, as are exponents and "inf" in any case; an
    // underflow gives 0, but an overflow such as 1e999 is rejected.
    const RealCase reals[] = {
        {u"2.5", 2.5}, {u"-0.5", -0.5}, {u".5", 0.5}, {u"5.", 5.0}, {u"1E20", 1e20}, {u"1.5E-7", 1.5e-7},
        {u"2.500000E-001", 0.25}, {u"+3", 3.0}, {u" 7 ", 7.0}, {u"1e-400", 0.0},
        {u"1,5", std::nullopt}, {u"abc", std::nullopt}, {u"", std::nullopt}, {u"1e999", std::nullopt},
        {u"0x10", std::nullopt}, {u"-", std::nullopt}, {u"--1", std::nullopt},
        {u"inf", std::numeric_limits<double>::infinity()}, {u" -Inf", -std::numeric_limits<double>::infinity()},
        {u"+INF", std::numeric_limits<double>::infinity()}, {u"INFX", std::nullopt}, {u"2.5°", std::nullopt},
    };
    for (const auto& c : reals) {
        EXPECT_EQ(nd::TextToFloat(c.s), c.v) << nd::ToUtf8(c.s);
        EXPECT_EQ(nd::TextToFloatUtf8(nd::ToUtf8(c.s)), c.v) << nd::ToUtf8(c.s);
    }
}

// Short decimals take a shortcut past the general parse: it must give the very same
// double, sign of zero and rejections included.
TEST(TextToNumber, ShortDecimalsEqualTheGeneralParse) {
    const char* shapes[] = {
        "0", "-0", "0.0", "-0.0", "1234.25", "-100.5", "0.1", "0.3", "2.675", "9007199254740993",
        "999999999999999", "999999999999999.5", "0.000000000000000000001", "0.0000000000000000000000001",
        "123456789012345", "1234567890123456", "12345678901234567890", "000000000000000000000000001.5",
        "4.35", "1.0000000000000002", "5.", ".5", "-.5", "1.2.3", "1e5", "12-3",
    };
    // The fixed seed makes the 20000 generated texts the same on every run.
    std::mt19937_64 rnd(7);
    std::vector<std::string> texts(std::begin(shapes), std::end(shapes));
    for (int i = 0; i < 20000; ++i) {
        std::string t = rnd() % 4 == 0 ? "-" : "";
        const int whole = int(rnd() % 10), frac = int(rnd() % 12);
        for (int k = 0; k < whole; ++k) t += char('0' + rnd() % 10);
        // With no whole digits the text always starts "0."; otherwise a point is added two times
        // in three.
        if (whole == 0 || rnd() % 3) t += (whole == 0 ? "0." : ".");
        for (int k = 0; k < frac; ++k) t += char('0' + rnd() % 10);
        if (t.back() == '.' || t == "-") t += '7';
        texts.push_back(t);
    }
    for (const auto& t : texts) {
        const char* b = t.data();
        double want = 0;
        const auto r = std::from_chars(b, t.data() + t.size(), want);
        // A text counts as valid only when from_chars reads all of it.
        const bool valid = r.ec == std::errc() && r.ptr == t.data() + t.size();
        const auto got = nd::TextToFloatUtf8(t);
        ASSERT_EQ(got.has_value(), valid) << t;
        if (!valid) continue;
        // Only signbit tells -0 from +0, since the two compare equal.
        EXPECT_EQ(std::signbit(*got), std::signbit(want)) << t;
        EXPECT_EQ(*got, want) << t;
    }
    // Integers the same way: the short ones take a shortcut too.
    for (const char* t : {"0", "-0", "7", "-7", "000000000000000042", "999999999999999999", "-999999999999999999",
                          "1000000000000000000", "2147483647", "-2147483648", "2147483648", "-2147483649", "1-2", "--3"}) {
        int64_t want = 0;
        const auto r = std::from_chars(t, t + std::strlen(t), want);
        // *r.ptr == 0 works because each literal ends in a null; the range check limits valid
        // values to int32.
        const bool valid = r.ec == std::errc() && *r.ptr == 0 && want >= INT32_MIN && want <= INT32_MAX;
        EXPECT_EQ(nd::TextToIntUtf8(t), valid ? std::optional<int32_t>(int32_t(want)) : std::nullopt) << t;
    }
}

// Ties round away from zero (2.5 to 3, -9.5 to -10), out-of-range values clamp to the int32
// limits, and NaN gives 0.
TEST(RoundHalfAway, Table) {
    const std::pair<double, int32_t> cases[] = {
        {0.5, 1}, {-0.5, -1}, {1.49, 1}, {-10.0, -10}, {-9.5, -10}, {2.5, 3}, {1e12, 2147483647}, {-1e12, -2147483647 - 1},
    };
    for (auto [v, r] : cases) EXPECT_EQ(nd::RoundHalfAway(v), r) << v;
    EXPECT_EQ(nd::RoundHalfAway(std::nan("")), 0);
}

// Exponents always have at least three digits. %hd keeps 16 bits, so 70000 prints 70000 − 65536 =
// 4464. %S takes a narrow string here and a wide one in CrtFormatA. %.*f with precision 1 prints
// 2.25 as 2.2.
TEST(CrtFormat, FollowsWindowsRuntime) {
    EXPECT_EQ(nd::CrtFormat(u"%E", 0.25), u"2.500000E-001");
    EXPECT_EQ(nd::CrtFormat(u"%.7E", 2500000.5), u"2.5000005E+006");
    EXPECT_EQ(nd::CrtFormat(u"%g", 1e-10), u"1e-010");
    EXPECT_EQ(nd::CrtFormat(u"%12.3e|", 1234.5), u"  1.234e+003|");
    EXPECT_EQ(nd::CrtFormat(u"%-12.3e|", 1234.5), u"1.234e+003  |");
    // Zero padding goes after the sign.
    EXPECT_EQ(nd::CrtFormat(u"%012.3e", -1234.5), u"-01.234e+003");
    EXPECT_EQ(nd::CrtFormat(u"%i|%5d|%-5d|%05d", -7, 42, 42, -42), u"-7|   42|42   |-0042");
    EXPECT_EQ(nd::CrtFormat(u"%ld %hd %I64d %lld", 70000, 70000, int64_t(1) << 40, -(int64_t(1) << 40)),
              u"70000 4464 1099511627776 -1099511627776");
    EXPECT_EQ(nd::CrtFormat(u"%x %X %04x %o %u", 255, 255, 10, 8, 4294967295u), u"ff FF 000a 10 4294967295");
    EXPECT_EQ(nd::CrtFormat(u"%.2f %f", 3.14159, 1.0), u"3.14 1.000000");
    EXPECT_EQ(nd::CrtFormat(u"[%s][%S][%c][%5s][%.2s]", u"宋体", "ab", u'X', u"ab", u"abcdef"),
              u"[宋体][ab][X][   ab][ab]");
    EXPECT_EQ(nd::CrtFormat(u"%*d|%.*f", 4, 7, 1, 2.25), u"   7|2.2");
    EXPECT_EQ(nd::CrtFormat(u"100%%"), u"100%");
    EXPECT_EQ(nd::CrtFormatA("%s=%S %E", "a", u"文", 0.5), "a=文 5.000000E-001");
}
