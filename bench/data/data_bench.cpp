// Goals: 20,000 variables loaded from a binary VarDB.xml in under 1 s (XML under 2.5 s);
// VarDB.dat for 50,000 variables written in under 0.5 s; a lookup by name that does
// not grow with the dictionary.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "nd/DictMgr.h"
#include "nd/ObjArFactory.h"
#include "nd/test/tempdir.h"

namespace {

// Names Var_0 to Var_{n-1} are unique, types cycle through 1 to 4, and the variables spread over
// 50 groups.
void Fill(nd::TDictMgr& d, int n) {
    for (int i = 0; i < n; ++i) {
        auto v = std::make_unique<nd::DictVar>();
        v->Name = u"Var_" + nd::FromUtf8(std::to_string(i));
        v->Type = nd::VarKind(1 + i % 4);
        v->Comment = u"第" + nd::FromUtf8(std::to_string(i)) + u"号变量";
        v->VarGrpName = u"Group" + nd::FromUtf8(std::to_string(i % 50));
        v->Value = i;
        v->Max = 1000;
        v->FValue = i * 0.5;
        v->FMax = 1e6;
        v->StrValue = u"text";
        v->SaveVP = uint16_t(i % 8);
        d.Append(std::move(v));
    }
}

void LoadVarDb(benchmark::State& state, bool binary) {
    const nd::test::TempDir dir("nd_data_bench");
    const std::string path = dir.File("VarDB.xml");
    const bool old = nd::ObjArDefaultBin;
    // The flag chooses the encoding only while the file is saved; the load runs with the flag back
    // at its earlier value.
    nd::ObjArDefaultBin = binary;
    {
        nd::TDictMgr src(nd::DictContext{});
        Fill(src, int(state.range(0)));
        if (!src.SaveToFile(path)) state.SkipWithError("cannot write VarDB.xml");
    }
    nd::ObjArDefaultBin = old;
    for (auto _ : state) {
        nd::TDictMgr d(nd::DictContext{});
        if (!d.LoadFromFile(path)) state.SkipWithError("cannot read VarDB.xml");
        benchmark::DoNotOptimize(d.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoadVarDbBinary(benchmark::State& state) { LoadVarDb(state, true); }
void BM_LoadVarDbXml(benchmark::State& state) { LoadVarDb(state, false); }
BENCHMARK(BM_LoadVarDbBinary)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadVarDbXml)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_WriteVarDbDat(benchmark::State& state) {
    const nd::test::TempDir dir("nd_data_bench");
    nd::TDictMgr d(nd::DictContext{});
    Fill(d, int(state.range(0)));
    const std::string path = dir.File("VarDB.dat");
    for (auto _ : state) {
        // The same file is overwritten in each iteration from the same dictionary.
        if (!d.WriteCompiled(path)) state.SkipWithError("cannot write VarDB.dat");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteVarDbDat)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_FindItem(benchmark::State& state) {
    nd::TDictMgr d(nd::DictContext{});
    const int n = int(state.range(0));
    Fill(d, n);
    std::vector<nd::UString> names;
    // Multiplying by 7919 spreads the 1024 names over the dictionary, e.g. with n = 1000, i = 1
    // gives Var_919.
    for (int i = 0; i < 1024; ++i) names.push_back(u"Var_" + nd::FromUtf8(std::to_string((i * 7919) % n)));
    d.FindItem(names[0]);   // builds the index
    size_t i = 0;
    for (auto _ : state) {
        // Masking with 1023 cycles through the 1024 names without a branch.
        benchmark::DoNotOptimize(d.FindItem(names[i++ & 1023]));
    }
}
BENCHMARK(BM_FindItem)->Arg(1000)->Arg(20000)->Arg(200000);

}  // namespace
