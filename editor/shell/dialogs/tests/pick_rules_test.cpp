// The variable picker's rules: the type filters over variables and property letters, the
// start name, the answer over a real dictionary, and the grid's column-state text.
#include <gtest/gtest.h>

#include "../../../data/tests/dict_fixture.h"
#include "nd/dialogs/VarPickRules.h"

using namespace nd::dialogs;
using nd::UString;
using nd::VarKind;

namespace {

TEST(VarPickFilter, EachFilterAcceptsItsKindsAndLetters) {
    // Columns: discrete, integer, real, string variables; then property letters D, I, F, S
    // of properties with their own type.
    struct Row {
        // Each row holds one filter number and two four-character masks; character i of vars
        // matches kinds[i] and character i of letters matches letters[i].
        int filter;
        const char* vars;     // "1" accepted, "0" refused, by kind 1-4
        const char* letters;  // by D, I, F, S
    } rows[] = {
        {0, "1111", "1111"}, {1, "0110", "0110"}, {2, "1110", "1110"}, {3, "1000", "1000"},
        {4, "0001", "0001"}, {5, "0100", "0100"}, {6, "0010", "0010"}, {9, "1111", "1111"},
    };
    const VarKind kinds[] = {VarKind::Disc, VarKind::Int, VarKind::Real, VarKind::Str};
    const char letters[] = {'D', 'I', 'F', 'S'};
    for (const Row& r : rows) {
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("filter " + std::to_string(r.filter) + " column " + std::to_string(i));
            EXPECT_EQ(FilterAcceptsVar(r.filter, kinds[i]), r.vars[i] == '1');
            // The kind passed with a lettered property is always Str, so the letter has to decide:
            // under filter 3 (mask 1000) the letter D is accepted although a string variable is
            // refused.
            EXPECT_EQ(FilterAcceptsProp(r.filter, letters[i], VarKind::Str), r.letters[i] == '1');
            // "N" properties take the variable's own kind.
            EXPECT_EQ(FilterAcceptsProp(r.filter, 'N', kinds[i]), r.vars[i] == '1');
        }
    }
}

TEST(VarPickStart, TheStartNameSplitsAtItsFirstDot) {
    const struct {
        const char16_t* start;
        const char16_t* var;
        const char16_t* key;
    } cases[] = {
        {u"Tank", u"Tank", u""}, {u"Tank.MaxValue", u"Tank", u"MaxValue"}, {u"Tank.A.B", u"Tank", u"A.B"},
        {u"", u"", u""}, {u".Key", u"", u"Key"},
    };
    // Only the first dot splits: Tank.A.B gives Tank and A.B, an empty name gives two empty parts,
    // and a leading dot gives an empty variable name.
    for (const auto& c : cases) {
        const auto [v, k] = SplitVarName(c.start);
        EXPECT_EQ(v, c.var);
        EXPECT_EQ(k, c.key);
    }
}

TEST(VarPickAnswer, TheFilterDecidesOverTheVariableOrItsProperty) {
    fake::DictEnv env;
    // One variable of each kind; only Level and Temp have alarms, so the alarm properties exist
    // for those two.
    env.Add(u"Level", VarKind::Int);
    env.Add(u"Text", VarKind::Str);
    env.Add(u"Pump", VarKind::Disc);
    env.Add(u"Temp", VarKind::Real);
    env.alarms.withAlarm = {u"Level", u"Temp"};
    // An empty answer with refused false means the name or key was not found, as for Nothing and
    // NoSuchKey; with refused true the filter turned a name down that exists.
    const struct {
        const char16_t* var;
        const char16_t* key;
        int filter;
        const char16_t* answer;
        bool refused;
    } cases[] = {
        {u"Text", u"", 4, u"Text", false},
        {u"Level", u"", 4, u"", true},
        {u"Level", u"", 2, u"Level", false},
        {u"Text", u"", 2, u"", true},
        {u"Level", u"AlarmHH", 1, u"Level.AlarmHH", false},
        {u"Level", u"IsAlarm", 1, u"", true},
        {u"Level", u"MaxValue", 6, u"", true},
        {u"Temp", u"MaxValue", 6, u"Temp.MaxValue", false},
        {u"Pump", u"", 3, u"Pump", false},
        {u"Level", u"", 3, u"", true},
        {u"Level", u"", 5, u"Level", false},
        {u"Temp", u"", 5, u"", true},
        {u"Nothing", u"", 0, u"", false},
        {u"Level", u"NoSuchKey", 0, u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(nd::ToUtf8(c.var) + "." + nd::ToUtf8(c.key) + " filter " + std::to_string(c.filter));
        // refused starts false in each case, so a true can only come from PickAnswer.
        bool refused = false;
        EXPECT_EQ(PickAnswer(*env.dict, c.var, c.key, c.filter, refused), c.answer);
        EXPECT_EQ(refused, c.refused);
    }
}

TEST(VarPickProps, TheListStartsWithNoPropertyAndOptionBitElevenKeepsTheOfferedOnes) {
    fake::DictEnv env;
    env.Add(u"Level", VarKind::Int);
    env.alarms.withAlarm = {u"Level"};
    // Both lists begin with an empty entry for picking the variable itself; the offered-only list
    // is shorter, and every key after its first entry must be marked offered.
    const std::vector<UString> all = PropertyKeys(*env.dict, u"Level", 0);
    const std::vector<UString> offered = PropertyKeys(*env.dict, u"Level", vpOfferedOnly);
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(all[0].empty());
    EXPECT_TRUE(offered[0].empty());
    EXPECT_LT(offered.size(), all.size());
    for (size_t i = 1; i < offered.size(); ++i) EXPECT_TRUE(nd::FindVarPropInfo(offered[i])->offered);
    // An unknown variable still yields the empty entry and nothing else.
    EXPECT_EQ(PropertyKeys(*env.dict, u"Missing", 0), std::vector<UString>{UString()});
    // Either no-property option hides the properties, while the offered-only option combined with
    // 1 does not.
    EXPECT_TRUE(HidesProps(vpNoProps8));
    EXPECT_TRUE(HidesProps(vpNoProps9));
    EXPECT_FALSE(HidesProps(vpOfferedOnly | 1));
}

TEST(VarPickGrid, ColumnStatesRoundTripAndBadTextIsRefused) {
    ColumnState s;
    // The default text has 12 widths and parses and formats back to exactly the same text.
    ASSERT_TRUE(ParseColumnState(kPickerGridDefault, s));
    EXPECT_EQ(s.Widths.size(), 12u);
    EXPECT_EQ(s.Widths[2], 121);
    EXPECT_TRUE(s.Visible[5]);
    EXPECT_FALSE(s.Visible[6]);
    EXPECT_EQ(FormatColumnState(s), kPickerGridDefault);
    // Texts such as the empty one, one with a letter where a number belongs, and one with an empty
    // field between commas must all be refused.
    for (const char16_t* bad : {u"", u"2#1,2#0,1", u"2#1,2#0,0#1,1", u"2#1,2#0,2#1,1", u"2#1,x#0,1#1,1",
                                u"3#1,2#0,1,2#1,1,1#9", u"0###", u"2#1,,2#0,1#1,1"})
        EXPECT_FALSE(ParseColumnState(bad, s)) << nd::ToUtf8(bad);
}

}  // namespace

#include "nd/dialogs/PrjOptRules.h"

namespace {

TEST(PrjOptRules, PreviewsOfTheFirstOfFebruary2011AtHalfPastNine) {
    const struct {
        int kind;
        const char16_t* pattern;
        const char16_t* shown;
    } cases[] = {
        {dfShortDate, u"yyyy-MM-dd", u"2011-02-01"}, {dfShortDate, u"M/d/yyyy", u"2/1/2011"},
        {dfShortDate, u"yy.MM.dd", u"11.02.01"},     {dfLongDate, u"yyyy'年'M'月'd'日'", u"2011年2月1日"},
        {dfLongTime, u"HH:mm:ss", u"09:30:00"},      {dfLongTime, u"h:mm:ss", u"9:30:00"},
        {dfShortTime, u"HH:mm", u"09:30"},           {dfShortDate, u"HH:mm", u"HH:mm"},
    };
    // Every preview uses 2011-02-01 at 09:30:00; a time pattern asked for as a short date comes
    // back unchanged, as the last case shows.
    for (const auto& c : cases) EXPECT_EQ(DateFmtPreview(c.kind, c.pattern), c.shown) << nd::ToUtf8(c.pattern);
    EXPECT_EQ(DateFmtChoices(dfShortDate).size(), 19u);
    EXPECT_EQ(DateFmtChoices(dfLongDate).size(), 13u);
    EXPECT_EQ(DateFmtChoices(dfLongTime).size(), 6u);
    EXPECT_EQ(DateFmtChoices(dfShortTime).size(), 4u);
}

TEST(PrjOptRules, StorageTypesAndIntegerTexts) {
    // Types 0 to 4 keep their own index, while 5, 7 and -1 all fall back to index 0.
    for (auto [type, index] : {std::pair{0, 0}, {4, 4}, {5, 0}, {7, 0}, {-1, 0}}) EXPECT_EQ(StorageTypeIndex(type), index);
    UString err;
    EXPECT_EQ(CheckIntText(u"15", err), 15);
    // An empty text, trailing letters or no digits at all must each fail and fill err.
    for (const char16_t* bad : {u"", u"1x", u"abc"}) {
        err.clear();
        EXPECT_FALSE(CheckIntText(bad, err)) << nd::ToUtf8(bad);
        EXPECT_FALSE(err.empty());
    }
}

}  // namespace
