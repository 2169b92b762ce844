/*
 * Tests TExpChk, the script checker, over a table of texts. Each row gives the expected error
 * code, its start and end offsets, and the offending name. The fixture builds a checker over the
 * test dictionary and function catalogue. Check returns 0 or an error code, and ErrorName gives
 * the name for codes that carry one. Further tests cover the error texts, the off switch, the
 * locals left readable after a check, the declaration-only pass, and that no state carries from
 * one check to the next.
 */
#include "nd/script/expchk.h"

#include <gtest/gtest.h>

#include <string>

#include "test_dict.h"

namespace nd::script {
namespace {

using testing::TestCatalogue;
using testing::TestDict;

// chk_ takes the addresses of dict_ and funcs_, so it must be declared after them.
class ExpChkFixture {
protected:
    TestDict dict_;
    TRuntimeFuncMgr funcs_ = TestCatalogue();
    TExpChk chk_{&dict_, &funcs_};
};

struct CheckCase {
    std::string text;
    int code;
    int start;
    int end;
    std::string name;  // the offending name
};

// Lets gtest name a failing parameter by its script text instead of dumping the struct's bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// Builds the long runs the table needs. For example, 131 'q's fit in a string literal, while 132
// give error 217.
std::string Rep(char c, int n) { return std::string(size_t(n), c); }

class CheckTable : public ExpChkFixture, public ::testing::TestWithParam<CheckCase> {};

// start and end are seeded with -7 so that a value the checker never wrote can be told apart from
// 0.
TEST_P(CheckTable, CodePositionsAndName) {
    const CheckCase& c = GetParam();
    const UString text = FromUtf8(c.text);
    int32_t start = -7, end = -7;
    ASSERT_EQ(chk_.Check(text, start, end), c.code);
    if (c.code == 0) {
        EXPECT_EQ(start, -7) << "positions are written only for an error";
        return;
    }
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(ToUtf8(chk_.ErrorName()), c.name);
}

// Variables of the fixture: b bb (discrete), n a ab x (integer), r (real), s (string).
INSTANTIATE_TEST_SUITE_P(ExpChk, CheckTable, ::testing::ValuesIn(std::vector<CheckCase>{
    // accepted texts
    {"", 0, 0, 0, ""},
    {"/* c */ // line\r\n  ", 0, 0, 0, ""},
    {"long a; a = 1;", 0, 0, 0, ""},
    {"if (b) x = 1;", 0, 0, 0, ""},
    {"} x = 1; {", 0, 0, 0, ""},
    {"x = -(a); x = -a; x = ~n; b = !b;", 0, 0, 0, ""},
    {"string t; t = \"a\" + \"b\";", 0, 0, 0, ""},
    {"if (b) x = 1; else if (bb) x = 2; else x = 3;", 0, 0, 0, ""},
    {"while (n < 10) { n = n + 1; }", 0, 0, 0, ""},
    {"x = Max(n > 1, r);", 0, 0, 0, ""},
    {"x = Opt(\"a\", \"b\"); x = Opt(\"a\", \"b\", \"c\");", 0, 0, 0, ""},
    {"s = \"" + Rep('q', 131) + "\";", 0, 0, 0, ""},
    {"long a[3] = {1, 2, 3}; a[n] = a[0] + a[1 + n] * 2;", 0, 0, 0, ""},
    {"string n; n = \"local hides the variable\";", 0, 0, 0, ""},
    {"$_BV = b; $_SV = \"s\"; $_LV = n; $_FV = r;", 0, 0, 0, ""},
    {"n.AlarmHH = 1; b = n.IsAlarm && b; s.Comment = s.Name + \"x\";", 0, 0, 0, ""},
    {"Exit(); Exit(1); x = PI(); Trace(\"%d\", n); RecipeGetNextName(\"f\", s);", 0, 0, 0, ""},
    {"s = StrReplace(s, \"a\", \"b\", 1, 2, 0); b = Bit(n, 1) && b;", 0, 0, 0, ""},
    {"long i = 2, j = n; float f = 1.5; bool k = b; string t = s, u = \"x\";", 0, 0, 0, ""},
    {"b = (n == 1) || (s != \"a\"); x = (n & 3) | (a ^ 1);", 0, 0, 0, ""},
    // an empty statement is empty: the check goes on after it
    {"{ x = 1;; }", 0, 0, 0, ""},
    {"x = 1;; x = ;", 213, 12, 13, ""},
    {"x = 1;; x = \"a\";", 219, 15, 16, ""},
    // line comments end at LF, CR LF or CR
    {"// c\nx = \"a\";", 219, 12, 13, ""},
    {"// c\rx = \"a\";", 219, 12, 13, ""},
    {"// c\r\nx = \"a\";", 219, 13, 14, ""},
    // both operands of the logical, bitwise and multiplicative operators are checked
    {"b = b && n;", 209, 10, 11, ""},
    {"b = n && b;", 209, 7, 8, ""},
    {"b = n || b;", 209, 7, 8, ""},
    {"x = s & n;", 212, 6, 7, ""},
    {"x = n ^ s;", 212, 9, 10, ""},
    {"x = s * n;", 212, 6, 7, ""},
    {"x = s % n;", 212, 6, 7, ""},
    {"x = n / s;", 212, 9, 10, ""},
    // a lone "." is a misplaced token
    {"x = .;", 213, 4, 5, ""},
    // one case per error code
    {"x = 1 /* note;", 201, 14, 14, ""},
    {"b = n < \"a\";", 202, 11, 12, ""},
    {"x = ();", 203, 5, 6, ""},
    {"x =", 203, 3, 3, ""},
    {"if () x = 1;", 203, 4, 5, ""},
    {"x = Abs();", 203, 8, 9, ""},
    {"n.Foo = 1;", 204, 0, 5, "n.Foo"},
    {"s.MaxValue = 1;", 204, 0, 10, "s.MaxValue"},
    {"r = 1" + Rep('0', 39) + ";", 205, 4, 44, ""},
    {"r = 0." + Rep('0', 38) + "1;", 205, 4, 45, ""},
    {"else x = 1;", 206, 0, 4, ""},
    {"if (b) x = 1; else x = 2; else x = 3;", 206, 26, 30, ""},
    {"x = 1.2.3;", 207, 4, 8, ""},
    {"if b) x = 1;", 208, 3, 4, ""},
    {"while b x = 1;", 208, 6, 7, ""},
    {"x = n n;", 210, 6, 7, ""},
    {"x = Abs(n > 1);", 210, 10, 11, ""},
    {"x = n + s;", 212, 9, 10, ""},
    {"string t; t = \"a\" - \"b\";", 212, 23, 24, ""},
    {"+ x;", 213, 0, 1, ""},
    {"x = n + * r;", 213, 8, 9, ""},
    {"x = - -n;", 213, 6, 7, ""},
    {"x = (-a);", 213, 5, 6, ""},
    {"s = \"abc", 214, 5, 8, ""},
    {"x = (n;", 215, 6, 7, ""},
    {"x = Max((1);", 215, 12, 12, ""},
    {"x = Max(" + [] { std::string s; for (int i = 0; i < 17; ++i) s += "1,"; return s; }() + "1);", 215, 40, 41, ""},
    {"x = -\"a\";", 216, 7, 8, ""},
    // nesting deep enough to exhaust the stack is refused
    {"x = " + Rep('(', 300) + "1" + Rep(')', 300) + ";", 213, 261, 262, ""},
    {"x = " + [] { std::string s; for (int i = 0; i < 300; ++i) s += "Abs("; return s; }() + "1" + Rep(')', 300) + ";",
     213, 1028, 1031, ""},
    {"s = \"" + Rep('q', 132) + "\";", 217, 5, 137, ""},
    {"x = Abs (1);", 218, 4, 7, "Abs"},
    {"IF (b) x = 1;", 218, 0, 2, "IF"},  // keywords match with exact case, as the runtime reads them
    {"x = " + Rep('q', 131) + ";", 218, 4, 135, Rep('q', 131)},
    {"x = \"a\";", 219, 7, 8, ""},
    {"long x = -1;", 219, 9, 10, ""},
    {"long y = s;", 219, 9, 10, ""},
    {"string t = 1;", 219, 11, 12, ""},
    {"x = NoRet(1);", 219, 4, 9, ""},
    {"b = s == 1;", 219, 10, 11, ""},
    {"1 = x;", 220, 0, 1, "1"},
    {"int x;", 220, 0, 3, "int"},
    {"\"a\";", 220, 2, 3, "a"},
    {"x = Pow(1);", 221, 9, 10, ""},
    {"x = Opt(\"a\");", 221, 11, 12, ""},
    {"x 1;", 223, 2, 3, ""},
    {"n.MaxValue = 1;", 224, 0, 10, ""},
    {"x = Abs(\"a\");", 225, 11, 12, ""},
    {"RecipeGetNextName(\"f\", \"g\");", 225, 25, 26, ""},
    {"x = Max(s);", 225, 8, 9, ""},
    {"if (s) x = 1;", 228, 5, 6, ""},
    {"x = 1; }", 229, 8, 8, ""},
    {"{ x = 1;", 230, 8, 8, ""},
    {"x = n < r < n;", 231, 10, 11, ""},
    {"x = 1", 231, 5, 5, ""},
    {"Abs(1) x", 231, 7, 8, ""},
    {"x = " + Rep('q', 132) + ";", 234, 4, 136, ""},
    {"long 1;", 236, 5, 6, ""},
    {"long a b;", 236, 7, 8, ""},
    {"long a; long a;", 237, 13, 14, "a"},
    {"x = 1; long b;", 238, 7, 11, ""},
    {"long a[0];", 239, 7, 8, ""},
    {"long a[1.5];", 239, 7, 10, ""},
    {"long a[2]; a = 1;", 239, 13, 14, ""},
    {"long a[2] = 1;", 240, 12, 13, ""},
    {"long a[2] = {1 2};", 240, 15, 16, ""},
    {"long a[2] = {1, 2, 3};", 241, 19, 20, ""},
}));

// Codes 237 and 218 append the name after a comma. Code 213 ignores the name it is given. Codes
// 200 and 242 give an empty text.
TEST(ExpChkErrorText, NamesOnlyWhereTheCodeInsertsThem) {
    struct Row {
        int code;
        const char* name;
        const char* text;
    };
    const Row rows[] = {
        {237, "a", "变量重复定义,a"},
        {218, "q", "无法识别的符号,q"},
        {224, "", "变量属性只读，不可赋值"},
        {213, "q", "语法错误"},
        {241, "", "数组初始化太长"},
        {200, "q", ""},
        {242, "", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(ToUtf8(ExpChkErrorText(r.code, FromUtf8(r.name))), r.text) << r.code;
}

class ExpChkState : public ExpChkFixture, public ::testing::Test {};

// While disabled, Check returns 0 even for text that is no script. Enabling it again gives 218 for
// the unknown first word.
TEST_F(ExpChkState, OffSwitchAcceptsEverything) {
    chk_.SetDisabled(true);
    EXPECT_EQ(chk_.Check(u"this is no script"), 0);
    chk_.SetDisabled(false);
    EXPECT_EQ(chk_.Check(u"this is no script"), 218);
}

// The float array f is listed only among the arrays; i and t, with their value kinds, are the
// scalars.
TEST_F(ExpChkState, LocalsStayReadableAfterACheck) {
    ASSERT_EQ(chk_.Check(u"long i; float f[3]; string t; i = 1;"), 0);
    EXPECT_EQ(chk_.LocalScalars(), (TExpChk::LocalList{{u"i", kValInteger}, {u"t", kValString}}));
    EXPECT_EQ(chk_.LocalArrays(), (TExpChk::LocalList{{u"f", kValReal}}));
}

// CheckDeclarations returns 0 although the statement after the declarations names an unknown
// variable. That 218 is only left in ErrorCode. A duplicate declaration, by contrast, is returned
// directly as 237.
TEST_F(ExpChkState, DeclarationPassLeavesTheFirstStatementsErrorInTheChecker) {
    EXPECT_EQ(chk_.CheckDeclarations(u"long i; unknown = 1;"), 0);
    EXPECT_EQ(chk_.ErrorCode(), 218);
    EXPECT_EQ(chk_.LocalScalars().count(u"i"), 1u);
    EXPECT_EQ(chk_.CheckDeclarations(u"long i; long i;"), 237);
}

TEST_F(ExpChkState, EveryCheckStartsAfresh) {
    // An unmatched if, an open parenthesis and a brace of one check do not reach the next.
    EXPECT_EQ(chk_.Check(u"if (b) x = 1; {"), 230);
    EXPECT_EQ(chk_.Check(u"x = Max((1);"), 215);
    EXPECT_EQ(chk_.Check(u"else x = 1;"), 206);
    // The clean check also clears the error name left by the earlier failures.
    EXPECT_EQ(chk_.Check(u"x = 1;"), 0);
    EXPECT_EQ(chk_.ErrorName(), u"");
}

}  // namespace
}  // namespace nd::script
