// The schedule library as the runtime and the editor call it, on a large schedule.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "NdSchdEx.h"
#include "nd/bstr.h"
#include "nd/numtext.h"
#include "nd/datetime.h"
#include "nd/schedule/SchdMgr.h"
#include "nd/test/tempdir.h"

namespace {

constexpr int kEntries = 1000;
constexpr int kScripts = 1000;

// One folder for the run, removed at its end.
std::string Folder() {
    static const nd::test::TempDir dir("schd_bench");
    return dir.Path();
}

std::string ScheduleFile() { return Folder() + "/AppSchedule.schd"; }

// 1,000 entries of every rule, each running one to three of the 1,000 scripts.
void WriteSchedule() {
    nd::TNdSchdMgr m;
    const double start = *nd::EncodeDate(2020, 1, 1);
    for (int i = 0; i < kEntries; ++i) {
        nd::TSchdItem* e = m.AddItem();
        // The rule cycles through the types 0 to 6.
        e->Type = i % 7;
        // The start is a day offset of i % 365 plus a fraction of a day, (i % 1440) / 1440. For
        // example, i = 500 gives day 135 plus 500/1440, about 0.347 of a day.
        e->tmStart = start + (i % 365) + (i % 1440) / 1440.0;
        e->ParamX = e->Type >= 5 ? 1 + i % 12 : 1 + i % 5;
        // For example, i = 9 has type 2, so ParamX = 1 + 9 % 5 = 5 and ParamY = 1 + 9 % 127 = 10.
        e->ParamY = e->Type == 2 ? 1 + i % 127 : (e->Type == 4 || e->Type == 6 ? i % 5 : 1 + i % 28);
        e->ParamW = i % 9;
        e->UseHoliday = i % 2;
        nd::UString script;
        // Each entry gets i % 3 + 1 scripts. For example, i = 2 gets Script14, Script15 and
        // Script16.
        for (int k = 0; k <= i % 3; ++k) script += u"Script" + nd::IntToText((i * 7 + k) % kScripts) + u"\r\n";
        e->SetScript(script);
    }
    for (int i = 0; i < 20; ++i) m.Holidays.push_back({u"h", start + 30 * i, 3});
    m.SaveToFile(nd::FromUtf8(ScheduleFile()));
    std::ofstream list(Folder() + "/ScriptList.txt", std::ios::binary);
    for (int i = 0; i < kScripts; ++i) list << "script" << i << "\r\n";
}

// The callback does nothing, so the enumeration itself is what gets timed.
void Count(int32_t, double, const char16_t*, const TSchdItemRec*) {}

void BM_CreateAndEnumerateOneDay(benchmark::State& state) {
    // The file is written before timing. Each iteration opens the schedule, enumerates one whole
    // day and closes it.
    WriteSchedule();
    const nd::UString path = nd::FromUtf8(ScheduleFile());
    const double day = *nd::EncodeDate(2021, 6, 15);
    for (auto _ : state) {
        NDSCHD_HANDLE h = NdSchdCreate(path.c_str());
        NdSchdEnumItem(h, day, day + 1.0, Count);
        NdSchdClose(h);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_CreateAndEnumerateOneDay)->Unit(benchmark::kMillisecond);

void BM_Compile1000EntriesAgainst1000Scripts(benchmark::State& state) {
    WriteSchedule();
    const nd::UString path = nd::FromUtf8(ScheduleFile());
    for (auto _ : state) {
        NDSCHD_HANDLE h = NdSchdCreate(path.c_str());
        char16_t* text = NdSchdCompile(h);
        benchmark::DoNotOptimize(text);
        // The compiled text is freed with NdSysFreeString before the handle is closed.
        NdSysFreeString(text);
        NdSchdClose(h);
    }
}
BENCHMARK(BM_Compile1000EntriesAgainst1000Scripts)->Unit(benchmark::kMillisecond);

}  // namespace
