/*
 * Checks the three checked converters. Valid text gives its value, and each rejected input throws
 * ConvertError whose message is the input followed by that converter's fixed complaint.
 */
#include "nd/shell/convert.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

namespace sh = nd::shell;

// Returns the message of a ConvertError thrown by f, or empty when nothing is thrown, so a missing
// exception fails the comparison.
template <typename F>
std::optional<nd::UString> ErrorOf(F f) {
    try {
        f();
    } catch (const sh::ConvertError& e) {
        return e.Message();
    }
    return std::nullopt;
}

TEST(CheckedConversion, Integers) {
    EXPECT_EQ(sh::StrToIntChecked(u"42"), 42);
    // The smallest int32 must parse, while 2147483648, one past the largest, is rejected below.
    EXPECT_EQ(sh::StrToIntChecked(u"-2147483648"), INT32_MIN);
    for (const char16_t* bad : {u"", u"4x", u"1.5", u"2147483648", u"abc"})
        EXPECT_EQ(ErrorOf([&] { sh::StrToIntChecked(bad); }), nd::UString(bad) + u"不是合法整数");
}

TEST(CheckedConversion, Octal) {
    const struct { const char16_t* text; int32_t value; } good[] = {
        {u"017", 15}, {u"  17 ", 15}, {u"0", 0}, {u"17777777777", INT32_MAX}};
    for (const auto& g : good) EXPECT_EQ(sh::OctStrToInt(g.text), g.value);
    // Covers blank input, an inner space, a sign, a non-octal digit, and 8^10 = 2^31, which is one
    // past the largest int32.
    for (const char16_t* bad : {u"8", u"17x", u"", u"  ", u"1 7", u"-1", u"20000000000"})
        EXPECT_EQ(ErrorOf([&] { sh::OctStrToInt(bad); }), nd::UString(bad) + u"不是合法的8进制整数");
}

TEST(CheckedConversion, Reals) {
    EXPECT_DOUBLE_EQ(sh::StrToFloatChecked(u"2.5"), 2.5);
    EXPECT_DOUBLE_EQ(sh::StrToFloatChecked(u"-1e-3"), -0.001);
    // The float complaint comes from the message table, so this pins that table entry's text as
    // well.
    for (const char16_t* bad : {u"", u"1,5", u"x", u"1e999", u"nan"})
        EXPECT_EQ(ErrorOf([&] { sh::StrToFloatChecked(bad); }), nd::UString(bad) + u"不是合法数字");
}

}  // namespace
