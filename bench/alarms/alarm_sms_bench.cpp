// Alarm sending rules at project size: AlarmSend.xml of 1,000 rules of 13 lines saved
// and loaded, and the short-message editor filled with them.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

#include "AlmSMSForms.h"
#include "nd/alarms/AlmSMS.h"
#include "nd/numtext.h"
#include "nd/report.h"
#include "nd/test/tempdir.h"

namespace {

using namespace nd::alarms;

constexpr int kRules = 1'000;

// Builds 1,000 rules with 13 prompt lines each, with targets cycling from SIM1 to SIM20 and every
// odd-numbered rule in group G.
struct Rules {
    Rules() {
        nd::SetReportSink([](nd::ReportKind, const nd::UString&) {});
        mgr.Context().projectFolder = dir.Path() + "/";
        for (int i = 0; i < kRules; ++i) {
            auto r = std::make_unique<TAlmSMSItem>();
            r->SetDefaults(nullptr);
            r->Device = u"GSM";
            r->Target = u"SIM" + nd::IntToText(1 + i % 20);
            r->Group = i % 2 ? u"G" : u"";
            r->prompts.clear();
            for (int c = 1; c <= 13; ++c) r->prompts.push_back({c, u"标签" + nd::IntToText(c)});
            mgr.Add(std::move(r));
        }
    }
    nd::test::TempDir dir{"nd_sms_bench"};
    TAlmSMSMgr mgr;
};

// Built once on first use and shared by all three benchmarks.
Rules& Shared() {
    static Rules r;
    return r;
}

void BM_SaveAlarmSend(benchmark::State& st) {
    Rules& r = Shared();
    for (auto _ : st)
        if (!r.mgr.Save()) st.SkipWithError("save failed");
}
BENCHMARK(BM_SaveAlarmSend)->Unit(benchmark::kMillisecond);

void BM_LoadAlarmSend(benchmark::State& st) {
    Rules& r = Shared();
    // Saves once before timing so that back has a file to load from the same folder.
    r.mgr.Save();
    TAlmSMSMgr back({r.mgr.Context().projectFolder, nullptr, nullptr});
    for (auto _ : st)
        if (!back.Load() || back.Count() != kRules) st.SkipWithError("load failed");
}
BENCHMARK(BM_LoadAlarmSend)->Unit(benchmark::kMillisecond);

void BM_FillSmsEditor(benchmark::State& st) {
    static int argc = 1;
    static char name[] = "alarm_sms_bench";
    static char* argv[] = {name, nullptr};
    // The offscreen platform must be set before the static QApplication is built, which happens
    // once, on the first call.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    Rules& r = Shared();
    TfrmAlmSMSEditor dlg;
    for (auto _ : st) {
        dlg.FillGrid(r.mgr);
        // Keeps the filled grid's row count observed so the fill is not optimized away.
        benchmark::DoNotOptimize(dlg.sg1->rowCount());
    }
}
BENCHMARK(BM_FillSmsEditor)->Unit(benchmark::kMillisecond);

}  // namespace
