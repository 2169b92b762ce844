// A process picture of mixed elements (lines, rectangles plain, rounded and with gradients,
// ellipses, arcs, sectors, image placeholders) as the editor and the runtime draw it. Goals: a
// full repaint of 2,000 elements on a 1920 x 1080 image in 30 ms or less through the device
// context and 50 ms or less antialiased; a click hit test on a 5,000-element picture in under 5 ms.
#include <benchmark/benchmark.h>

#include <random>

#include "nd/CChooser.h"
#include "nd/CNdEllipse.h"
#include "nd/CNdGraphic.h"
#include "nd/CNdLine.h"
#include "nd/CNdPicture.h"
#include "nd/CNdPie.h"
#include "nd/CNdRndRect.h"
#include "nd/CVirtualPic.h"
#include "nd/GraphicClasses.h"
#include "nd/draw/surface.h"

namespace {

void Fill(CNdPicture& pic, int count) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(0, 1860), y(0, 1030), size(8, 120), kind(0, 7), colour(0, 0xFFFFFF),
        width(1, 3), style(1, 8);
    for (int i = 0; i < count; ++i) {
        const double l = x(rng), t = y(rng), r = l + size(rng), b = t + size(rng) / 2 + 4;
        CNdControl* c = nullptr;
        switch (kind(rng)) {
            case 0: c = new CNdLine; c->SetRect(l, t, r, b); break;
            case 1: c = new CNdRndRect(l, t, r, b); break;
            case 2: {
                auto* rr = new CNdRndRect(l, t, r, b);
                rr->SetRndW(12);
                rr->SetRndH(12);
                c = rr;
                break;
            }
            case 3: c = new CNdEllipse(int32_t(l), int32_t(t), int32_t(r), int32_t(b)); break;
            case 4:
            case 5: {
                auto* p = new CNdPie(int32_t(l), int32_t(t), int32_t(r), int32_t(b));
                p->SetAngles(30, 250);
                p->isArc = kind(rng) % 2;
                c = p;
                break;
            }
            case 6: c = new CNdGraphic; c->SetRect(l, t, r, b); break;
            default: c = new CNdRndRect(l, t, r, b); c->Brush.SetGradient(style(rng), colour(rng), colour(rng));
        }
        c->Pen = CNdPen(PS_Solid, width(rng), colour(rng));
        if (c->Brush.FStyle == 0) c->Brush.BColor = colour(rng);
        pic.AppendObject(c);
    }
}

// Each round paints the whole picture anew on the open context or surface.
template <class Open, class Paint>
void Repaint(benchmark::State& state, Open open, Paint paint) {
    RegisterGraphicClasses();
    CNdPicture pic;
    Fill(pic, 2000);
    nd::draw::Bitmap bmp(1920, 1080, 0xFFFFFF);
    for (auto _ : state) paint(*open(bmp), pic);
}

void BM_RepaintDeviceContext(benchmark::State& state) {
    Repaint(state, nd::draw::OpenDC, [](nd::draw::DC& dc, CNdPicture& pic) {
        dc.FillRect({0, 0, 1920, 1080}, nd::draw::Brush{nd::draw::BS_SOLID, 0xF0F0F0, 0});
        pic.Draw(dc);
    });
}
BENCHMARK(BM_RepaintDeviceContext)->Unit(benchmark::kMillisecond);

void BM_RepaintAntialiased(benchmark::State& state) {
    Repaint(state, nd::draw::OpenGraphics, [](nd::draw::Graphics& g, CNdPicture& pic) {
        g.SetAntialias(true);
        g.FillRectangle(nd::draw::SolidBrush{nd::draw::Color::FromColorRef(0xF0F0F0)}, {0, 0, 1920, 1080});
        pic.DrawPlus(g);
    });
}
BENCHMARK(BM_RepaintAntialiased)->Unit(benchmark::kMillisecond);

// A click: the frontmost element under the point, looking through hollow ones.
void BM_ClickHitTest(benchmark::State& state) {
    RegisterGraphicClasses();
    CNdPicture pic;
    Fill(pic, 5000);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> x(0, 1919), y(0, 1079);
    for (auto _ : state) {
        const CChooser probe(x(rng), y(rng));
        CVirtualPic selection;
        probe.PickObjects(pic, selection);
        benchmark::DoNotOptimize(selection.GetObjectCount());
    }
}
BENCHMARK(BM_ClickHitTest)->Unit(benchmark::kMicrosecond);

// A rubber band over a quarter of the picture.
void BM_BandPick(benchmark::State& state) {
    RegisterGraphicClasses();
    CNdPicture pic;
    Fill(pic, 5000);
    for (auto _ : state) {
        CChooser band(100, 100);
        band.SetRect(100, 100, 1060, 640);
        CVirtualPic selection;
        band.PickObjects(pic, selection);
        benchmark::DoNotOptimize(selection.GetObjectCount());
    }
}
BENCHMARK(BM_BandPick)->Unit(benchmark::kMicrosecond);

}  // namespace
