// NdSchdEditor's views over a large schedule, offscreen. Goals: a month view of 1,000 daily
// entries (about 30,000 occurrences) shown in under 1 s; a step of one day or one week in
// under 200 ms; a 1,000-entry schedule opened to its first view in under 1 s.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

#include "TfrmSchdMain.h"
#include "nd/datetime.h"
#include "nd/numtext.h"
#include "nd/schedule/SchdMgr.h"
#include "nd/test/tempdir.h"
#include "nd/ui/qtext.h"

namespace {

using nd::schdedit::TfrmSchdMain;
constexpr int kEntries = 1000;

void Ready() {
    static bool once = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "schdedit_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        return true;
    }();
    (void)once;
}

// 1,000 daily entries spread over the day's half hours, each running one or two scripts.
void FillDaily(nd::TNdSchdMgr& m) {
    const double start = *nd::EncodeDate(2026, 1, 1);
    for (int i = 0; i < kEntries; ++i) {
        nd::TSchdItem* e = m.AddItem();
        e->Type = 1;
        e->ParamX = e->ParamY = e->ParamW = 1;
        e->tmStart = start + (i % 1440) / 1440.0;
        nd::UString script = u"Script" + nd::IntToText(i) + u"\r\n";
        if (i % 2) script += u"Script" + nd::IntToText(i + 1) + u"\r\n";
        e->SetScript(script);
        m.Scripts.push_back(u"Script" + nd::IntToText(i));
    }
    for (int i = 0; i < 20; ++i) m.Holidays.push_back({u"h", start + 30 * i, 3});
}

std::string ScheduleFile() {
    static const nd::test::TempDir dir("schdedit_bench");
    static const std::string path = [] {
        nd::TNdSchdMgr m;
        FillDaily(m);
        const std::string p = dir.File("AppSchedule.schd");
        m.SaveToFile(nd::FromUtf8(p));
        return p;
    }();
    return path;
}

// The window as the program shows it, its first activation done, on the given page.
struct Shown {
    nd::TNdSchdMgr mgr;
    std::unique_ptr<TfrmSchdMain> w;
    explicit Shown(int page) {
        Ready();
        w = std::make_unique<TfrmSchdMain>(mgr, std::vector<nd::UString>{nd::FromUtf8(ScheduleFile())});
        w->show();
        w->FirstActivate();
        w->pages->setCurrentIndex(page);
        Settle();
    }
    // Pending layouts and a paint of the whole window, as the screen would get them.
    void Settle() {
        QCoreApplication::processEvents();
        w->repaint();
    }
};

const double kMarch = *nd::EncodeDate(2026, 3, 10);

void BM_MonthOf1000DailyEntries(benchmark::State& state) {
    Shown s(2);
    int k = 0;
    for (auto _ : state) {
        s.w->ShowPeriod(nd::IncMonth(kMarch, k++ % 2));  // a different month each time
        s.Settle();
    }
    int shown = 0;
    for (double d = s.w->Shown().start; d < s.w->Shown().end; d += 1) shown += s.w->MonthDayOf(d)->count();
    state.counters["occurrences"] = shown;
}
BENCHMARK(BM_MonthOf1000DailyEntries)->Unit(benchmark::kMillisecond);

// Arg 0: the day planner's step of a day; arg 1: the week planner's step of a week.
void BM_Step(benchmark::State& state) {
    const bool byWeek = state.range(0) == 1;
    Shown s(byWeek ? 1 : 0);
    s.w->ShowPeriod(kMarch);
    int k = 0;
    for (auto _ : state) {
        const int step = k++ % 2 ? -1 : 1;
        if (byWeek)
            s.w->StepWeek(step);
        else
            s.w->StepDay(step);
        s.Settle();
    }
}
BENCHMARK(BM_Step)->ArgName("week")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Open1000EntrySchedule(benchmark::State& state) {
    Ready();
    ScheduleFile();
    for (auto _ : state) {
        Shown s(0);
        benchmark::DoNotOptimize(s.w.get());
    }
}
BENCHMARK(BM_Open1000EntrySchedule)->Unit(benchmark::kMillisecond);

}  // namespace
