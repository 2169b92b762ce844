// The brushes' gradient fills and the fill link's masked painting, one element of 100 x 60 a
// time, on the integer device context over a window-sized image.
#include <benchmark/benchmark.h>

#include "nd/draw/surface.h"
#include "nd/rtpictures/LiveDraw.h"
#include "nd/rtpictures/RtObjects.h"

namespace rt = nd::rt;

namespace {

struct Target {
    nd::draw::Bitmap bmp{1920, 1080, 0xFFFFFF};
    std::unique_ptr<nd::draw::DC> dc = nd::draw::OpenDC(bmp);
};

constexpr nd::NdRect kBox{400, 300, 500, 360};

void BM_GradientRect(benchmark::State& state) {
    Target t;
    const int style = int(state.range(0));
    for (auto _ : state) rt::FillGradientRect(*t.dc, kBox, style, 0x0000FF, 0xFF8000);
}
BENCHMARK(BM_GradientRect)->Arg(1)->Arg(3)->Arg(7);

void BM_GradientRoundRect(benchmark::State& state) {
    Target t;
    for (auto _ : state) rt::FillGradientRoundRect(*t.dc, kBox, 20, 20, 5, 0x0000FF, 0xFF8000);
}
BENCHMARK(BM_GradientRoundRect);

void BM_GradientPolygon(benchmark::State& state) {
    Target t;
    const nd::NdPoint pts[] = {{450, 300}, {500, 360}, {400, 360}};
    for (auto _ : state) rt::FillGradientPolygon(*t.dc, kBox, pts, 3, 5, 0x0000FF, 0xFF8000);
}
BENCHMARK(BM_GradientPolygon);

// A rounded rectangle filled to 60 % from the bottom, in a solid and in a gradient brush.
void BM_FilledPart(benchmark::State& state) {
    Target t;
    rt::CNdRndRect e(kBox.left, kBox.top, kBox.right, kBox.bottom);
    e.cornerW = e.cornerH = 16;
    e.pen = rt::CNdPen(0, 1, 0);
    rt::CNdBrush fill(0x00C000, 0, 0);
    if (state.range(0)) fill.FStyle = 5, fill.FromColor = 0x00FF00, fill.ToColor = 0x004000;
    const nd::NdRect part{kBox.left, kBox.bottom - 36, kBox.right, kBox.bottom};
    for (auto _ : state) {
        e.Draw(*t.dc);
        rt::PaintFilledPart(*t.dc, e, part, fill, e.GetGdiPen());
    }
}
BENCHMARK(BM_FilledPart)->Arg(0)->Arg(1);

}  // namespace
