// Trends and window elements. Goals: a 600 x 400 real-time trend with 16 curves drawn in under
// 2 ms on the device context; its layout after a resize in under 1 ms; an alarm window's live
// window built in under 50 ms and its snapshot taken in under 20 ms offscreen; 50 window
// elements repainted from their snapshots in under 10 ms; 1,000 trends of 8 curves written as
// compiled records in under 50 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <vector>

#include "nd/CNdAlarmWin.h"
#include "nd/CNdEventWin.h"
#include "nd/CNdTrend.h"
#include "nd/GraphicClasses.h"
#include "nd/draw/surface.h"
#include "nd/mfc_archive.h"
#include "nd/numtext.h"
#include "nd/props/TablePreview.h"

namespace {

// Supplies a QWidget that is never shown as the parent for native window controls.
class HiddenParent : public nd::PicEditorServices {
public:
    void* WinCtrlParent() override { return &widget; }
    QWidget widget;
};

// The lambda runs once. setenv with overwrite 0 keeps any platform already set. argc and argv are
// static because QApplication needs them for its whole life. The application and the parent are
// never deleted.
HiddenParent& Ready() {
    static HiddenParent* parent = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "charts_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        RegisterGraphicClasses();
        nd::props::InstallWindowPreviews();
        auto* p = new HiddenParent;
        nd::Services().editor = p;
        return p;
    }();
    return *parent;
}

// The trend is 600 × 400 at the origin, and its layout is computed before any curve is added.
// Curve i draws expression v<i>, in colour 0x101010 × (i + 1), so curve 2 gets 0x303030.
std::unique_ptr<CNdRealTrend> Trend(int curves) {
    auto t = std::make_unique<CNdRealTrend>(0, 0, 600, 400);
    t->UpdateLayout();
    for (int i = 0; i < curves; ++i) {
        CNdTrendData& c = t->Curves.emplace_back();
        c.Pen = CNdPen(PS_Solid, 1, 0x101010 * (i + 1));
        c.Var.SetExpression(nd::CrtFormat(u"v%d", i));
    }
    return t;
}

void BM_TrendDraw16Curves(benchmark::State& state) {
    Ready();
    auto t = Trend(16);
    // The white 620 × 420 bitmap is a little larger than the trend, and its context is opened
    // once.
    nd::draw::Bitmap bmp(620, 420, 0xFFFFFF);
    auto dc = nd::draw::OpenDC(bmp);
    for (auto _ : state) t->Draw(*dc);
}
BENCHMARK(BM_TrendDraw16Curves)->Unit(benchmark::kMillisecond);

void BM_TrendLayoutAfterResize(benchmark::State& state) {
    Ready();
    auto t = Trend(16);
    bool wide = false;
    for (auto _ : state) {
        // Each pass scales from the current rectangle to the other width, alternating 600 and 500,
        // so every iteration is a real resize.
        const NdDRect from{t->Left, t->Top, t->Right, t->Bottom};
        t->ScaleRect(from, {0, 0, wide ? 600.0 : 500.0, 400});
        wide = !wide;
    }
}
BENCHMARK(BM_TrendLayoutAfterResize)->Unit(benchmark::kMillisecond);

void BM_AlarmLiveWindowBuilt(benchmark::State& state) {
    HiddenParent& parent = Ready();
    CNdAlarmWin a(0, 0, 600, 300);
    a.Format.WinType = 2;
    for (auto _ : state) {
        // Only creation is timed. Destroying the window untimed lets the next pass create it
        // again.
        a.CreateNativeWindow(&parent.widget);
        state.PauseTiming();
        a.DestroyNativeWindow();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AlarmLiveWindowBuilt)->Unit(benchmark::kMillisecond);

void BM_AlarmSnapshot(benchmark::State& state) {
    HiddenParent& parent = Ready();
    CNdAlarmWin a(0, 0, 600, 300);
    a.Format.WinType = 2;
    // The window is made once, and each iteration snapshots that same window.
    a.CreateNativeWindow(&parent.widget);
    for (auto _ : state) a.CaptureSnapshot();
    a.DestroyNativeWindow();
}
BENCHMARK(BM_AlarmSnapshot)->Unit(benchmark::kMillisecond);

void BM_FiftyWindowsFromSnapshots(benchmark::State& state) {
    Ready();
    std::vector<std::unique_ptr<CNdWindowControl>> windows;
    for (int i = 0; i < 50; ++i) {
        // The windows sit in a grid of 10 columns and 5 rows: i = 23 lands at x = 570, y = 420.
        // Odd indexes are event windows and even ones alarm windows, 25 of each.
        const double x = (i % 10) * 190, y = (i / 10) * 210;
        if (i % 2) {
            windows.push_back(std::make_unique<CNdEventWin>(x, y, x + 180, y + 200));
        } else {
            auto a = std::make_unique<CNdAlarmWin>(x, y, x + 180, y + 200);
            a->Format.WinType = 2;
            windows.push_back(std::move(a));
        }
    }
    // The largest window reaches x 1890 and y 1040, so all of them fit on 1920 × 1080.
    nd::draw::Bitmap bmp(1920, 1080, 0xFFFFFF);
    auto dc = nd::draw::OpenDC(bmp);
    for (auto& w : windows) w->Draw(*dc);  // the snapshots are made here, once
    for (auto _ : state)
        for (auto& w : windows) w->Draw(*dc);
}
BENCHMARK(BM_FiftyWindowsFromSnapshots)->Unit(benchmark::kMillisecond);

void BM_ThousandTrendsSerialised(benchmark::State& state) {
    Ready();
    std::vector<std::unique_ptr<CNdRealTrend>> trends;
    // The 1000 trends of 8 curves are built before timing starts.
    for (int i = 0; i < 1000; ++i) trends.push_back(Trend(8));
    for (auto _ : state) {
        // A new archive each pass, and passing TakeBuffer's result to DoNotOptimize, keep the
        // writes from being optimised away.
        CArchive ar;
        for (auto& t : trends) ar.WriteObject(t.get());
        benchmark::DoNotOptimize(ar.TakeBuffer());
    }
}
BENCHMARK(BM_ThousandTrendsSerialised)->Unit(benchmark::kMillisecond);

}  // namespace
