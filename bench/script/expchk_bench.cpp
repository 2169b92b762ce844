// Goals: a 2,000-line script checked in under 10 ms; 100,000 link expressions checked
// in under 1 s in total.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "nd/numtext.h"
#include "nd/script/expchk.h"
#include "test_dict.h"

using namespace nd::script;

namespace {

struct World {
    testing::TestDict dict;
    TRuntimeFuncMgr funcs = testing::TestCatalogue();
    // W() builds this shared world on its first call, inside BM_Script2000Lines but before its
    // timed loop. Tags TAG_0 to TAG_4999 get the values 1 to 4 in turn.
    World() {
        // A dictionary of plant size.
        for (int i = 0; i < 5000; ++i) dict.Add(u"TAG_" + nd::IntToText(i), 1 + i % 4);
    }
};

World& W() {
    static World w;
    return w;
}

std::u16string Script2000Lines() {
    // This declaration line plus the 1999 lines below make 2000 lines.
    std::u16string s = u"long i, k[10]; float f = 1.5; string t = \"start\";\r\n";
    const char16_t* lines[] = {
        u"if (TAG_1 > 10 && TAG_4 == 0) { TAG_2 = TAG_2 + Abs(TAG_6 - f) * 2; } // keep\r\n",
        u"else TAG_3 = StrLeft(TAG_7, 4) + \"-\" + StrFromInt(TAG_2, 10);\r\n",
        u"while (i < 10) { k[i] = i * TAG_9 % 7; i = i + 1; }\r\n",
        u"/* block */ n.AlarmHH = Max(TAG_1, TAG_2, TAG_5 + 1) / 3;\r\n",
    };
    // The lines cycle in fours, so every "else" line directly follows the "if" line before it.
    for (int i = 0; i < 1999; ++i) s += lines[i % 4];
    return s;
}

void BM_Script2000Lines(benchmark::State& state) {
    TExpChk chk(&W().dict, &W().funcs);
    const std::u16string text = Script2000Lines();
    for (auto _ : state) {
        // start and end are filled in by Check. On a nonzero code, the message reports the code
        // and its start, and the loop stops.
        int32_t start = 0, end = 0;
        const int code = chk.Check(text, start, end);
        if (code != 0) {
            const std::string msg = "script rejected: " + std::to_string(code) + " at " + std::to_string(start);
            state.SkipWithError(msg.c_str());
            break;
        }
        benchmark::DoNotOptimize(code);
    }
    state.SetLabel("2000 lines");
}
BENCHMARK(BM_Script2000Lines)->Unit(benchmark::kMillisecond);

void BM_100000LinkExpressions(benchmark::State& state) {
    TExpChk chk(&W().dict, &W().funcs);
    std::vector<std::u16string> exprs;
    for (int i = 0; i < 1000; ++i) {
        // Each expression uses tags 4i + 1 and 4i + 2. For example, i = 999 uses TAG_3997 and
        // TAG_3998, so every tag is below 5000 and in the dictionary.
        const std::u16string a = u"TAG_" + nd::IntToText(i * 4 + 1), b = u"TAG_" + nd::IntToText(i * 4 + 2);
        exprs.push_back(a + u" * 1.5 + " + b + u" / 2");
    }
    for (auto _ : state) {
        int failed = 0;
        // One iteration is 100 rounds of 1000 expressions, making the 100,000 checks.
        for (int round = 0; round < 100; ++round)
            for (const auto& e : exprs) {
                int32_t s = 0, en = 0;
                failed += TExpChk::CheckNumExpr(chk, e, s, en) != 0;
            }
        if (failed) state.SkipWithError("expression rejected");
    }
    state.SetLabel("100000 expressions");
}
BENCHMARK(BM_100000LinkExpressions)->Unit(benchmark::kMillisecond);

}  // namespace
