// The real-time database's costs: loading a large dictionary, draining full result rings
// of eight ports through the setters (hooks empty), and retained values written in place.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_dictionary.h"
#include "nd/process/RealCom.h"
#include "nd/process/RealDB.h"

namespace {

using namespace nd::rt;
using bench::Dictionary;

// Only the CRealDB construction, SetProjectDir and LoadVarDB(0) are timed, because the dictionary
// files are built once before the loop. Each iteration uses a fresh CRealDB, so each load starts
// from an empty database. A nonzero return marks the run as errored, but the loop keeps going.
void BM_LoadVarDB(benchmark::State& state) {
    const Dictionary d(int(state.range(0)), 0);
    for (auto _ : state) {
        CRealDB db;
        db.SetProjectDir(d.Path());
        if (db.LoadVarDB(0) != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(db.Count());
    }
    // Items are variables loaded, so with Arg(30000) each iteration counts 30000 and the reported
    // rate reads as variables per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadVarDB)->Arg(30000)->Unit(benchmark::kMillisecond);

// Eight ports' value rings, each full (2048 values), drained into 16384 variables.
void BM_DrainEightFullRings(benchmark::State& state) {
    // kPer is the ring capacity, so 8 ports × 2048 gives 16384 descriptors and dictionary
    // variables.
    constexpr int kPorts = 8, kPer = int(ResultRing::kSize);
    const Dictionary d(kPorts * kPer, 0);
    CRealDB db;
    db.SetProjectDir(d.Path());
    db.LoadVarDB(0);
    // The ports are held by unique_ptr because each CComThread keeps a reference to its port. The
    // port objects themselves therefore stay put when the vector reallocates.
    std::vector<std::unique_ptr<CSerialPort>> ports;
    std::vector<NdVarDesc> descs(size_t(kPorts * kPer));
    for (int p = 0; p < kPorts; ++p) {
        ports.push_back(std::make_unique<CSerialPort>());
        ports.back()->thread = std::make_unique<CComThread>(*ports.back());
    }
    for (size_t i = 0; i < descs.size(); ++i) {
        // Descriptor i stands for variable 18 + i, so the last of the 16384 is variable 16401.
        descs[i].varNumber = uint16_t(18 + i);
        descs[i].kind = 2;
        descs[i].dataType = ND_INT32;
        descs[i].area = 4;
    }
    // Values are (round + k) mod 1,000,000. For example, round 3 with k = 5 posts 8, so each round
    // writes values that differ from the previous round's.
    uint64_t round = 0;
    for (auto _ : state) {
        // Refilling the rings is left out of the timing, so only the DrainResults calls are
        // measured. Each iteration posts exactly kPer values per port.
        state.PauseTiming();
        ++round;
        for (int p = 0; p < kPorts; ++p)
            for (int k = 0; k < kPer; ++k) {
                NdItemNode n{};
                n.desc = &descs[size_t(p * kPer + k)];
                n.value.bits = (round + uint64_t(k)) % 1000000;
                ports[size_t(p)]->thread->PostReadValue(n);
            }
        state.ResumeTiming();
        for (auto& port : ports) port->DrainResults(db);
    }
    state.SetItemsProcessed(state.iterations() * kPorts * kPer);
}
BENCHMARK(BM_DrainEightFullRings)->Unit(benchmark::kMillisecond);

// 200 retained variables changing together, as one scan brings them.
void BM_RetainedChanges(benchmark::State& state) {
    const Dictionary d(200, 0x02);
    CRealDB db;
    db.SetProjectDir(d.Path());
    db.LoadVarDB(0);
    // v grows each iteration, so pass 1 writes 1 to all 200 variables and pass 2 writes 2.
    int32_t v = 0;
    for (auto _ : state) {
        ++v;
        // Variable numbers 18 through 217 give exactly the 200 variables of the dictionary.
        for (int n = 18; n < 218; ++n) db.SetIntValue(n, 3, v % 1000000, 0);
    }
    state.SetItemsProcessed(state.iterations() * 200);
    // kIsRate divides 200 × iterations by elapsed time, and kInvert turns that into time per
    // single write instead of writes per second.
    state.counters["us_per_change"] =
        benchmark::Counter(double(state.iterations()) * 200, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RetainedChanges)->Unit(benchmark::kMillisecond);

}  // namespace
