#include "nd/ui/numcheck.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
    int kind;
    const char16_t* text;
    size_t caret;
    size_t sel;
    char16_t key;
    bool accepted;
};

class NumKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(NumKey, FiltersByKindAndParse) {
    const KeyCase& c = GetParam();
    char16_t key = c.key;
    EXPECT_EQ(nd::ui::CheckNumChar(c.kind, c.text, c.caret, c.sel, key), c.accepted);
    EXPECT_EQ(key, c.accepted ? c.key : 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, NumKey, ::testing::Values(
    KeyCase{3, u"1", 1, 0, u'-', false},   // unsigned real: no sign
    KeyCase{3, u"1", 1, 0, u'e', false},   // no exponent
    KeyCase{4, u"1", 1, 0, u'.', false},   // integer: no point
    KeyCase{5, u"1", 1, 0, u'-', false},
    KeyCase{0, u"1", 1, 0, u'E', false},   // only the lower-case e
    KeyCase{0, u"", 0, 0, u'x', false},
    KeyCase{4, u"12", 2, 0, u'3', true},
    KeyCase{4, u"12", 0, 0, u'-', true},   // a sign goes in without a parse
    KeyCase{2, u"1.5", 3, 0, u'.', false}, // "1.5." does not parse
    KeyCase{2, u"1", 1, 0, u'.', true},
    KeyCase{0, u"15", 1, 0, u'e', true},   // "1e5"
    KeyCase{0, u"1.5", 3, 0, u'e', false}, // "1.5e" does not parse yet
    KeyCase{2, u"1.5", 1, 2, u'.', true},  // with a selection any allowed character goes in
    KeyCase{5, u"999999999", 9, 0, u'9', false},  // beyond 32 bits
    KeyCase{5, u"5", 1, 0, char16_t(8), true},    // backspace
    KeyCase{9, u"", 0, 0, u'7', true},     // unknown kinds parse as reals
    KeyCase{9, u"", 0, 0, u'x', false}));

struct TextCase {
    int kind;
    const char16_t* in;
    double def, min, max;
    int decimals;
    const char16_t* out;
    bool ok;
};

class NumText : public ::testing::TestWithParam<TextCase> {};

TEST_P(NumText, CorrectsText) {
    const TextCase& c = GetParam();
    nd::UString text = c.in;
    EXPECT_EQ(nd::ui::CheckNumText(c.kind, text, c.def, c.min, c.max, c.decimals), c.ok);
    EXPECT_EQ(text, c.out);
}

INSTANTIATE_TEST_SUITE_P(Texts, NumText, ::testing::Values(
    TextCase{5, u"", 1000, 1, 65535, 0, u"1000", false},
    TextCase{0, u"-", 2.5, 0, 0, 0, u"2.5", false},
    TextCase{4, u"abc", 5, 0, 0, 0, u"5", false},
    TextCase{4, u"1.5", -7.5, 0, 0, 0, u"-8", false},      // default rounded half away from zero
    TextCase{5, u"70000", 1000, 1, 65535, 0, u"65535", false},
    TextCase{5, u"0", 1000, 1, 65535, 0, u"1", false},
    TextCase{5, u"-3", 1000, 1, 65535, 0, u"1", false},
    TextCase{5, u"300", 1000, 1, 65535, 0, u"300", true},
    TextCase{3, u"-2.5", 0, 4, 4, 0, u"0", false},          // min = max: no range
    TextCase{3, u"9", 0, 4, 4, 0, u"9", true},
    TextCase{2, u"3.14159", 0, 0, 0, 2, u"3.14", false},
    TextCase{2, u"3.10", 0, 0, 0, 2, u"3.1", false},
    TextCase{2, u"3", 0, 0, 0, 2, u"3", true},
    TextCase{2, u"2.675", 0, 0, 0, 2, u"2.68", false},      // rounded on the decimal form
    TextCase{2, u"-0.004", 0, 0, 0, 2, u"0", false},
    TextCase{4, u"-10", 0, -100, 100, 0, u"-10", true},
    TextCase{4, u"-200", 0, -100, 100, 0, u"-100", false},
    TextCase{0, u"1e400", 1, 0, 0, 0, u"1", false},         // not a finite number
    TextCase{0, u"2.5e-3", 1, 0, 1, 0, u"2.5e-3", true},    // an acceptable text stays as typed
    TextCase{2, u"0.000001", 0, 0.0000005, 0.0000006, 0, u"6E-7", false}));  // a range of tiny values

struct FormatCase {
    int kind;
    double value;
    const char16_t* text;
};

TEST(FormatNumByKind, IntegersRoundHalfAwayFromZeroOthersUseTheRealFormat) {
    const FormatCase cases[] = {
        {4, -10.0, u"-10"}, {4, -9.5, u"-10"}, {4, -9.4, u"-9"}, {5, 2.5, u"3"}, {5, 2.4999, u"2"},
        {4, 0.0, u"0"},     {4, -0.4, u"0"},   {4, 5e9, u"5000000000"},          {0, -10.0, u"-10"},
        {2, 0.5, u"0.5"},   {3, 1.5e-7, u"1.5E-7"}, {7, 3.25, u"3.25"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(nd::ui::FormatNumByKind(c.kind, c.value), c.text) << c.kind << " " << c.value;
}

TEST(CompareFloat, ToleranceIsRelative) {
    struct Case { double a, b; int r; } cases[] = {
        {1.0, 1.00007, 0},        {1.0, 1.0001, -1},       {1.0001, 1.0, 1},
        {0.0, 0.0, 0},            {-5.0, -5.0, 0},         {0.00001, 0.00005, -1},  // small values are told apart
        {1e9, 1e9 + 1000, 0},     {1e9, 1.001e9, -1},      {-1.0, -1.00007, 0},
        {0.0, 7e-5, -1},          {2e-7, 2.00001e-7, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(nd::ui::CompareFloat(c.a, c.b), c.r) << c.a << " " << c.b;
}

}  // namespace
