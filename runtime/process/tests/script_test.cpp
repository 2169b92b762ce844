// The script compiler and interpreter over a loaded database.
#include <gtest/gtest.h>

#include "nd/ini.h"
#include "nd/process/RealDB.h"
#include "nd/script/builtin_functions.h"
#include "script_fixture.h"

namespace {

using namespace nd::rt;
using nd::UString;
using rtp::ScriptDb;

std::string Dump(const ScriptToken* t) {
    std::string out;
    for (; t->kind != tokEnd; ++t) {
        if (!out.empty()) out += ' ';
        switch (t->kind) {
            case tokOperator: out += "o" + std::to_string(t->Word(0)); break;
            case tokVariable: case tokAttribute:
                out += (t->kind == tokVariable ? "v" : "a") + std::to_string(t->Word(0)) + "." +
                       std::to_string(t->Word(1)) + ":" + std::to_string(t->type);
                break;
            case tokNumber: out += "n" + nd::ToUtf8(nd::FloatToText(t->Number())) + ":" + std::to_string(t->type); break;
            case tokString: out += "s'" + nd::ToUtf8(t->Text()) + "'"; break;
            case tokFunction: out += "f" + std::to_string(t->Word(0)) + ":" + std::to_string(t->type); break;
            case tokLocal: out += "l" + std::to_string(t->Word(0)) + ":" + std::to_string(t->type); break;
            default: out += "k" + std::to_string(t->kind); break;
        }
    }
    return out;
}

struct LexCase {
    const char16_t* text;
    const char* tokens;
};

TEST_F(ScriptDb, LexerReadsTokensAndResolvesNamesInItsOrder) {
    const LexCase cases[] = {
        {u"I.maxvalue", "a18.5:8"},          // attribute names ignore case
        {u"R.MaxValue", "a19.5:2"},
        {u"I.Foo", "v18.3:8"},               // an unknown attribute is the value
        {u"S.MaxValue", "v21.3:1"},          // not in the string sub-table
        {u"Net\\I", "v18.3:8"},              // the name after the last backslash
        {u"Unknown.Attr = 1", ""},           // unknown variable with a point: empty
        {u"Abs(1)", "f18:2 o40 n1:8 o41"},
        {u"Abs (1)", "f18:2 o40 n1:8 o41"},  // blanks before "("
        {u"abs(1)", ""},                     // built-ins match with exact case
        {u"If", ""},                         // so do keywords
        {u"if else while return continue break", "k8 k9 k10 k11 k12 k13"},
        {u"I\t= 1", "v18.3:8 o61 n1:8"},     // a tab ends a name
        {u"1.2.3", "n1.2:2"},
        {u".", "n0:2"},
        {u"12", "n12:8"},
        {u"// note\nI = 1", "v18.3:8 o61 n1:8"},  // a line feed or a carriage return ends it
        {u"// note\rI", "v18.3:8"},
        {u"// note\r\nI = 1", "v18.3:8 o61 n1:8"},
        {u"/* open", ""},
        {u"/* a */ /* b */ I", "v18.3:8"},
        {u"S = \"abc", "v21.3:1 o61"},       // an open literal ends the text
        {u"\"x y\"", "s'x y'"},
        {u"I<=J!=I==J>=I&&J||I&J|I^~!J<I>I",
         "v18.3:8 o2 v22.3:8 o6 v18.3:8 o5 v22.3:8 o4 v18.3:8 o7 v22.3:8 o8 v18.3:8 o9 v22.3:8 o10 v18.3:8 o11 "
         "o126 o33 v22.3:8 o1 v18.3:8 o3 v18.3:8"},
        {u", + - * / % ; ( ) [ ] { } =", "o44 o43 o45 o42 o47 o37 o59 o40 o41 o91 o93 o123 o125 o61"},
        {u"long x; long x; x = 1;", "k18 l0:8 o59 k18 l0:8 o59 l0:8 o61 n1:8 o59"},
        {u"float f; bool b; string s;", "k19 l0:2 o59 k20 l1:4 o59 k21 l2:1 o59"},
        {u"I = x; long x;", ""},             // used above its declaration, no such variable
        {u"I = J; long J;", "v18.3:8 o61 l0:8 o59 k18 l0:8 o59"},  // the local hides J
    };
    for (const LexCase& c : cases) {
        auto t = Compile(c.text);
        EXPECT_EQ(Dump(t.t), c.tokens) << nd::ToUtf8(c.text);
    }
}

TEST_F(ScriptDb, RefusedTextsCompileEmptyWithALogLineNamingTheScript) {
    const struct {
        UString text;
        const char* line;  // empty: refused without a line
    } cases[] = {
        {u"Foo = 1;", "Timer1: 未定义的标识符:Foo"},
        {u"int x;", "Timer1: 不支持的关键字:int"},
        {u"double d;", "不支持的关键字:double"},
        {u"S = \"" + UString(132, u'a') + u"\";", "过长"},
        {u"I = " + UString(132, u'1') + u";", "过长"},
        {u"/* open", ""},
    };
    for (const auto& c : cases) {
        host.logs.clear();
        auto t = Compile(c.text.c_str(), u"Timer1");
        EXPECT_EQ(t.Count(), 0u) << nd::ToUtf8(c.text);
        if (*c.line) EXPECT_TRUE(Logged(c.line)) << nd::ToUtf8(c.text);
        else EXPECT_TRUE(host.logs.empty());
    }
    auto ok = Compile((u"S = \"" + UString(131, u'a') + u"\";").c_str());
    EXPECT_EQ(ok.Count(), 4u);
}

struct ExprCase {
    UString text;
    int type;
    double number;
    std::string text_;
};

template <size_t N>
void ExpectResults(const ExprCase (&cases)[N]) {
    for (const ExprCase& c : cases) {
        const ScriptDb::Result r = ScriptDb::Eval(c.text.c_str());
        EXPECT_EQ(r.type, c.type) << nd::ToUtf8(c.text);
        EXPECT_DOUBLE_EQ(r.number, c.number) << nd::ToUtf8(c.text);
        EXPECT_EQ(r.text, c.text_) << nd::ToUtf8(c.text);
    }
}

TEST_F(ScriptDb, ExpressionsFollowTheirPrecedenceTypesAndQuirks) {
    db().SetIntValue(I, 3, 4, 0);
    const ExprCase cases[] = {
        {u"1 + 2 * 3", svInteger, 7, ""},
        {u"(1 + 2) * 3", svInteger, 9, ""},
        {u"10 - 2 - 3", svInteger, 5, ""},
        {u"7 / 2", svInteger, 3.5, ""},       // the left type, the fraction kept until stored
        {u"7 % 0", svInteger, 7, ""},
        {u"7 / 0", svInteger, 7, ""},
        {u"7 % 0.5", svInteger, 7, ""},
        {u"-7 % 3", svInteger, -1, ""},
        {u"1.5 + 1", svReal, 2.5, ""},
        {u"1 + 1.5", svInteger, 2.5, ""},
        {u"I * 2", svInteger, 8, ""},
        {u"R", svReal, 0, ""},
        {u"D", svDiscrete, 0, ""},
        {u"0.1 + 0.2 == 0.3", svDiscrete, 1, ""},
        {u"1.0000004 == 1.0000001", svDiscrete, 1, ""},
        {u"1.000001 == 1.000002", svDiscrete, 0, ""},
        {u"0.0000004 == 0", svDiscrete, 1, ""},
        {u"Pow(10, 60) == Pow(10, 60)", svDiscrete, 1, ""},  // beyond any print buffer
        {u"Pow(10, 60) > Pow(10, 59)", svDiscrete, 1, ""},
        {u"Pow(10, 300) * 10 < 1", svDiscrete, 0, ""},
        {u"\"ab\" == \"ab\"", svDiscrete, 1, ""},
        {u"\"ab\" != \"ab\"", svDiscrete, 0, ""},
        {u"\"ab\" != \"aB\"", svDiscrete, 1, ""},
        {u"\"a\" < \"b\"", svDiscrete, 0, ""},
        {u"\"b\" > \"a\"", svDiscrete, 0, ""},
        {u"\"a\" <= \"b\"", svDiscrete, 1, ""},
        {u"\"ab\" + \"cd\"", svString, 0, "abcd"},
        {u"\"" + UString(100, u'a') + u"\" + \"" + UString(100, u'b') + u"\"", svString, 0,
         std::string(100, 'a') + std::string(27, 'b')},
        {u"1 < 2 && 0", svDiscrete, 0, ""},   // comparisons bind tighter than && and &
        {u"5 & 3 == 1", svInteger, 0, ""},
        {u"1 | 2 ^ 3", svInteger, 0, ""},     // one level, left to right
        {u"1 < 2 < 0", svDiscrete, 1, ""},    // a comparison joins two sums only: the rest is left
        {u"1 + 1 < 3 == 0", svDiscrete, 1, ""},
        {u"3 & 1 < 2 < 0", svInteger, 1, ""},
        {u"1 < 2 && 3 < 4", svDiscrete, 1, ""},
        {u"6 & 3", svInteger, 2, ""},
        {u"1.5 && 2", svReal, 1, ""},         // the left type kept
        {u"0.5 || 0", svReal, 0, ""},         // 0.5 is false
        {u"!0", svInteger, 1, ""},
        {u"!0.5", svReal, 1, ""},
        {u"-3 + 1", svInteger, -2, ""},
        {u"~0", svInteger, -1, ""},
        {u"3000000000 | 0", svInteger, -2147483648.0, ""},  // out of range: INT32_MIN
        {u"2147483648 & 1", svInteger, 0, ""},
        {u"Unknown + 1", svReal, 0, ""},      // no tokens: real 0
        {u"", svReal, 0, ""},
    };
    ExpectResults(cases);
    ScriptValue* none = EvalExpr(nullptr);
    EXPECT_EQ(none->type, svReal);
    FreeScriptValue(none);
}

// A single evaluation first walks the expression over numbers alone and starts over on the
// full walk at the first text, built-in or local: whatever it read before, the result must
// be the full walk's, and a refused expression still reports what the full walk reports.
TEST_F(ScriptDb, ExpressionsThatLeaveNumbersMidwayGiveTheFullWalksResult) {
    db().SetIntValue(I, 3, 4, 0);
    db().SetStringValue(S, 3, u"xy", 0);
    const ExprCase cases[] = {
        {u"I * 2 + StrLen(\"abc\")", svInteger, 11, ""},
        {u"(I + (2 + S)) * 2", svInteger, 12, ""},   // a text on the right of + adds nothing
        {u"I + 1 == 5 && S == \"xy\"", svDiscrete, 1, ""},
        {u"-(I) + \"a\" + 1", svInteger, -3, ""},
        {u"S + \"z\"", svString, 0, "xyz"},
        {u"1 + 2 < S", svDiscrete, 0, ""},            // a number against a text: only <= and >= hold
        {u"(((((1 + S)))))", svInteger, 1, ""},
    };
    ExpectResults(cases);
    // The nesting limit, reached by numbers alone and after a text.
    const UString deepest = UString(256, u'(') + u"3" + UString(256, u')');
    const UString tooDeep = UString(257, u'(') + u"3" + UString(257, u')');
    EXPECT_EQ(Eval(deepest.c_str()).number, 3);
    EXPECT_FALSE(Logged("nesting too deep"));
    EXPECT_EQ(Eval((u"S + " + tooDeep).c_str()).number, 0);
    EXPECT_TRUE(Logged("nesting too deep"));
    host.logs.clear();
    EXPECT_EQ(Eval(tooDeep.c_str()).number, 0);
    EXPECT_TRUE(Logged("nesting too deep"));
    // A local outside any script run is the full walk's error, not a number.
    host.logs.clear();
    ScriptToken t[] = {ScriptToken{tokLocal, svInteger, {}}, ScriptToken{tokEnd, 0, {}}};
    ScriptValue* v = EvalExpr(t);
    EXPECT_EQ(v->type, svReal);
    EXPECT_TRUE(Logged("local used before its declaration"));
    FreeScriptValue(v);
}

#if defined(__SANITIZE_ADDRESS__)
// Result records are kept for reuse after FreeScriptValue; a use after the free must still
// be caught where AddressSanitizer runs.
TEST_F(ScriptDb, AResultRecordUsedAfterItsFreeIsStillReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Tokens t = Compile(u"1 + 2");
            ScriptValue* v = EvalExpr(t.t);
            FreeScriptValue(v);
            volatile int32_t type = v->type;
            (void)type;
        },
        "use-after-poison");
}
#endif

TEST_F(ScriptDb, SixDecimalRoundingMatchesPrintingAndReadingBack) {
    const double values[] = {0.1 + 0.2, 1.0000004, 1.0000005, 2.5e-7, -2.5e-7, 123456.7890125, 0.0000015,
                             1e15 + 0.3, 4.5e15, 1e-300, -7.0000005};
    for (double v : values) {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.6f", v);
        EXPECT_EQ(RoundSixDecimals(v), std::strtod(buf, nullptr)) << buf;
    }
}

struct StmtCase {
    const char16_t* text;
    const char* expect;  // name=value pairs after the run
};

TEST_F(ScriptDb, StatementsRunInPlaceWithTheirQuirks) {
    const StmtCase cases[] = {
        {u"I = 7 / 2;", "I=3"},
        {u"R = 7 / 2;", "R=3.5"},
        {u"D = 0.5;", "D=1"},
        {u"I = 3000000000;", "I=-2000000000"},  // INT32_MIN, then the variable's range
        {u"S = 5;", "S="},                       // a number stores nothing into a text
        {u"I = \"x\";", "I=0"},
        {u"I == 1;", "I=1"},                     // the token after the target is taken as "="
        {u"if (0.5) { I = 1; } else { I = 2; }", "I=2"},
        {u"if (-0.5) { I = 1; } else { I = 2; }", "I=2"},
        {u"if (1.5) { I = 1; } else { I = 2; }", "I=1"},
        {u"if (1) { I = 1; } else if (1) { I = 2; } else { I = 3; } J = 9;", "I=1,J=9"},
        {u"if (0) { I = 1; } else if (1) { I = 2; } else { I = 3; } J = 9;", "I=2,J=9"},
        {u"if (0) { I = 1; } else if (0) { I = 2; } else { I = 3; } J = 9;", "I=3,J=9"},
        {u"if (1) I = 1; J = 2;", "I=1,J=2"},
        {u"if (0) I = 1; J = 2;", "I=0,J=2"},
        {u"long n = 0; while (n < 5) { n = n + 1; } I = n;", "I=5"},
        {u"long n = 0; while (n < 5) { n = n + 1; if (n > 2) { break; } J = n; } I = n;", "I=5,J=2"},
        {u"long n = 0; while (n < 3) { n = n + 1; continue; J = 7; } I = n;", "I=3,J=0"},
        {u"long n = 0; while (n < 3) n = n + 1; I = n;", "I=1"},  // the braceless body runs to the end
        {u"break; I = 1;", "I=0"},
        {u"I = 1; return; I = 2;", "I=1"},
        {u"I = 1; 5; I = 2;", "I=1"},            // a literal ends the block
        {u"{ I = 1; } J = 2;", "I=1,J=2"},       // a bare block runs on
        {u"bool b = 2.5; I = b;", "I=1"},
        {u"long k = 7 / 2; I = k * 2;", "I=6"},
        {u"float f = 7 / 2; I = f * 2;", "I=7"},
        {u"long a[3] = {4, 5, 6}; I = a[0] + a[1] + a[2];", "I=15"},
        {u"long a[3] = {4, 5}; I = a[1] + a[2];", "I=5"},
        {u"long a[2] = {1, 2, 3}; I = a[0] + a[1];", "I=3"},
        {u"long a[3]; a[3] = 5; I = a[3] + a[-1] + 1;", "I=1"},
        {u"long a[J]; a[0] = 4; I = a[0];", "I=4"},  // no literal size: one element
        {u"string s = \"ab\"; s = s + \"cd\"; S = s;", "S=abcd"},
        {u"string s = 5; S = s + \"x\";", "S=x"},
        {u"string t[2] = {\"p\", \"q\"}; S = t[1] + t[0];", "S=qp"},
        {u"long n = 0; while (n < 2) { long m = 0; m = m + 1; n = n + m; J = J + m; } I = n;", "I=2,J=2"},
        {u"R = 1; R = R / 0;", "R=1"},
    };
    for (const StmtCase& c : cases) {
        db().SetIntValue(I, 3, 0, 0), db().SetIntValue(J, 3, 0, 0), db().SetRealValue(R, 3, 0, 0);
        db().SetDiscreteValue(D, 3, 0, 0), db().SetStringValue(S, 3, u"", 0);
        EXPECT_EQ(Run(c.text), 0) << nd::ToUtf8(c.text);
        for (const UString& pair : nd::Split(nd::FromUtf8(c.expect), u',')) {
            const size_t eq = pair.find(u'=');
            const UString name = pair.substr(0, eq), want = pair.substr(eq + 1);
            const int n = db().FindVarByName(name);
            UString got;
            switch (db().Kind(n)) {
                case kStr: got = db().GetStringAttr(n, 3); break;
                case kReal: got = nd::FloatToText(db().GetRealAttr(n, 3)); break;
                case kInt: got = nd::IntToText(db().GetIntAttr(n, 3)); break;
                default: got = nd::IntToText(db().GetBoolAttr(n, 3)); break;
            }
            EXPECT_EQ(nd::ToUtf8(got), nd::ToUtf8(want)) << nd::ToUtf8(c.text) << " " << nd::ToUtf8(name);
        }
    }
}

TEST_F(ScriptDb, RunsEndedByAnErrorReportIt) {
    const struct {
        const char16_t* text;
        const char* line;
        int i;  // I after the run
    } cases[] = {
        {u"long a[3]; I = 1; J = a[3];", "数组访问越界", 1},
        {u"I = 1; long x 5; I = 2;", "脚本运行中止", 1},
        {u"I = 1; I = WeekDay(1800, 1, 1); I = 2;", "WeekDay", 1},
        {u"I = 1; while (1) { J = J + 1; }", "脚本运行中止", 1},
    };
    SetScriptLimits({1000, 0});
    for (const auto& c : cases) {
        host.logs.clear();
        db().SetIntValue(I, 3, 0, 0);
        Run(c.text);
        EXPECT_TRUE(Logged(c.line)) << nd::ToUtf8(c.text);
        EXPECT_EQ(db().GetIntAttr(I, 3), c.i) << nd::ToUtf8(c.text);
    }
    EXPECT_EQ(host.messages, std::vector<std::string>{"需要一个';'号"});
}

TEST_F(ScriptDb, TheWatchdogEndsEndlessLoopsByRoundsAndByTime) {
    SetScriptLimits({500, 0});
    EXPECT_EQ(Run(u"while (1) { I = I + 1; }"), 1);
    EXPECT_EQ(db().GetIntAttr(I, 3), 500);
    SetScriptLimits({0, 30});
    EXPECT_EQ(Run(u"while (1) { }"), 1);
    SetScriptLimits({});
    EXPECT_EQ(Run(u"long n = 0; while (n < 100000) { n = n + 1; } I = n;"), 0);
    EXPECT_EQ(db().GetIntAttr(I, 3), 100000);
}

TEST(ScriptLimitsSetting, KeysOverrideTheDefaultsOnlyWhenUsable) {
    const ScriptLimits def;
    struct Case {
        const char16_t* text;
        int64_t rounds, ms;
    } const cases[] = {
        {u"", def.maxRounds, def.maxMs},
        {u"[Script]\r\nMaxLoopRounds=2000\r\nMaxRunMs=250\r\n", 2000, 250},
        {u"[script]\r\nmaxrunms=0\r\n", def.maxRounds, 0},  // 0 switches the time limit off
        {u"[Script]\r\nMaxLoopRounds=-5\r\nMaxRunMs=lots\r\n", def.maxRounds, def.maxMs},
        {u"[Other]\r\nMaxLoopRounds=7\r\n", def.maxRounds, def.maxMs},
    };
    for (const auto& c : cases) {
        nd::IniFile ini("unused.ini");
        ini.LoadFromText(c.text);
        const ScriptLimits l = ReadScriptLimits(ini);
        EXPECT_EQ(l.maxRounds, c.rounds) << nd::ToUtf8(c.text);
        EXPECT_EQ(l.maxMs, c.ms) << nd::ToUtf8(c.text);
    }
}

TEST_F(ScriptDb, DeepNestingIsRefusedInsteadOfOverflowingTheStack) {
    const UString deep = UString(5000, u'(') + u"1" + UString(5000, u')');
    EXPECT_EQ(Run((u"I = " + deep + u";").c_str()), 1);
    EXPECT_EQ(Eval(deep.c_str()).number, 0);
    EXPECT_EQ(Eval((UString(50, u'(') + u"2" + UString(50, u')')).c_str()).number, 2);
}

TEST_F(ScriptDb, AssignExprValueStoresByTheTargetsTypeWithinRange) {
    const struct {
        const char16_t* target;
        int type;
        double number;
        const char* expect;
    } cases[] = {
        {u"I", svReal, 12.9, "I=12"},
        {u"I", svReal, 3e9, "I=0"},   // outside 32 bits: nothing stored
        {u"D", svReal, 0.2, "D=1"},
        {u"R", svInteger, 2.5, "R=2.5"},
        {u"I.MaxValue", svInteger, 77, "I.MaxValue=77"},
        {u"5", svReal, 1, "I=0"},
    };
    for (const auto& c : cases) {
        db().SetIntValue(I, 3, 0, 0);
        auto t = Compile(c.target);
        ScriptValue v{};
        v.type = c.type;
        v.SetNumber(c.number);
        AssignExprValue(t.t, &v);
        const std::string e = c.expect;
        const UString name = nd::FromUtf8(e.substr(0, e.find('=')));
        auto read = Compile(name.c_str());
        EXPECT_EQ(nd::ToUtf8(nd::FloatToText(Eval(name.c_str()).number)), e.substr(e.find('=') + 1)) << e;
    }
    auto s = Compile(u"S");
    ScriptValue text{};
    text.type = svString;
    text.SetText(const_cast<char16_t*>(u"hello"));
    AssignExprValue(s.t, &text);
    EXPECT_EQ(db().GetStringAttr(S, 3), u"hello");
}

TEST_F(ScriptDb, CollectScriptVarsListsEachVariableOnceInOrder) {
    auto t = Compile(u"J = I + I.MaxValue + R; long x; x = S;");
    std::vector<uint16_t> list{uint16_t(R)};
    CollectScriptVars(t.t, list);
    EXPECT_EQ(list, (std::vector<uint16_t>{uint16_t(R), uint16_t(J), uint16_t(I), uint16_t(S)}));
    CollectScriptVars(nullptr, list);
    EXPECT_EQ(list.size(), 4u);
    ScriptToken ref[2] = {};
    ref[0].kind = tokVarRef;
    ref[0].SetWord(0, 5);
    ref[1].kind = tokEnd;
    CollectScriptVars(ref, list);
    EXPECT_EQ(list.back(), 60005);
}

}  // namespace

// Inside a loop expressions take a faster form read once per run; it must give what the
// token walk gives, whatever the expression holds.
TEST_F(ScriptDb, ExpressionsInLoopsGiveWhatTheyGiveOutsideThem) {
    const struct {
        const char16_t* expr;
        double want;
    } cases[] = {
        {u"I * 1.5 + J / 2 - 3", 4 * 1.5 + 5 / 2.0 - 3},
        {u"1 + 2 * 3 - 4 % 3", 6},
        {u"(1 + 2) * (3 - (4 - 2))", 3},
        {u"7 / 0 + 7 % 0 + 7 % 0.5 + -7 % 3", 20},
        {u"0.1 + 0.2 == 0.3", 1},
        {u"1 < 2 < 0", 1},                 // a comparison joins two sums only
        {u"1 + 1 < 3 == 0", 1},
        {u"3 & 1 < 2 < 0", 1},
        {u"5 & 3 == 1", 0},
        {u"1 | 2 ^ 3", 0},
        {u"0.5 || 0", 0},
        {u"1.5 && 2", 1},
        {u"!0 + ~0 + -(2)", -2},
        {u"- - 3", -3},                    // the second minus has no operand before it
        {u"* 3", 0},
        {u"(2 + 3", 5},                    // no closing parenthesis
        {u"3000000000 | 0", -2147483648.0},
        {u"k * 2 + q + b", 15.25},         // locals of each numeric type
        {u"J + D + I.MaxValue", 5 + 1 + 2000000000},
        {u"(((((((((((((((((((((((((((((((((((1)))))))))))))))))))))))))))))))))))", 1},
        {u"1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+1))))))))))))))))))))))))))))))))",
         34},                              // more pending operands than the faster form holds
    };
    const UString decl = u"long k = 7; float q = 0.25; bool b = 2; ";
    for (const auto& c : cases) {
        for (const UString& shape : {decl + u"R = " + c.expr + u";",
                                     decl + u"long n = 0; while (n < 3) { n = n + 1; R = " + c.expr + u"; }"}) {
            db().SetIntValue(I, 3, 4, 0), db().SetIntValue(J, 3, 5, 0), db().SetRealValue(R, 3, 2.5, 0);
            db().SetDiscreteValue(D, 3, 1, 0);
            EXPECT_EQ(Run(shape.c_str()), 0) << nd::ToUtf8(shape);
            EXPECT_DOUBLE_EQ(db().GetRealAttr(R, 3), c.want) << nd::ToUtf8(shape);
        }
    }
}

// What the faster form cannot know when it is read: a slot redeclared as another shape,
// a run nested inside another at the same token positions, parentheses near the depth limit.
TEST_F(ScriptDb, LoopExpressionsFollowWhatChangesBetweenRounds) {
    // A scalar ends the expression at "[" (and the block at the 1); an array reads its element.
    const struct {
        const char16_t* text;
        double r;
    } shapes[] = {
        {u"R = 0; long a[2] = {5, 6}; while (R < 9) { R = R + a[1]; long a = 3; }", 9},
        {u"R = 0; long a = 3; while (R < 20) { if (R > 0) { long a[2] = {5, 6}; } R = R + a[1]; }", 21},
    };
    for (const auto& c : shapes) {
        EXPECT_EQ(Run(c.text), 0) << nd::ToUtf8(c.text);
        EXPECT_EQ(db().GetRealAttr(R, 3), c.r) << nd::ToUtf8(c.text);
    }

    // The same shape in both scripts puts their expressions at the same positions.
    struct Nested : rtp::RecordingHost {
        ScriptToken* inner = nullptr;
        void RunNamedScript(const UString&) override { RunScript(inner, 14); }
    } nested;
    Tokens inner = Compile(u"long m = 0; while (m < 2) { J = J + 10; m = m + 1; }");
    nested.inner = inner.t;
    SetScriptEnv(&db(), &nested);
    db().SetIntValue(I, 3, 0, 0), db().SetIntValue(J, 3, 0, 0);
    EXPECT_EQ(Run(u"long n = 0; while (n < 3) { I = I + 1; CallScript(\"x\"); n = n + 1; }"), 0);
    EXPECT_EQ(db().GetIntAttr(I, 3), 3);
    EXPECT_EQ(db().GetIntAttr(J, 3), 60);
    SetScriptEnv(&db(), &host);

    // 250 levels of if and the loop's own leave room for five parentheses, not six.
    for (const int parens : {5, 6}) {
        UString text;
        for (int i = 0; i < 250; ++i) text += u"if (1) { ";
        text += u"long n = 0; R = 0; while (n < 2) { R = R + " + UString(size_t(parens), u'(') + u"1" +
                UString(size_t(parens), u')') + u"; n = n + 1; }";
        for (int i = 0; i < 250; ++i) text += u" }";
        EXPECT_EQ(Run(text.c_str()), parens == 5 ? 0 : 1) << parens;
        EXPECT_EQ(db().GetRealAttr(R, 3), parens == 5 ? 2 : 0) << parens;
    }
}
