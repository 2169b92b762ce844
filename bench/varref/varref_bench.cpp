// The reference tree of a large project: 10,000 variables in 100 groups, 200,000 uses,
// built as content and as the view's model, and walked as the export walks it.
#include <benchmark/benchmark.h>

#include <string>

#include "nd/script/gui/VarRefModel.h"
#include "nd/script/run/var_ref_tree.h"

namespace {

using namespace nd::script;

struct Project {
    std::vector<VarRefGroup> groups;
    std::vector<VarRefVar> vars;
    std::deque<TVarUsageMsg> uses;
};

const Project& Large() {
    static const Project p = [] {
        Project p;
        for (int g = 0; g < 100; ++g) p.groups.push_back({nd::FromUtf8("组" + std::to_string(g)), {}});
        for (int v = 0; v < 10000; ++v)
            p.vars.push_back({v, nd::FromUtf8("变量" + std::to_string(v)), p.groups[size_t(v % 100)].name, v % 3 == 0, v % 7 == 0});
        for (int u = 0; u < 200000; ++u) {
            TVarUsageMsg m;
            m.Var = (u * 7919) % 10000;
            m.Kind = 1 + u % 6;
            m.Owner = nd::FromUtf8("画面" + std::to_string(u % 200));
            m.Detail = nd::FromUtf8("元素" + std::to_string(u % 500));
            m.Ref = u % 500;
            p.uses.push_back(std::move(m));
        }
        return p;
    }();
    return p;
}

void BM_BuildTree(benchmark::State& state) {
    const Project& p = Large();
    TVarRefTree t;
    for (auto _ : state) {
        t.Build(p.groups, p.vars, p.uses);
        benchmark::DoNotOptimize(t.Nodes().data());
    }
    state.counters["nodes"] = double(t.Nodes().size());
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond);

// The model rebuilt and every row's text read once, as a view showing it all would.
void BM_ModelRebuildAndWalk(benchmark::State& state) {
    const Project& p = Large();
    TVarRefModel model;
    for (auto _ : state) {
        model.Rebuild(p.groups, p.vars, p.uses);
        size_t chars = 0;
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0, n = model.rowCount(parent); r < n; ++r) {
                const QModelIndex i = model.index(r, 0, parent);
                chars += size_t(model.data(i).toString().size());
                walk(i);
            }
        };
        walk(QModelIndex());
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(BM_ModelRebuildAndWalk)->Unit(benchmark::kMillisecond);

}  // namespace
