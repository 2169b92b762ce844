// System scripts and special functions: 500 scripts compiled with AppScript.dat written
// (goal below 200 ms), a catalogue of 500 special functions loaded (below 100 ms).
#include <benchmark/benchmark.h>

#include "nd/ObjArFactory.h"
#include "nd/numtext.h"
#include "nd/script/app_script.h"
#include "nd/script/spec_func.h"
#include "nd/test/tempdir.h"
#include "test_dict.h"

using namespace nd;
using namespace nd::script;

static void BM_Compile500Scripts(benchmark::State& state) {
    test::TempDir dir("bench_appscript");
    testing::TestDict dict;
    TRuntimeFuncMgr funcs = testing::TestCatalogue();
    TExpChk chk(&dict, &funcs);
    TCompileMgr compiler;
    compiler.SetDictionary(&dict);
    AppScriptContext c;
    c.ProjectFolder = dir.Path() + "/";
    c.Dict = &dict;
    c.Checker = &chk;
    c.Compiler = &compiler;
    TAppScriptMgr mgr(c);
    // All 500 items share this body: a ten-round loop adding to n, followed by a branch that calls
    // Sin or assigns a string.
    const UString code = u"long i=0;\r\nwhile(i<10){\r\n  n=n+i;\r\n  i=i+1;\r\n}\r\nif(n>100){ r=Sin(r); } else { s=\"x\"; }";
    for (int i = 0; i < 500; ++i) {
        auto item = std::make_unique<CNdAppScrptItem>();
        // The kind cycles through the five constants starting at SCR_TIMER, and each item goes
        // into the list for its own kind.
        const int32_t kind = SCR_TIMER + i % 5;
        item->ScrType = kind;
        item->Exp = code;
        item->PropTime = 100 + i;
        // The property string depends on the kind: a variable name for SCR_VARCHANGE, a condition
        // for SCR_EVENT, and otherwise "S" followed by the index.
        item->PropStr = kind == SCR_VARCHANGE ? UString(u"n") : kind == SCR_EVENT ? UString(u"n>1") : u"S" + IntToText(i);
        item->PropInt = 1;
        mgr.List(kind)->push_back(std::move(item));
    }
    bool ok = true;
    for (auto _ : state) {
        // Messages are cleared on each iteration, so every compile starts with none left from the
        // one before.
        compiler.ClearMessages();
        // Compile is evaluated before `ok`, so it runs on every iteration. Once any compile fails,
        // `ok` stays false.
        ok = mgr.Compile(dir.Path()) && ok;
    }
    if (!ok) state.SkipWithError("the scripts did not compile");
}
BENCHMARK(BM_Compile500Scripts)->Unit(benchmark::kMillisecond);

static void BM_Load500SpecialFunctions(benchmark::State& state) {
    test::TempDir dir("bench_specfunc");
    const std::string path = dir.File("SpecFunc.xml");
    {
        auto ar = CreateObjArForWrite(FromUtf8(path), ObjArXml);
        // The top-level count of 500 is followed by the nodes Fun1 to Fun500, numbered from 1.
        ar->WriteInt(u"Count", 500);
        for (int i = 1; i <= 500; ++i) {
            ar->EnterNode(u"Fun" + IntToText(i));
            ar->WriteString(u"IntName", u"F" + IntToText(i));
            ar->WriteString(u"DispName", u"功能" + IntToText(i));
            ar->WriteString(u"Catalog", u"组" + IntToText(i % 20));
            // The code template has three placeholders, one for each of the three parameters
            // written below.
            ar->WriteString(u"Code", u"BitSet(%{1}%, %{2}%, %{3}%);");
            ar->WriteInt(u"Count", 3);
            const char16_t* types[] = {u"V", u"I", u"L"};
            for (int j = 1; j <= 3; ++j) {
                ar->EnterNode(u"Param" + IntToText(j));
                ar->WriteString(u"MainType", types[j - 1]);
                ar->WriteString(u"SubType", u"$VNUM$");
                // Max 4 is followed by four pairs of values, V1..V4 and L1..L4.
                ar->WriteInt(u"Max", 4);
                for (int k = 1; k <= 4; ++k) {
                    ar->WriteString(u"V" + IntToText(k), u"项" + IntToText(k));
                    ar->WriteString(u"L" + IntToText(k), IntToText(k));
                }
                ar->LeaveNode();
            }
            ar->LeaveNode();
        }
        ar->Close();
    }
    TSpecFunMgr mgr;
    for (auto _ : state) benchmark::DoNotOptimize(mgr.LoadFromPath(path));
    // The check after timing expects exactly 500 functions after the repeated loads.
    if (mgr.Functions().size() != 500) state.SkipWithError("catalogue not loaded");
}
BENCHMARK(BM_Load500SpecialFunctions)->Unit(benchmark::kMillisecond);
