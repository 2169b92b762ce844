// Kind names and letters, option texts, discrete texts and the property lists.
#include <gtest/gtest.h>

#include "nd/VarKind.h"

using namespace nd;

// Codes 1 to 4 have names; 0, 5 and -1 give an empty name. Unknown and empty names parse to 0.
TEST(VarKind, DisplayNamesBothWays) {
    const struct { int code; const char16_t* name; } cases[] = {
        {0, u""}, {1, u"开关量"}, {2, u"整数"}, {3, u"浮点数"}, {4, u"字符串"}, {5, u""}, {-1, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetVarTypeName(c.code), c.name) << c.code;
        if (c.code >= 1 && c.code <= 4) {
            // The round trip is checked only for codes that have a name.
            EXPECT_EQ(ParseVarTypeName(c.name), c.code);
        }
    }
    EXPECT_EQ(ParseVarTypeName(u"数字"), 0);
    EXPECT_EQ(ParseVarTypeName(u""), 0);
}

// Only the final character decides the kind, in either case. "xD" is Disc, "Disc" ends in 'c' and
// is None, and "N" is None.
TEST(VarKind, TypeTextOfTheArchiveReadsItsLastCharacter) {
    const struct { const char16_t* text; VarKind kind; } cases[] = {
        {u"D", VarKind::Disc}, {u"d", VarKind::Disc}, {u"xD", VarKind::Disc}, {u"L", VarKind::Int},
        {u"f", VarKind::Real}, {u"S", VarKind::Str}, {u"Disc", VarKind::None}, {u"N", VarKind::None},
        {u"", VarKind::None},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseVarKindLetter(c.text), c.kind) << ToUtf8(c.text);
    // The letter of each of the four kinds parses back to that kind.
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(ParseVarKindLetter(VarKindLetter(VarKind(k))), VarKind(k));
    EXPECT_EQ(VarKindLetter(VarKind::None), u"");
}

// Bits 1, 2 and 4 format as 属, 值 and 事, joined by ';' in bit order, and parse back to the same
// bits.
TEST(VarKind, OptionTexts) {
    const struct { uint16_t bits; const char16_t* text; } fmt[] = {
        {0, u""}, {1, u"属"}, {2, u"值"}, {4, u"事"}, {5, u"属;事"}, {7, u"属;值;事"},
    };
    for (const auto& c : fmt) {
        EXPECT_EQ(FormatVarOptions(c.bits), c.text) << c.bits;
        EXPECT_EQ(ParseVarOptions(c.text), c.bits) << c.bits;
    }
    const struct { const char16_t* text; uint16_t bits; } parse[] = {
        {u"V;P;E", 7}, {u"v", 0}, {u"值;x;事", 6}, {u" 值", 0}, {u";;", 0},
    };
    for (const auto& c : parse) EXPECT_EQ(ParseVarOptions(c.text), c.bits) << ToUtf8(c.text);
}

// Only a lone 0 or 1, optionally surrounded by whitespace, is accepted. Signs, leading zeros,
// decimals, hex, inner spaces and long digit strings all fail.
TEST(VarKind, DiscreteTextsAreOnlyZeroOrOne) {
    const struct { const char16_t* text; int expect; } cases[] = {
        {u"1", 1}, {u"0", 0}, {u" 1 ", 1}, {u"\t0", 0}, {u"2", -1}, {u"", -1}, {u"开", -1}, {u"01", -1},
        {u"true", -1}, {u"00", -1}, {u"-1", -1}, {u"+1", -1}, {u"1.0", -1}, {u"0x1", -1}, {u"1 0", -1},
        {u"99999999999", -1},
    };
    for (const auto& c : cases) {
        const auto v = ParseDiscreteText(c.text);
        // No value is compared as -1.
        EXPECT_EQ(v ? *v : -1, c.expect) << ToUtf8(c.text);
    }
}

// Ids below kVarPropCount have entries, while 34 and -1 do not. Key lookup is case-sensitive and
// each key finds its own entry.
TEST(VarProps, TableRowsAndKeys) {
    ASSERT_NE(GetVarPropInfo(0), nullptr);
    EXPECT_EQ(GetVarPropInfo(34), nullptr);
    EXPECT_EQ(GetVarPropInfo(-1), nullptr);
    for (int id = 1; id < kVarPropCount; ++id) {
        const TVarPropInfo* p = GetVarPropInfo(id);
        EXPECT_EQ(p->id, id);
        EXPECT_EQ(FindVarPropInfo(p->key), p);
        EXPECT_EQ(p->reserved, 0);
    }
    // Spot checks of the kind letter and the assignable and offered flags for a few keys.
    const struct { const char16_t* key; char kind; bool assignable; bool offered; } spot[] = {
        {u"Name", 'S', false, false}, {u"AlarmPri", 'I', true, false}, {u"IsAlarm", 'D', false, true},
        {u"AlarmDevH", 'F', true, true}, {u"MinRaw", 'N', true, true}, {u"ForceWrite", 'D', true, true},
    };
    for (const auto& s : spot) {
        const TVarPropInfo* p = FindVarPropInfo(s.key);
        ASSERT_NE(p, nullptr) << ToUtf8(s.key);
        EXPECT_EQ(p->kind, s.kind);
        EXPECT_EQ(p->assignable, s.assignable);
        EXPECT_EQ(p->offered, s.offered);
    }
    EXPECT_EQ(FindVarPropInfo(u"name"), nullptr);
    EXPECT_EQ(FindVarPropInfo(u""), nullptr);
}

// The order of ids is checked. The IO ids 32, 33, 3, 4 follow 1, 2 and come before the alarm ids.
// Disc with alarm adds 5, 6, 7, 9, 10. Int and Real always get 28 and 29, but 30 and 31 only with
// IO. Str never gets alarm ids, and None gets nothing.
TEST(VarProps, AllowedListsByKindAlarmAndIO) {
    auto range = [](int a, int b) { std::vector<int> v; for (int i = a; i <= b; ++i) v.push_back(i); return v; };
    auto cat = [](std::vector<int> a, const std::vector<int>& b) { a.insert(a.end(), b.begin(), b.end()); return a; };
    const struct { VarKind kind; bool alarm; bool io; std::vector<int> ids; } cases[] = {
        {VarKind::Disc, false, false, {1, 2}},
        {VarKind::Disc, true, false, {1, 2, 5, 6, 7, 9, 10}},
        {VarKind::Disc, false, true, {1, 2, 32, 33, 3, 4}},
        {VarKind::Disc, true, true, {1, 2, 32, 33, 3, 4, 5, 6, 7, 9, 10}},
        {VarKind::Int, false, false, {1, 2, 28, 29}},
        {VarKind::Real, true, false, cat({1, 2}, range(5, 29))},
        {VarKind::Int, false, true, {1, 2, 32, 33, 3, 4, 28, 29, 30, 31}},
        {VarKind::Real, true, true, cat({1, 2, 32, 33, 3, 4}, range(5, 31))},
        {VarKind::Str, false, false, {1, 2}},
        {VarKind::Str, true, false, {1, 2}},
        {VarKind::Str, false, true, {1, 2, 32, 33, 3, 4}},
        {VarKind::Str, true, true, {1, 2, 32, 33, 3, 4}},
        {VarKind::None, true, true, {}},
    };
    for (const auto& c : cases) {
        const auto got = AllowedVarProps(c.kind, c.alarm, c.io);
        EXPECT_EQ(std::vector<int>(got.begin(), got.end()), c.ids)
            << int(c.kind) << " alarm " << c.alarm << " io " << c.io;
    }
}
