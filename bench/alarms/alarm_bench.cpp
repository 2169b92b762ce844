// Alarm definitions and non-linear tables at project size: Alarm.xml saved in both
// encodings and Alarm.dat written for 10,000 definitions, the alarm list built with a
// group filter, 1,000 variable renames in one timer period, and LinearTable.dat of
// 100 tables of 10,000 points.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "nd/GroupMgr.h"
#include "nd/ObjArFactory.h"
#include "nd/alarms/AlarmMgr.h"
#include "nd/alarms/NltMgr.h"
#include "nd/numtext.h"
#include "nd/report.h"
#include "nd/test/tempdir.h"

namespace {

using namespace nd::alarms;

constexpr int kAlarms = 10'000;

struct Project {
    Project() {
        nd::SetReportSink([](nd::ReportKind, const nd::UString&) {});
        groups = std::make_unique<nd::TAlmGroupMgr>(dir.Path(), nullptr, nullptr);
        groups->BeginLoad();
        groups->LoadFromText(u"G\r\n\tSub\r\nH\r\n", u"bench");
        groups->Rebuild();
        AlarmContext c;
        c.projectFolder = dir.Path();
        c.groups = groups.get();
        c.delayedCall = [this](std::function<void()> f) { queue.push_back(std::move(f)); };
        mgr = std::make_unique<TAlarmMgr>(c);
        const char16_t* names[] = {u"G", u"Sub", u"H", u""};
        for (int i = 0; i < kAlarms; ++i) {
            auto a = std::make_unique<TAlarmItem>();
            a->SetName(u"Var" + nd::IntToText(i));
            a->Type = uint16_t(1 + i % 3);
            a->Flag = a->Type == kAlmDisc ? uint16_t(AF_Open) : uint16_t(AF_Hi | AF_LoLo | AF_Dead);
            a->Pri = 1;
            a->Num.vHi = 90, a->Num.vLoLo = 10;
            a->sHi = u"高报警 " + nd::IntToText(i);
            a->sOpen = a->sHi;
            a->GroupName = names[i % 4];
            mgr->AddItem(std::move(a));
        }
    }
    nd::test::TempDir dir{"nd_alarm_bench"};
    std::unique_ptr<nd::TAlmGroupMgr> groups;
    std::vector<std::function<void()>> queue;
    std::unique_ptr<TAlarmMgr> mgr;
};

Project& Shared() {
    static Project p;
    return p;
}

// Alarm.xml of 10,000 definitions; argument 1 binary, 0 XML (goals 200 ms and 1 s).
void BM_SaveAlarmXml(benchmark::State& state) {
    Project& p = Shared();
    const bool old = nd::ObjArDefaultBin;
    nd::ObjArDefaultBin = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(p.mgr->SaveToFile(p.dir.File("Alarm.xml")));
    nd::ObjArDefaultBin = old;
}
BENCHMARK(BM_SaveAlarmXml)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Alarm.dat of 10,000 definitions (goal 100 ms).
void BM_WriteAlarmDat(benchmark::State& state) {
    Project& p = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(p.mgr->WriteCompiled(p.dir.File("Alarm.dat")));
}
BENCHMARK(BM_WriteAlarmDat)->Unit(benchmark::kMillisecond);

// The alarm list's rows and visibility with the filter on group G (goal 300 ms).
void BM_AlarmListWithGroupFilter(benchmark::State& state) {
    Project& p = Shared();
    p.mgr->SetGroupFilter(u"G");
    for (auto _ : state) benchmark::DoNotOptimize(p.mgr->BuildList());
    p.mgr->SetGroupFilter(u"");
}
BENCHMARK(BM_AlarmListWithGroupFilter)->Unit(benchmark::kMillisecond);

// 1,000 renames in one timer period queue one save, which then runs; "saves" counts
// the queued saves per iteration (goal 1).
void BM_ThousandRenamesOneSave(benchmark::State& state) {
    Project& p = Shared();
    size_t queued = 0;
    bool forth = true;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const nd::UString a = u"Var" + nd::IntToText(i), b = u"Moved" + nd::IntToText(i);
            p.mgr->RenameVar(forth ? a : b, forth ? b : a);
        }
        forth = !forth;
        queued = p.queue.size();
        for (auto& f : p.queue) f();
        p.queue.clear();
    }
    state.counters["saves"] = double(queued);
}
BENCHMARK(BM_ThousandRenamesOneSave)->Unit(benchmark::kMillisecond);

// LinearTable.dat of 100 tables of 10,000 points (goal 1 s).
void BM_LinearTableDat(benchmark::State& state) {
    static nd::test::TempDir dir("nd_nlt_bench");
    TNltMgr m;
    for (int t = 0; t < 100; ++t) {
        auto tab = std::make_unique<TNonLinerTable>();
        tab->Name = u"T" + nd::IntToText(t);
        for (int i = 0; i < kNltMaxPoints; ++i) tab->Points.emplace_back(i, i * 0.5);
        m.Add(std::move(tab));
    }
    for (auto _ : state) benchmark::DoNotOptimize(m.WriteCompiled(dir.File("LinearTable.dat")));
}
BENCHMARK(BM_LinearTableDat)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
