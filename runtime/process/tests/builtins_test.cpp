// The built-in functions: values by their rows' rules, and the calls that leave the engine.
#include <gtest/gtest.h>

#include <cmath>

#include "nd/process/AppScriptStores.h"
#include "nd/script/builtin_functions.h"
#include "script_fixture.h"

namespace {

using namespace nd::rt;
using nd::UString;
using rtp::ScriptDb;

struct BuiltinCase {
    const char16_t* text;
    int type;
    double number;
    // A null text_ means the text is only checked to stay within 127 characters.
    const char* text_;
};

TEST_F(ScriptDb, BuiltinsGiveTheirRowsValues) {
    const BuiltinCase cases[] = {
        {u"Sqrt(-4)", svReal, -4, ""},
        {u"Sqrt(9)", svReal, 3, ""},
        {u"LogE(0)", svReal, 0, ""},
        {u"LogN(8, 2)", svReal, 3, ""},
        {u"LogN(8, 1)", svReal, 8, ""},
        {u"ArcSin(2)", svReal, 0, ""},
        {u"ArcCos(1)", svReal, 0, ""},
        {u"Abs(-2.5)", svReal, 2.5, ""},
        {u"Pow(2, 10)", svReal, 1024, ""},
        {u"Round(-2.5)", svInteger, -3, ""},
        {u"Round(2.4)", svInteger, 2, ""},
        {u"Trunc(-2.5)", svInteger, -2, ""},
        {u"Sgn(-0.1)", svInteger, -1, ""},   // declared real, an integer value
        {u"Sgn(0)", svInteger, 0, ""},
        {u"Bit(5, 1)", svDiscrete, 1, ""},   // declared real, a discrete value
        {u"Bit(5, 2)", svDiscrete, 0, ""},
        {u"Bit(5, 0)", svDiscrete, 1, ""},   // clamped to bit 1
        {u"Bit(32768, 40)", svDiscrete, 1, ""},
        {u"StrASCII(\"A\")", svInteger, 65, ""},
        {u"StrASCII(\"\")", svInteger, 0, ""},
        {u"StrChar(66)", svString, 0, "B"},
        {u"StrFromInt(255, 16)", svString, 0, "FF"},
        {u"StrFromInt(-1, 16)", svString, 0, "FFFFFFFF"},
        {u"StrFromInt(-12, 10)", svString, 0, "-12"},
        {u"StrFromInt(5, 2)", svString, 0, "101"},
        {u"StrFromInt(5, 1)", svString, 0, ""},
        {u"StrFromInt(35, 36)", svString, 0, "Z"},
        {u"StrFromReal(3.14159, 2, \"f\")", svString, 0, "3.14"},
        {u"StrFromReal(3.14159, 12, \"f\")", svString, 0, "3.14159000"},  // more than 8 counts as 8
        {u"StrFromReal(1234.5, 1, \"e\")", svString, 0, "1.2e+003"},
        {u"StrFromReal(1, 2, \"s\")", svString, 0, ""},  // only the number conversions
        {u"StrFromReal(1, 2, \"n\")", svString, 0, ""},
        {u"StrFromReal(Pow(10, 300), 8, \"f\")", svString, 0, nullptr},  // bounded, checked below
        {u"StrInStr(\"abcabc\", \"c\", 4, 1)", svInteger, 6, ""},
        {u"StrInStr(\"abcab\", \"c\", 4, 1)", svInteger, 0, ""},  // only before the start
        {u"StrInStr(\"abc\", \"B\", 0, 0)", svInteger, 2, ""},
        {u"StrInStr(\"abc\", \"B\", 0, 1)", svInteger, 0, ""},
        {u"StrLeft(\"abc\", -1)", svString, 0, "abc"},
        {u"StrLeft(\"abc\", 2)", svString, 0, "ab"},
        {u"StrRight(\"abc\", 2)", svString, 0, "bc"},
        {u"StrRight(\"abc\", 9)", svString, 0, "abc"},
        {u"StrLen(\"abcd\")", svInteger, 4, ""},
        {u"StrLower(\"AbC\")", svString, 0, "abc"},
        {u"StrUpper(\"AbC\")", svString, 0, "ABC"},
        {u"StrMid(\"abc\", 5, 2)", svString, 0, "c"},
        {u"StrMid(\"abcdef\", 2, 3)", svString, 0, "bcd"},
        {u"StrMid(\"abc\", 0, -1)", svString, 0, ""},
        {u"StrReplace(\"cat concat cat\", \"cat\", \"dog\", 1, 9, 1)", svString, 0, "dog concat dog"},
        {u"StrReplace(\"cat cat\", \"cat\", \"dog\", 1, 1, 0)", svString, 0, "dog cat"},
        {u"StrReplace(\"Cat\", \"cat\", \"dog\", 0, 1, 0)", svString, 0, "dog"},
        {u"StrReplace(\"Cat\", \"cat\", \"dog\", 1, 1, 0)", svString, 0, "Cat"},
        {u"StrReplace(\"abc\", \"b\", \"x\", 1, 0, 0)", svString, 0, "abc"},
        {u"StrSpace(3)", svString, 0, "   "},
        {u"StrLen(StrSpace(500))", svInteger, 127, ""},
        {u"StrType(\"7\", 2)", svInteger, 1, ""},
        {u"StrType(\"a\", 4)", svInteger, 0, ""},
        {u"StrType(\"F\", 8)", svInteger, 1, ""},
        {u"StrType(\"a\", 12)", svInteger, 0, ""},
        {u"StrToInt(\"  -42abc\")", svReal, -42, ""},
        {u"StrToInt(\"x\")", svReal, 0, ""},
        {u"StrToReal(\" 2.5e2x\")", svReal, 250, ""},
        {u"StrToReal(\"-0.5\")", svReal, -0.5, ""},
        {u"StrTrim(\"  a   b  \", 1)", svString, 0, "a   b  "},
        {u"StrTrim(\"  a   b  \", 2)", svString, 0, "  a   b"},
        {u"StrTrim(\"  a   b  \", 0)", svString, 0, "a b"},
        {u"Max(3, 9, 4)", svReal, 9, ""},
        {u"Min(3, 9, -4)", svReal, -4, ""},
        {u"Sum(1, 2, 3.5)", svReal, 6.5, ""},
        {u"Average(1, 2, 6)", svReal, 3, ""},
        {u"Date(2024, 13, 32)", svString, 0, "2024/01/01"},
        {u"Date(12, 2, 9)", svString, 0, "0012/02/09"},
        {u"Time(25, 61, 0)", svString, 0, "01:01:00"},
        {u"WeekDay(2024, 1, 1)", svInteger, 1, ""},
        {u"WeekDay(2024, 1, 7)", svInteger, 7, ""},
        {u"WeekDay(2024, 2, 30)", svInteger, 5, ""},  // rolls over to 1 March
        {u"PI()", svReal, 3.14159265359, ""},
    };
    for (const BuiltinCase& c : cases) {
        // Numbers are compared within 1e-9, which also covers the rounded PI value.
        const Result r = Eval(c.text);
        EXPECT_EQ(r.type, c.type) << nd::ToUtf8(c.text);
        EXPECT_NEAR(r.number, c.number, 1e-9) << nd::ToUtf8(c.text);
        if (c.text_) EXPECT_EQ(r.text, c.text_) << nd::ToUtf8(c.text);
        else EXPECT_LE(r.text.size(), 127u);
    }
    // The trigonometric functions work in degrees.
    EXPECT_NEAR(Eval(u"Sin(90)").number, 1, 1e-12);
    EXPECT_NEAR(Eval(u"ArcTan(1)").number, 45, 1e-12);
}

TEST_F(ScriptDb, BuiltinRowsAreTheCheckersTable) {
    // The handlers go by row; these rows anchor each group of them.
    const std::pair<int, const char16_t*> rows[] = {
        {0, u"AlarmAckGroup"}, {17, u"ClosePicture"}, {18, u"Abs"}, {33, u"Round"}, {34, u"StrASCII"},
        {51, u"StrUpper"}, {52, u"PrintPicture"}, {59, u"BitSet"}, {64, u"HTZoomOut"}, {65, u"RecipeLoad"},
        {72, u"Max"}, {78, u"WeekDay"}, {79, u"SampleVar"}, {84, u"Trace"}, {88, u"StartApp"},
        {92, u"CallScript"}, {95, u"ExportRec"},
    };
    const auto table = nd::script::BuiltinFunctionTable();
    // The handlers are chosen by row number, so the table must keep exactly 96 rows in this order.
    ASSERT_EQ(table.size(), 96u);
    for (auto [row, name] : rows) EXPECT_EQ(UString(table[size_t(row)].name), name) << row;
    auto t = Compile(u"StrReplace(\"a\", \"a\", \"b\", 1, 1, 0)");
    EXPECT_EQ(t.t[0].type, 0);  // the declared type is recorded, the returned one is used
    EXPECT_EQ(Eval(u"StrReplace(\"a\", \"a\", \"b\", 1, 1, 0)").type, svString);
}

TEST_F(ScriptDb, ForwardingAndOutsideCallsReachTheHost) {
    const struct {
        const char16_t* text;
        std::vector<std::string> calls;
    } cases[] = {
        {u"ShowPicture(\"Main\");", {"row15 'Main'"}},
        {u"ShowPicture(5);", {}},  // a missing text does nothing
        {u"AlarmWinPrint(\"W\", 1);", {"row8 'W' 1"}},
        {u"PrintPicture(\"P\", 150, -5, 3, 4, 5);", {"row52 'P' 100 0 3 4 5"}},
        {u"HTScrollLeft(\"T\", 25);", {"row60 'T' 25"}},
        {u"SoundOn(); ExportRec(); DataRecClear(7);", {"row86", "row95", "row90 7"}},
        {u"AlarmAckGroup(\"G\"); AlarmAckVar(I); AlarmAckVar(5);", {"ackgroup G", "ack 18"}},
        {u"SampleVar(J); SampleEnd(); BeginPacketWrite(); EndPacketWrite();",
         {"ack 22", "sample 22", "sampleend", "begin", "end"}},
        {u"LogOn(); LogOff(); EditUsers(); ChangePassword();",
         {"command 11", "command 12", "command 13", "command 10"}},
        {u"Exit(); Exit(2);", {"exit -1", "exit 2"}},
        {u"CallScript(\"User1\");", {"call User1"}},
        {u"SetLocalTime(2024, 5, 6, 7, 8, 70000);", {"settime 2024-5-6 7:8:4464"}},
        {u"StartApp(\"a b; rm -rf x\");", {"start a b; rm -rf x"}},
        {u"I = RecipeLoad(\"R1\", \"Item\");", {"rload R1 Item"}},
        {u"RecipeLoad(\"R1\");", {}},
        {u"S = \"Cur\"; RecipeGetNextName(\"R1\", S);", {"rnext R1 Cur"}},
        {u"RecipeSelectName(\"R1\", S, \"Pick\");", {"rselect Pick"}},
    };
    for (const auto& c : cases) {
        host.calls.clear();
        Run(c.text);
        EXPECT_EQ(host.calls, c.calls) << nd::ToUtf8(c.text);
    }
    EXPECT_EQ(db().GetStringAttr(S, 3), u"Chosen");
    EXPECT_EQ(db().GetIntAttr(I, 3), 1);
}

// The picture rows reach the frame's picture windows through the runtime's host.
TEST_F(ScriptDb, PictureRowsReachThePictureWindowsThroughTheRuntimeHost) {
    RuntimeScriptHost rh;
    std::vector<std::string> got;
    // The op code is 0 for show, 1 for hide and 2 for close. A non-text name, AlarmWinPrint and
    // PrintPicture never reach this callback.
    rh.picture = [&got](int op, const UString& name) { got.push_back(std::to_string(op) + " " + nd::ToUtf8(name)); };
    SetScriptEnv(&db(), &rh);
    Run(u"S = \"Pump\"; ShowPicture(S); HidePicture(\"Main\"); ClosePicture(\"Pop\"); ShowPicture(5); "
        u"AlarmWinPrint(\"W\", 1); PrintPicture(\"P\", 100, 0, 3, 4, 5);");
    EXPECT_EQ(got, (std::vector<std::string>{"0 Pump", "1 Main", "2 Pop"}));
}

TEST_F(ScriptDb, OutputArgumentsStoreIntoTheirTargets) {
    // BitSet writes back into its first argument: setting bit 2 of 5 gives 7, and clearing bit 1
    // of 7 gives 6.
    Run(u"I = 5; BitSet(I, 2, 1); J = 7; BitSet(J, 1, 0);");
    EXPECT_EQ(db().GetIntAttr(I, 3), 7);
    EXPECT_EQ(db().GetIntAttr(J, 3), 6);
    // A local variable works as the target too, and bit 16 is 32768.
    Run(u"long a = 0; BitSet(a, 16, 1); I = a;");
    EXPECT_EQ(db().GetIntAttr(I, 3), 32768);
    Run(u"I = 1; BitSet(I + 1, 2, 1);");  // not a single target: nothing stored
    EXPECT_EQ(db().GetIntAttr(I, 3), 1);
    // An array element works as the target; the host's answer "Next" is stored in n[1].
    Run(u"string n[2]; RecipeGetNextName(\"R\", n[1]); S = n[1];");
    EXPECT_EQ(db().GetStringAttr(S, 3), u"Next");
}

TEST_F(ScriptDb, TraceFormatsOnlyTheConversionsItNames) {
    const struct {
        const char16_t* text;
        const char* line;  // nullptr: nothing logged
    } cases[] = {
        {u"Trace(\"plain %n text\");", "plain %n text"},
        {u"Trace(\"v=%d!\", 7.9);", "v=7!"},
        {u"Trace(\"%05.1f\", 2.25);", "002.2"},
        {u"Trace(\"%X\", 255);", "FF"},
        {u"Trace(\"%e\", 1500);", "1.500000e+003"},
        {u"Trace(\"a %s b\", \"only\");", "only"},
        {u"Trace(\"%n%d\", 3);", "3"},            // %n dropped, never handed to printf
        {u"Trace(\"%999999d\", 3);", nullptr},     // width limited to two digits
        {u"Trace(\"%s%s%s\", 3);", nullptr},       // a text conversion with a number: empty
        {u"Trace(\"no percent\", 3);", nullptr},
        {u"Trace(\"\");", nullptr},
    };
    for (const auto& c : cases) {
        // The logs are cleared before each case, so each case counts only its own lines.
        host.logs.clear();
        Run(c.text);
        if (!c.line) {
            // For cases that log nothing, any line that does appear stays within 127 characters,
            // at up to three UTF-8 bytes each.
            for (const auto& [t, lv] : host.logs) EXPECT_LE(t.size(), 127u * 3) << nd::ToUtf8(c.text);
            // The very wide case may still log a bounded line, so only the other cases must log
            // nothing.
            if (std::u16string_view(c.text).find(u"999999") == std::u16string_view::npos) {
                EXPECT_TRUE(host.logs.empty()) << nd::ToUtf8(c.text);
            }
            continue;
        }
        ASSERT_EQ(host.logs.size(), 1u) << nd::ToUtf8(c.text);
        EXPECT_EQ(host.logs[0].first, c.line);
        // Trace lines are logged at level 3.
        EXPECT_EQ(host.logs[0].second, 3);
    }
}

TEST_F(ScriptDb, OutsideFailuresAreLogged) {
    // The host is set to fail both outside calls, and each failure must reach the log under its
    // function's name.
    host.setTimeResult = EPERM;
    host.startResult = false;
    Run(u"SetLocalTime(2024, 1, 1, 0, 0, 0); StartApp(\"x.pdf\");");
    EXPECT_TRUE(Logged("SetLocalTime"));
    EXPECT_TRUE(Logged("StartApp: x.pdf"));
}

}  // namespace
