// A process picture of mixed elements (lines, rectangles plain, rounded and with gradients,
// ellipses, arcs, sectors, image placeholders) as the editor and the runtime draw it. Goals: a
// full repaint of 2,000 elements on a 1920 x 1080 image in 30 ms or less through the device
// context and 50 ms or less antialiased; a click hit test on a 5,000-element picture in under 5 ms.
// Beside each repaint, the same primitives drawn with QPainter directly on the same image: the
// reference the element model's repaint is measured against (goal: within 1.2 times its time).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <QLinearGradient>
#include <QPainter>

#include "nd/CChooser.h"
#include "nd/CNdEllipse.h"
#include "nd/CNdGraphic.h"
#include "nd/CNdLine.h"
#include "nd/CNdPicture.h"
#include "nd/CNdPie.h"
#include "nd/CNdRndRect.h"
#include "nd/CVirtualPic.h"
#include "nd/GraphicClasses.h"
#include "nd/draw/qt_draw.h"
#include "nd/draw/surface.h"

namespace {

// What one element draws, for the QPainter reference.
struct Primitive {
    enum Kind { Line, Rect, Rounded, Ellipse, Arc, Sector, Image, Gradient } kind;
    QRect box;  // left, top and the extents of the element's rectangle
    QColor pen, brush, from, to;
    int width;
    int style;  // gradient fill style
};

std::vector<Primitive> Fill(CNdPicture& pic, int count) {
    std::vector<Primitive> prims;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(0, 1860), y(0, 1030), size(8, 120), kind(0, 7), colour(0, 0xFFFFFF),
        width(1, 3), style(1, 8);
    for (int i = 0; i < count; ++i) {
        const double l = x(rng), t = y(rng), r = l + size(rng), b = t + size(rng) / 2 + 4;
        CNdControl* c = nullptr;
        Primitive prim{};
        switch (kind(rng)) {
            case 0: c = new CNdLine; c->SetRect(l, t, r, b); prim.kind = Primitive::Line; break;
            case 1: c = new CNdRndRect(l, t, r, b); prim.kind = Primitive::Rect; break;
            case 2: {
                prim.kind = Primitive::Rounded;
                auto* rr = new CNdRndRect(l, t, r, b);
                rr->SetRndW(12);
                rr->SetRndH(12);
                c = rr;
                break;
            }
            case 3:
                c = new CNdEllipse(int32_t(l), int32_t(t), int32_t(r), int32_t(b));
                prim.kind = Primitive::Ellipse;
                break;
            case 4:
            case 5: {
                auto* p = new CNdPie(int32_t(l), int32_t(t), int32_t(r), int32_t(b));
                p->SetAngles(30, 250);
                p->isArc = kind(rng) % 2;
                prim.kind = p->isArc ? Primitive::Arc : Primitive::Sector;
                c = p;
                break;
            }
            case 6: c = new CNdGraphic; c->SetRect(l, t, r, b); prim.kind = Primitive::Image; break;
            default:
                c = new CNdRndRect(l, t, r, b);
                c->Brush.SetGradient(style(rng), colour(rng), colour(rng));
                prim.kind = Primitive::Gradient;
        }
        c->Pen = CNdPen(PS_Solid, width(rng), colour(rng));
        if (c->Brush.FStyle == 0) c->Brush.BColor = colour(rng);
        auto rgb = [](int32_t v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); };
        prim.box = QRect(int(l), int(t), int(r - l), int(b - t));
        prim.pen = rgb(c->Pen.Color);
        prim.width = c->Pen.Width;
        prim.brush = rgb(c->Brush.BColor);
        prim.from = rgb(c->Brush.BColor);  // the antialiased path starts a gradient at the fill colour
        prim.to = rgb(c->Brush.ToColor);
        prim.style = c->Brush.FStyle;
        prims.push_back(prim);
        pic.AppendObject(c);
    }
    return prims;
}

// A gradient brush over the box in the direction of the fill style: across, to the centre and
// back, down, to the middle and back.
QBrush GradientOf(const Primitive& p) {
    const QRectF b = p.box;
    const int kind = (p.style + 1) / 2;
    const bool reversed = p.style % 2 == 0;
    QLinearGradient g;
    switch (kind) {
        case 1: g = QLinearGradient(b.topLeft(), b.topRight()); break;
        case 2: g = QLinearGradient(b.topLeft(), QPointF(b.center().x(), b.top())); break;
        case 3: g = QLinearGradient(b.topLeft(), b.bottomLeft()); break;
        default: g = QLinearGradient(b.topLeft(), QPointF(b.left(), b.center().y()));
    }
    g.setSpread(kind % 2 == 0 ? QGradient::ReflectSpread : QGradient::PadSpread);
    g.setColorAt(0, reversed ? p.to : p.from);
    g.setColorAt(1, reversed ? p.from : p.to);
    return g;
}

// The reference: the same figures with QPainter calls, pen and brush set per figure.
[[gnu::noinline]] void PaintDirect(QPainter& q, const std::vector<Primitive>& prims) {
    for (const Primitive& p : prims) {
        QPen pen(p.pen, p.width);
        pen.setCapStyle(p.width > 1 ? Qt::RoundCap : Qt::FlatCap);
        pen.setJoinStyle(p.width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
        if (p.width <= 1) pen.setWidth(0);
        q.setPen(pen);
        q.setBrush(p.brush);
        const QRect& b = p.box;
        const QRect inner = b.adjusted(0, 0, -1, -1);
        switch (p.kind) {
            case Primitive::Line: q.drawLine(b.topLeft(), b.bottomRight()); break;
            case Primitive::Rect: q.drawRect(inner); break;
            case Primitive::Rounded: q.drawRoundedRect(inner, 6, 6); break;
            case Primitive::Ellipse: q.drawEllipse(inner); break;
            case Primitive::Arc: q.drawArc(inner, 30 * 16, 220 * 16); break;
            case Primitive::Sector: q.drawPie(inner, 30 * 16, 220 * 16); break;
            case Primitive::Image:  // a placeholder: an outline and its diagonals
                q.setBrush(Qt::NoBrush);
                q.drawRect(inner);
                q.drawLine(inner.topLeft(), inner.bottomRight());
                q.drawLine(inner.bottomLeft(), inner.topRight());
                break;
            case Primitive::Gradient:
                q.setBrush(GradientOf(p));
                q.drawRect(inner);
                break;
        }
    }
}

void RepaintDirect(benchmark::State& state, bool antialias) {
    RegisterGraphicClasses();
    CNdPicture pic;
    const std::vector<Primitive> prims = Fill(pic, 2000);
    nd::draw::Bitmap bmp(1920, 1080, 0xFFFFFF);
    QImage& image = nd::draw::ImageOf(bmp);
    for (auto _ : state) {
        QPainter q(&image);
        q.setRenderHint(QPainter::Antialiasing, antialias);
        q.fillRect(QRect(0, 0, 1920, 1080), QColor(0xF0, 0xF0, 0xF0));
        PaintDirect(q, prims);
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
    Repaint(state, [](nd::draw::Bitmap& b) { return nd::draw::OpenDC(b); }, [](nd::draw::DC& dc, CNdPicture& pic) {
        dc.FillRect({0, 0, 1920, 1080}, nd::draw::Brush{nd::draw::BS_SOLID, 0xF0F0F0, 0});
        pic.Draw(dc);
    });
}
BENCHMARK(BM_RepaintDeviceContext)->Unit(benchmark::kMillisecond);

void BM_RepaintDeviceContextQPainter(benchmark::State& state) { RepaintDirect(state, false); }
BENCHMARK(BM_RepaintDeviceContextQPainter)->Unit(benchmark::kMillisecond);

void BM_RepaintAntialiased(benchmark::State& state) {
    Repaint(state, [](nd::draw::Bitmap& b) { return nd::draw::OpenGraphics(b); }, [](nd::draw::Graphics& g, CNdPicture& pic) {
        g.SetAntialias(true);
        g.FillRectangle(nd::draw::SolidBrush{nd::draw::Color::FromColorRef(0xF0F0F0)}, {0, 0, 1920, 1080});
        pic.DrawPlus(g);
    });
}
BENCHMARK(BM_RepaintAntialiased)->Unit(benchmark::kMillisecond);

void BM_RepaintAntialiasedQPainter(benchmark::State& state) { RepaintDirect(state, true); }
BENCHMARK(BM_RepaintAntialiasedQPainter)->Unit(benchmark::kMillisecond);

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
