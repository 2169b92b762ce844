// Driver descriptions and IO variables at project scale: the installed descriptions, and
// 100,000 IO variables read from VarIO.xml in both encodings, sorted and compiled.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "nd/IOCfgMgr.h"
#include "nd/ObjArFactory.h"
#include "nd/numtext.h"
#include "nd/report.h"
#include "nd/test/tempdir.h"

namespace {

const nd::TProtocolMgr& Catalogue() {
    // Built once on the first call and shared by every Project and benchmark.
    static nd::TProtocolMgr cat = [] {
        nd::TProtocolMgr c;
        c.Load(nd::FromUtf8(ND_INSTALLDATA_DIR));
        return c;
    }();
    return cat;
}

// The grid's sort column, as the user chose it.
struct SortView : nd::IIOView {
    // Starts at -1; BM_FillGrid sets it to 0 or 2.
    int column = -1;
    int SortColumn() const override { return column; }
};

// Ten RtuBus devices and n IO variables on their holding registers, in random order.
struct Project {
    // Context() takes the addresses of devs and view; both are declared before io, so they are
    // constructed first.
    explicit Project(int n) : io(Context()) {
        auto port = std::make_unique<nd::TDevicePort>();
        port->SetProtocol(Catalogue().FindByDrvName(u"RtuBus"));
        for (int d = 0; d < 10; ++d) {
            port->Devices.push_back(std::make_unique<nd::TDeviceItem>(port.get()));
            port->Devices.back()->Name = u"D" + nd::IntToText(d);
        }
        devs.Ports.push_back(std::move(port));
        // RefreshTree is what fills Devices, which is then numbered 1 to 10.
        devs.RefreshTree();
        for (int i = 0; i < 10; ++i) devs.Devices[size_t(i)]->DevID = i + 1;
        Fill(n);
    }
    nd::IOContext Context() {
        nd::IOContext c;
        c.devices = &devs;
        c.view = &view;
        return c;
    }
    void Fill(int n) {
        io.Clear();
        std::vector<int> order(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) order[size_t(i)] = i;
        // The fixed seed 7 gives the same shuffled order on every run and every Fill.
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        const nd::TAddrRange* hr = devs.Ports[0]->Protocol->FindRangeByID(4);
        for (int i : order) {
            auto item = std::make_unique<nd::DictIOCfg>();
            // i % 10 picks the device and (i / 10) % 65536 the address, e.g. i = 25 gives D5 at
            // address 3; 100,000 items need 10,000 addresses per device, so no pair repeats.
            item->Device = devs.Devices[size_t(i % 10)];
            item->RType = 4;
            item->Range = const_cast<nd::TAddrRange*>(hr);
            item->Addr = uint32_t(1 + (i / 10) % 65536);
            item->DType = 4;
            item->VarName = u"Var" + nd::IntToText(i);
            item->GUID = nd::TIOCfgMgr::NewGuid();
            io.Append(std::move(item));
        }
    }
    nd::TDeviceMgr devs{Catalogue()};
    SortView view;
    nd::TIOCfgMgr io;
};

constexpr int kItems = 100'000;

void BM_LoadInstalledDescriptions(benchmark::State& state) {
    for (auto _ : state) {
        nd::TProtocolMgr cat;
        benchmark::DoNotOptimize(cat.Load(nd::FromUtf8(ND_INSTALLDATA_DIR)));
        // The check expects exactly eight descriptions in the install directory.
        if (cat.Protocols.size() != 8) state.SkipWithError("not eight descriptions");
    }
}
BENCHMARK(BM_LoadInstalledDescriptions)->Unit(benchmark::kMillisecond);

void BM_ReadVarIOXml(benchmark::State& state) {
    const bool saved = nd::ObjArDefaultBin;
    // Argument 1 saves in binary and 0 in XML; the flag is restored after the loop.
    nd::ObjArDefaultBin = state.range(0) != 0;
    nd::test::TempDir dir("iobench");
    Project p(kItems);
    const nd::UString file = nd::FromUtf8(dir.File("VarIO.xml"));
    p.io.SaveToFile(file);
    for (auto _ : state) {
        nd::TIOCfgMgr back(p.Context());
        back.LoadFromFile(file);
        if (back.Count() != kItems) state.SkipWithError("lost items");
    }
    nd::ObjArDefaultBin = saved;
    state.SetLabel(state.range(0) ? "binary" : "XML");
}
BENCHMARK(BM_ReadVarIOXml)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortItems(benchmark::State& state) {
    Project p(kItems);
    for (auto _ : state) {
        // The refill is not timed; with the fixed seed, each sort starts from the same order.
        state.PauseTiming();
        p.Fill(kItems);
        state.ResumeTiming();
        p.io.SortItems();
    }
}
BENCHMARK(BM_SortItems)->Unit(benchmark::kMillisecond)->Iterations(5);

// The grid filled from items in random order: the item sort, the rows, the column sort.
void BM_FillGrid(benchmark::State& state) {
    Project p(kItems);
    // This column is what the view reports as the grid's sort column.
    p.view.column = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        p.Fill(kItems);
        state.ResumeTiming();
        p.io.FillGrid(u"");
        if (p.io.GridRows().size() != size_t(kItems)) state.SkipWithError("lost rows");
    }
    state.SetLabel(state.range(0) == 2 ? "by variable name" : "by row number");
}
BENCHMARK(BM_FillGrid)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WriteVarIODat(benchmark::State& state) {
    nd::test::TempDir dir("iobench");
    Project p(kItems);
    // The items are sorted once before timing, so only the write is measured.
    p.io.SortItems();
    const nd::UString file = nd::FromUtf8(dir.File("VarIO.dat"));
    for (auto _ : state) benchmark::DoNotOptimize(p.io.WriteCompiled(file));
}
BENCHMARK(BM_WriteVarIODat)->Unit(benchmark::kMillisecond);

// The same lookup at 1,000 to 100,000 IO variables.
void BM_FindByVarName(benchmark::State& state) {
    Project p(int(state.range(0)));
    // The middle name, e.g. Var500 at 1,000 items.
    const nd::UString name = u"Var" + nd::IntToText(state.range(0) / 2);
    for (auto _ : state) benchmark::DoNotOptimize(p.io.FindByVarName(name));
    // Complexity(o1) checks that the time stays flat from 1,000 to 100,000 items.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FindByVarName)->RangeMultiplier(10)->Range(1000, 100'000)->Complexity(benchmark::o1);

}  // namespace
