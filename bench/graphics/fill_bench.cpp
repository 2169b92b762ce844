// One gradient fill of a 200 x 150 element by each painter: the raster painter on a device context
// (a repaint, whose tile is kept, and a fill whose colours change every time, so the tile is built
// anew) and the vector painter on a graphics surface. Goal: under 0.5 ms each.
#include <benchmark/benchmark.h>

#include "nd/CNdControl.h"
#include "nd/FillPaint.h"
#include "nd/GraphicClasses.h"
#include "nd/draw/surface.h"

namespace {

constexpr nd::NdRect kElement{20, 30, 220, 180};
constexpr uint32_t kFrom = 0x0040C0FF, kTo = 0x00301000;

void Paint(nd::draw::DC& dc, int32_t style, uint32_t from, uint32_t to) {
    if (style <= 8) nd::FillGradientRoundRect(dc, kElement, 20, 20, style, from, to);
    else nd::FillGradientEllipse(dc, kElement, style, from, to);
}

void BM_RasterGradientFill(benchmark::State& state) {
    RegisterGraphicClasses();
    const auto style = int32_t(state.range(0));
    nd::draw::Bitmap bmp(400, 300, 0xFFFFFF);
    auto dc = nd::draw::OpenDC(bmp);
    for (auto _ : state) Paint(*dc, style, kFrom, kTo);
}
BENCHMARK(BM_RasterGradientFill)->Arg(1)->Arg(9)->Arg(11)->Arg(19)->Arg(29)->Unit(benchmark::kMicrosecond);

void BM_RasterGradientFillNewColours(benchmark::State& state) {
    RegisterGraphicClasses();
    const auto style = int32_t(state.range(0));
    nd::draw::Bitmap bmp(400, 300, 0xFFFFFF);
    auto dc = nd::draw::OpenDC(bmp);
    uint32_t to = kTo;
    for (auto _ : state) Paint(*dc, style, kFrom, to++ & 0xFFFFFF);
}
BENCHMARK(BM_RasterGradientFillNewColours)->Arg(1)->Arg(9)->Arg(11)->Arg(19)->Arg(29)->Unit(benchmark::kMicrosecond);

void BM_VectorGradientFill(benchmark::State& state) {
    RegisterGraphicClasses();
    nd::draw::Bitmap bmp(400, 300, 0xFFFFFF);
    auto g = nd::draw::OpenGraphics(bmp);
    CNdControl element(kElement.left, kElement.top, kElement.right, kElement.bottom);
    CNdBrush brush(int32_t(kFrom), BS_Solid, 0);
    brush.SetGradient(int32_t(state.range(0)), int32_t(kFrom), int32_t(kTo));
    nd::draw::Path path;
    path.AddEllipse({float(kElement.left), float(kElement.top), float(kElement.Width()), float(kElement.Height())});
    for (auto _ : state) nd::DrawFillPath(*g, path, element, brush);
}
BENCHMARK(BM_VectorGradientFill)->Arg(1)->Arg(9)->Arg(11)->Arg(19)->Arg(29)->Unit(benchmark::kMicrosecond);

}  // namespace
