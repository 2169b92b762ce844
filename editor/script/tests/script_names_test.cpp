/*
 * Tests how the expression checker handles names. It covers the static TExpChk wrappers, which
 * check an expression or an assignment target and return a code with a span; the global checker
 * behind CheckNumExpression; collecting each dictionary variable a text uses; and renaming a
 * variable in script text. The fixture builds a test dictionary, a function catalogue and a
 * checker over both.
 */
#include <gtest/gtest.h>

#include <string>

#include "nd/script/expchk.h"
#include "test_dict.h"

namespace nd::script {
namespace {

using testing::TestCatalogue;
using testing::TestDict;

// chk_ takes the addresses of dict_ and funcs_, so it must stay declared after them, because
// members are initialised in declaration order.
class NamesFixture : public ::testing::Test {
protected:
    TestDict dict_;
    TRuntimeFuncMgr funcs_ = TestCatalogue();
    TExpChk chk_{&dict_, &funcs_};
};

TEST_F(NamesFixture, WrappersReportPositionsInTheCallersText) {
    using Entry = int (*)(TExpChk&, UStringView, int32_t&, int32_t&);
    struct Row {
        Entry entry;
        const char16_t* text;
        int code;
        int start;
        int end;
    };
    // Code 0 means accepted, and then start and end stay 0. The other rows pin both the code and
    // the span the wrapper reports.
    const Row rows[] = {
        {TExpChk::CheckNumExpr, u"n + r * 2", 0, 0, 0},
        {TExpChk::CheckNumExpr, u"n > 1 && b", 0, 0, 0},
        {TExpChk::CheckNumExpr, u"s", 219, 1, 2},
        {TExpChk::CheckNumExpr, u"", 213, 0, 1},
        {TExpChk::CheckNumExpr, u"n +* 1", 213, 3, 4},
        {TExpChk::CheckNumExpr, u"q", 218, 0, 1},
        {TExpChk::CheckStrExpr, u"s + \"a\"", 0, 0, 0},
        {TExpChk::CheckStrExpr, u"n", 219, 1, 2},
        {TExpChk::CheckFloatTarget, u"n", 0, 0, 0},
        {TExpChk::CheckFloatTarget, u"n.AlarmHH", 0, 0, 0},
        {TExpChk::CheckFloatTarget, u"n.MaxValue", 224, 0, 10},
        {TExpChk::CheckFloatTarget, u"s", 219, 6, 7},
        {TExpChk::CheckFloatTarget, u"a + 1", 223, 2, 3},
        {TExpChk::CheckBoolTarget, u"b", 0, 0, 0},
        {TExpChk::CheckBoolTarget, u"s.Name", 224, 0, 6},
        {TExpChk::CheckStrTarget, u"s", 0, 0, 0},
        {TExpChk::CheckStrTarget, u"n", 219, 6, 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(ToUtf8(r.text));
        int32_t start = 0, end = 0;
        ASSERT_EQ(r.entry(chk_, r.text, start, end), r.code);
        EXPECT_EQ(start, r.start);
        EXPECT_EQ(end, r.end);
    }
}

TEST_F(NamesFixture, CheckNumExpressionUsesTheGlobalChecker) {
    // GlobalExpChk is shared across the process. It is pointed at this fixture's objects and reset
    // to null at the end, since those objects die with the test.
    GlobalExpChk().SetDictionary(&dict_);
    GlobalExpChk().SetCatalogue(&funcs_);
    EXPECT_FALSE(CheckNumExpression(u"\"abc\""));
    EXPECT_TRUE(CheckNumExpression(u"n > 1"));
    EXPECT_TRUE(CheckNumExpression(u"Abs(r) + StrLen(s)"));
    GlobalExpChk().SetDictionary(nullptr);
    GlobalExpChk().SetCatalogue(nullptr);
}

TEST_F(NamesFixture, CollectsEachVariableOnce) {
    struct Row {
        const char16_t* before;  // checked first, so its locals are what the checker holds
        std::u16string text;
        std::vector<VAR_NameType> expected;
    };
    // Names are listed once, in order of first use, with the kind the dictionary gives.
    // "n.MaxValue" counts as a use of n, and unknown names are left out.
    const Row rows[] = {
        {u"", u"n = n + n.MaxValue + n;", {{kVarInteger, u"n"}}},
        {u"", u"x = a + ab; s = s.Name;", {{kVarInteger, u"x"}, {kVarInteger, u"a"}, {kVarInteger, u"ab"}, {kVarString, u"s"}}},
        // a local of the last check is no local of this text
        {u"long n; n = 1;", u"n = 1;", {{kVarInteger, u"n"}}},
        // a local of this text hides the variable
        {u"", u"long x; x = n;", {{kVarInteger, u"n"}}},
        // pseudo-variables name no dictionary variable
        {u"", u"$_BV = b; $_LV = $_FV;", {{kVarDiscrete, u"b"}}},
        // errors do not stop the walk
        {u"", u"x = unknown + q.Bad + \"" + std::u16string(140, u'z') + u"\" + n; /* open", {{kVarInteger, u"x"}, {kVarInteger, u"n"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(ToUtf8(r.text));
        // Check runs first on the row's "before" text, so the walk starts from whatever locals
        // that check left behind.
        chk_.Check(r.before);
        std::vector<VAR_NameType> list;
        TExpChk::CollectVarNames(chk_, r.text, list);
        EXPECT_EQ(list, r.expected);
    }
}

// Names already in the list keep their place, and only new ones are appended.
TEST_F(NamesFixture, CollectingAppendsOnlyNamesNotYetListed) {
    std::vector<VAR_NameType> list{{kVarInteger, u"n"}};
    TExpChk::CollectVarNames(chk_, u"n + a", list);
    EXPECT_EQ(list, (std::vector<VAR_NameType>{{kVarInteger, u"n"}, {kVarInteger, u"a"}}));
}

TEST(ReplaceScriptVarName, RenamesIdentifiersOnly) {
    struct Row {
        const char16_t* text;
        const char16_t* oldName;
        const char16_t* newName;
        const char16_t* expected;
    };
    // An empty result means nothing changed: the old name is absent, appears only inside a string,
    // or equals the new name. Only whole identifiers that do not follow "." are renamed, and the
    // match is case-sensitive. Strings and comments keep their text whether closed or left open,
    // and an empty new name deletes the identifier.
    const Row rows[] = {
        {u"a+ab+a.Value+x.a", u"a", u"b", u"b+ab+b.Value+x.a"},
        {u"arr[a] = a;", u"a", u"b", u"arr[b] = b;"},
        {u"s = \"a\";", u"a", u"b", u""},
        {u"/* a */ a = 1; // a\r\na = 2;", u"a", u"b", u"/* a */ b = 1; // a\r\nb = 2;"},
        {u"A = a;", u"a", u"b", u"A = b;"},
        {u"aa = a\\x;", u"a", u"b", u"aa = b\\x;"},
        {u"a = 1;", u"a", u"", u" = 1;"},
        {u"a = 1;", u"a", u"a", u""},
        {u"x = 1;", u"a", u"b", u""},
        {u"", u"a", u"b", u""},
        {u"a = \"a", u"a", u"b", u"b = \"a"},
        {u"a /* a", u"a", u"b", u"b /* a"},
        {u"温度 = 温度 + 1;", u"温度", u"温度2", u"温度2 = 温度2 + 1;"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(ToUtf8(r.text));
        EXPECT_EQ(ReplaceScriptVarName(r.text, r.oldName, r.newName), r.expected);
    }
}

}  // namespace
}  // namespace nd::script
