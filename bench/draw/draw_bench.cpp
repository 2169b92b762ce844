// Repaint and gradient costs of the drawing layer. Goals: a repaint of 2,000 mixed elements on a
// 1920 x 1080 picture in 30 ms or less on the device context and 50 ms or less antialiased; one
// gradient fill in under 0.5 ms.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <QGuiApplication>

#include "nd/draw/surface.h"

namespace {

using namespace nd::draw;

// Function-local statics: the lambda runs once, setting the offscreen platform before the
// application is built. qputenv replaces any value already set.
QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "draw_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

// One shape of the test picture. kind 0 to 6 selects the shape, l, t, r and b give its box, pen
// and brush give its colors, and width gives its pen width.
struct Element {
    int kind;
    int l, t, r, b;
    ColorRef pen, brush;
    int width;
};

// The fixed seed 7 gives the same 2,000 elements on every run and to both repaint benchmarks.
std::vector<Element> Picture() {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(0, 1860), y(0, 1030), size(8, 120), kind(0, 6), color(0, 0xFFFFFF),
        width(1, 3);
    std::vector<Element> e(2000);
    for (Element& el : e) {
        el.kind = kind(rng);
        el.l = x(rng), el.t = y(rng);
        // Widths run from 8 to 120, and heights are size / 2 + 4, so from 8 to 64. For example, a
        // size of 100 gives a height of 54.
        el.r = el.l + size(rng), el.b = el.t + size(rng) / 2 + 4;
        el.pen = ColorRef(color(rng)), el.brush = ColorRef(color(rng));
        el.width = width(rng);
    }
    return e;
}

void BM_RepaintDeviceContext(benchmark::State& state) {
    App();
    const auto elements = Picture();
    Bitmap bmp(1920, 1080, 0xFFFFFF);
    LogFont font;
    font.height = -14;
    for (auto _ : state) {
        // The context is opened inside the loop, so its cost is part of each repaint.
        auto dc = OpenDC(bmp);
        dc->FillRect({0, 0, 1920, 1080}, Brush{BS_SOLID, 0xF0F0F0, 0});
        dc->SelectFont(font);
        dc->SetBkMode(TRANSPARENT);
        for (const Element& e : elements) {
            // Each Select returns the object it replaces. The two are put back in reverse order
            // after drawing, so every element starts from the same selection.
            const Pen old = dc->SelectPen(Pen{PS_SOLID, e.width, e.pen});
            const Brush oldBrush = dc->SelectBrush(Brush{BS_SOLID, e.brush, 0});
            switch (e.kind) {
                case 0: dc->Rectangle(e.l, e.t, e.r, e.b); break;
                case 1: dc->Ellipse(e.l, e.t, e.r, e.b); break;
                case 2: dc->MoveTo(e.l, e.t); dc->LineTo(e.r, e.b); break;
                case 3: dc->RoundRect(e.l, e.t, e.r, e.b, 12, 12); break;
                case 4: {
                    // The points are bottom-left, top-middle, bottom-right and right-middle.
                    const nd::NdPoint pts[] = {{e.l, e.b}, {(e.l + e.r) / 2, e.t}, {e.r, e.b}, {e.r, (e.t + e.b) / 2}};
                    dc->Polygon(pts);
                    break;
                }
                // The radials end at the box's top-right and top-left corners.
                case 5: dc->Pie(e.l, e.t, e.r, e.b, e.r, e.t, e.l, e.t); break;
                default: {
                    nd::NdRect r{e.l, e.t, e.r, e.b};
                    // The text takes the pen color; TRANSPARENT mode, set above, leaves the cell
                    // behind it unpainted.
                    dc->SetTextColor(e.pen);
                    dc->DrawText(u"Tank 12", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
                }
            }
            dc->SelectBrush(oldBrush);
            dc->SelectPen(old);
        }
    }
}
BENCHMARK(BM_RepaintDeviceContext)->Unit(benchmark::kMillisecond);

void BM_RepaintAntialiased(benchmark::State& state) {
    App();
    const auto elements = Picture();
    Bitmap bmp(1920, 1080, 0xFFFFFF);
    LogFont font;
    font.height = -14;
    for (auto _ : state) {
        auto g = OpenGraphics(bmp);
        g->SetAntialias(true);
        g->FillRectangle(SolidBrush{Color::FromColorRef(0xF0F0F0)}, {0, 0, 1920, 1080});
        for (const Element& e : elements) {
            // RectF takes a width and a height, so they are derived from the corners here.
            const RectF box{float(e.l), float(e.t), float(e.r - e.l), float(e.b - e.t)};
            GPen pen;
            pen.color = Color::FromColorRef(e.pen);
            pen.width = float(e.width);
            const SolidBrush brush{Color::FromColorRef(e.brush)};
            Path p;
            switch (e.kind) {
                case 0: p.AddRectangle(box); break;
                case 1: p.AddEllipse(box); break;
                case 2: p.AddLine({box.x, box.y}, {box.Right(), box.Bottom()}); break;
                case 3:
                    // Four 12 × 12 quarter arcs, clockwise from the top right, close into the same
                    // rounded box that RoundRect draws with 12, 12.
                    p.AddArc({box.Right() - 12, box.y, 12, 12}, 270, 90);
                    p.AddArc({box.Right() - 12, box.Bottom() - 12, 12, 12}, 0, 90);
                    p.AddArc({box.x, box.Bottom() - 12, 12, 12}, 90, 90);
                    p.AddArc({box.x, box.y, 12, 12}, 180, 90);
                    p.CloseFigure();
                    break;
                case 4: {
                    const PointF pts[] = {{box.x, box.Bottom()}, {box.x + box.width / 2, box.y}, {box.Right(), box.Bottom()},
                                          {box.Right(), box.y + box.height / 2}};
                    // Passes through the same four points as the polygon in the device-context
                    // benchmark, as a curve.
                    p.AddCurve(pts);
                    break;
                }
                // A 120-degree pie that starts at 200 degrees.
                case 5: p.AddPie(box, 200, 120); break;
                default: {
                    StringFormat fmt;
                    fmt.alignment = fmt.lineAlignment = StringAlignment::Center;
                    g->DrawString(u"Tank 12", font, box, fmt, SolidBrush{pen.color});
                    // continue skips the fill and outline below, because text builds no path.
                    continue;
                }
            }
            // A line encloses no area, so it is only stroked.
            if (e.kind != 2) g->FillPath(brush, p);
            g->DrawPath(pen, p);
        }
    }
}
BENCHMARK(BM_RepaintAntialiased)->Unit(benchmark::kMillisecond);

void BM_LinearGradientFill(benchmark::State& state) {
    App();
    Bitmap bmp(400, 300, 0xFFFFFF);
    auto g = OpenGraphics(bmp);
    g->SetAntialias(true);
    const RectF box{50, 50, 200, 100};
    LinearGradientBrush br(box, Color::FromColorRef(0xFF8000), Color::FromColorRef(0xFFFFFF), 63.4f, false);
    const float factors[] = {0, 1, 0}, positions[] = {0, 0.5f, 1};
    br.SetBlend(factors, positions);
    Path p;
    p.AddEllipse(box);
    // The brush and path are built once, so only the fill is timed.
    for (auto _ : state) g->FillPath(br, p);
}
BENCHMARK(BM_LinearGradientFill)->Unit(benchmark::kMicrosecond);

// The brush is made anew for every paint, as elements do; its tile comes from the cache.
void BM_PathGradientFill(benchmark::State& state) {
    App();
    Bitmap bmp(400, 300, 0xFFFFFF);
    auto g = OpenGraphics(bmp);
    g->SetAntialias(true);
    const RectF box{50, 50, 200, 100};
    Path p;
    p.AddEllipse(box);
    for (auto _ : state) {
        PathGradientBrush br(p);
        br.SetCenterPoint({150, 100});
        br.SetCenterColor(Color::FromColorRef(0x00FFFF));
        // Gives one rim color for each path point, all of them the same.
        const std::vector<Color> rim(size_t(p.PointCount()), Color::FromColorRef(0x800000));
        br.SetSurroundColors(rim);
        g->FillPath(br, p);
    }
}
BENCHMARK(BM_PathGradientFill)->Unit(benchmark::kMicrosecond);

// The raster painter's steps: a 200 x 200 tile in a memory context stretched through an elliptic clip.
void BM_StretchedGradientTile(benchmark::State& state) {
    App();
    Bitmap bmp(400, 300, 0xFFFFFF);
    auto dc = OpenDC(bmp);
    // A 200 × 200 memory tile. Only its columns 0 to 99 are drawn, from blue (i = 0) to Rgb(198,
    // 198, 255) (i = 99).
    auto tile = dc->CreateCompatible(200, 200);
    for (int i = 0; i < 100; ++i) {
        tile->SelectPen(Pen{PS_SOLID, 1, Rgb(uint8_t(i * 2), uint8_t(i * 2), 255)});
        tile->MoveTo(i, 0);
        tile->LineTo(i, 100);
    }
    for (auto _ : state) {
        // SaveDC and RestoreDC(-1) bring back the state saved last, so the clip and stretch mode
        // never carry over to the next iteration.
        dc->SaveDC();
        const auto clip = Region::Ellipse(50, 50, 251, 151);
        dc->SelectClipRgn(&*clip);
        dc->SetStretchBltMode(HALFTONE);
        // The 100 × 100 source corner is stretched to 200 × 100, doubling it horizontally.
        dc->StretchBlt(50, 50, 200, 100, *tile, 0, 0, 100, 100, SRCCOPY);
        dc->RestoreDC(-1);
    }
}
BENCHMARK(BM_StretchedGradientTile)->Unit(benchmark::kMicrosecond);

}  // namespace
