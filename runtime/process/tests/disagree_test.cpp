// The editor's checker and this compiler on the same texts: what the checker accepts
// compiles here to what it means; what would be misread here, the checker refuses.
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "nd/process/Script.h"
#include "nd/script/expchk.h"
#include "test_dict.h"

namespace {

using namespace nd::rt;
using nd::UString;

struct Both : ::testing::Test {
    rtp::Project p;
    std::unique_ptr<rtp::LoadedDb> l;
    nd::script::testing::TestDict dict;
    nd::script::TRuntimeFuncMgr funcs = nd::script::testing::TestCatalogue();
    nd::script::TExpChk chk{&dict, &funcs};
    void SetUp() override {
        // The checker's test dictionary, the same names and kinds.
        p.Disc(u"b", 0), p.Disc(u"bb", 0);
        for (const char16_t* n : {u"n", u"a", u"ab", u"x"}) p.Int(n, 0, -1000000, 1000000);
        p.Real(u"r", 0, -1e9, 1e9);
        p.Str(u"s", u"");
        l = std::make_unique<rtp::LoadedDb>(p.Write());
        ASSERT_EQ(l->Load(), 0);
        SetScriptEnv(&l->db, nullptr);
    }
    void TearDown() override { SetScriptEnv(nullptr, nullptr); }
};

struct Case {
    const char16_t* text;
    bool checkerAccepts;
    bool compiles;  // to a non-empty token list
    double x;       // x after the run when it compiles
};

TEST_F(Both, TextsTheCheckerAcceptsRunAsTheyRead) {
    const Case cases[] = {
        {u"if (b) x = 1; else x = 2;", true, true, 2},
        {u"IF (b) x = 1;", false, false, 0},          // keywords: exact case on both sides
        {u"While (n < 3) x = 1;", false, false, 0},
        {u"x\t= 3;", true, true, 3},                  // a tab ends a name on both sides
        {u"// note\nx = 4;", true, true, 4},          // a line comment ends at LF, CR or CR LF
        {u"// note\rx = 5;", true, true, 5},
        {u"// note\r\nx = 6;", true, true, 6},
        {u"x = Abs (-7);", false, true, 7},           // blanks before "(": only the compiler takes them
        {u"x = Sgn(-3) + Bit(5, 1);", true, true, 0},
        {u"s = StrReplace(\"aa\", \"a\", \"b\", 1, 1, 0); x = StrLen(s);", true, true, 2},
        {u"x = n.MaxValue / 100000;", true, true, 10},
        {u"x = n.maxvalue / 100000;", false, true, 10},  // property case: only the compiler ignores it
        {u"x = 1.5.5 * 2;", false, true, 3},          // a second point: only the compiler reads on
        {u"x = 8; return; x = 9;", true, true, 8},     // return ends the script
        {u"x = 8; return x; x = 9;", false, true, 8},  // a value after return is never read
        {u"while (x < 5) { x = x + 1; if (x > 2) { continue; } x = x + 10; }", true, true, 11},
        {u"while (x < 5) { x = x + 1; break; }", false, true, 5},  // the runtime reads break as continue
        {u"x = 3; continue; x = 4;", false, true, 3},  // outside a loop: the end of the script
        {u"while (x < 3) x = x + 1; continue;", false, true, 3},
    };
    for (const Case& c : cases) {
        l->db.SetIntValue(l->db.FindVarByName(u"x"), 3, 0, 0);
        EXPECT_EQ(chk.Check(c.text) == 0, c.checkerAccepts) << nd::ToUtf8(c.text);
        ScriptToken* t = CompileScript(c.text);
        EXPECT_EQ(t[0].kind != tokEnd, c.compiles) << nd::ToUtf8(c.text);
        RunScript(t, 1);
        FreeScript(t);
        if (c.compiles) {
            EXPECT_EQ(l->db.GetIntAttr(l->db.FindVarByName(u"x"), 3), c.x) << nd::ToUtf8(c.text);
        }
    }
}

}  // namespace
