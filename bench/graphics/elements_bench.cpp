// Polylines, curves, pipes, buttons and groups in a process picture. Goals: a repaint of 2,000
// mixed elements on 1920 x 1080 in 30 ms or less on the device context and 50 ms or less
// antialiased; a 10,000-point polyline built point by point in under 1 s; a hit test on 5,000
// elements of which 500 are groups in under 5 ms; a 5,000-element picture with three links
// each compiled in under 200 ms and written as a compiled picture in under 50 ms.
#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>

#include "nd/CAniHide.h"
#include "nd/CAniPen.h"
#include "nd/CAniPipe.h"
#include "nd/CEvtNum.h"
#include "nd/CNdButton.h"
#include "nd/CNdCurve.h"
#include "nd/CNdLine.h"
#include "nd/CNdPicDoc.h"
#include "nd/CNdPipe.h"
#include "nd/CNdRndRect.h"
#include "nd/CNdUnion.h"
#include "nd/CompiledPicture.h"
#include "nd/GraphicClasses.h"
#include "nd/draw/surface.h"
#include "nd/numtext.h"
#include "nd/script/graphic_compile.h"

namespace {

// Returns a new element of one of six shapes picked by kind % 6 (kind 7 gives a curve), placed at
// left l and top t and spanning about s. The caller takes ownership, here by appending it to a
// picture.
CNdControl* Element(int kind, double l, double t, double s, std::mt19937& rng) {
    // Only buttons and the default rounded rectangles draw a colour from rng. Changing which kinds
    // draw one therefore shifts every later position that Fill takes from the same generator.
    std::uniform_int_distribution<int> colour(0, 0xFFFFFF);
    switch (kind % 6) {
        case 0: {
            auto* p = new CNdPoly;
            p->isLine = kind % 2;
            // Five points zigzag across the width: with l = 0, t = 0, s = 100 they are (0,0),
            // (25,50), (50,0), (75,50), (100,0).
            for (int i = 0; i < 5; ++i) p->AppendPoint(l + i * s / 4, t + (i % 2) * s / 2);
            return p;
        }
        case 1: {
            auto* c = new CNdCurve;
            c->isLine = 1;
            // Three points, left, middle dipped by s/2, and right: s = 100 from (0,0) gives (0,0),
            // (50,50), (100,0).
            for (int i = 0; i < 3; ++i) c->AppendPoint(l + i * s / 2, t + (i % 2) * s / 2);
            return c;
        }
        case 2: {
            auto* p = new CNdPipe;
            p->PipeWidth = 12;
            // An L of two segments: along the top by s, then down by s/2.
            p->AppendPoint(l, t);
            p->AppendPoint(l + s, t);
            p->AppendPoint(l + s, t + s / 2);
            p->SetLink(new CAniPipe);
            return p;
        }
        case 3: {
            // Captions need a font database; the face and bevel are what a repaint costs.
            auto* b = new CNdButton;
            // The face is s/3 + 10 tall, so s = 60 gives a 60 x 30 button.
            b->SetRect(l, t, l + s, t + s / 3 + 10);
            b->Text.reset();
            b->Brush.BColor = colour(rng);
            return b;
        }
        case 4: {
            auto* g = new CNdUnion;
            // The group holds a rounded rectangle on its upper-left quarter and a line across its
            // full width.
            g->AddChild(new CNdRndRect(l, t, l + s / 2, t + s / 2));
            auto* line = new CNdLine;
            line->SetRect(l, t + s / 2, l + s, t);
            g->AddChild(line);
            // Recalculated after both children are added, so the group's rectangle is taken from
            // them.
            g->RecalcRect();
            return g;
        }
        default: {
            auto* r = new CNdRndRect(l, t, l + s, t + s / 2);
            r->Brush.BColor = colour(rng);
            return r;
        }
    }
}

void Fill(CNdPicture& pic, int count) {
    // A fixed seed means both repaint benchmarks build the same picture. No kind extends more than
    // s/2 below t, so the farthest corner is 1800 + 110 = 1910 across and 1000 + 55 = 1055 down,
    // inside the 1920 x 1080 bitmap.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> x(0, 1800), y(0, 1000), size(10, 110);
    // Kinds follow i, so 2,000 elements cycle through the six shapes: kinds 0 and 1 get 334 each,
    // the other four get 333.
    for (int i = 0; i < count; ++i) pic.AppendObject(Element(i, x(rng), y(rng), size(rng), rng));
}

void BM_ElementsRepaintDeviceContext(benchmark::State& state) {
    RegisterGraphicClasses();
    CNdPicture pic;
    Fill(pic, 2000);
    // The bitmap outlives the loop. Each round opens a new context on it and clears it, so the
    // clear is part of the timed repaint.
    nd::draw::Bitmap bmp(1920, 1080, 0xFFFFFF);
    for (auto _ : state) {
        auto dc = nd::draw::OpenDC(bmp);
        dc->FillRect({0, 0, 1920, 1080}, nd::draw::Brush{nd::draw::BS_SOLID, 0xF0F0F0, 0});
        pic.Draw(*dc);
    }
}
BENCHMARK(BM_ElementsRepaintDeviceContext)->Unit(benchmark::kMillisecond);

void BM_ElementsRepaintAntialiased(benchmark::State& state) {
    RegisterGraphicClasses();
    CNdPicture pic;
    Fill(pic, 2000);
    nd::draw::Bitmap bmp(1920, 1080, 0xFFFFFF);
    for (auto _ : state) {
        auto g = nd::draw::OpenGraphics(bmp);
        // Antialiasing is set on each freshly opened surface, since the surface is reopened every
        // round.
        g->SetAntialias(true);
        g->FillRectangle(nd::draw::SolidBrush{nd::draw::Color::FromColorRef(0xF0F0F0)}, {0, 0, 1920, 1080});
        pic.DrawPlus(*g);
    }
}
BENCHMARK(BM_ElementsRepaintAntialiased)->Unit(benchmark::kMillisecond);

void BM_PolylineAppend10000(benchmark::State& state) {
    for (auto _ : state) {
        // Built inside the loop, so every round starts from an empty polyline and its destruction
        // is timed too.
        CNdPoly p;
        p.isLine = 1;
        // i = 150 appends (150, 50); x wraps at 1900 and y at 1000.
        for (int i = 0; i < 10000; ++i) p.AppendPoint(i % 1900, (i * 7) % 1000);
        // Reading Right keeps the appends from being dropped as unused.
        benchmark::DoNotOptimize(p.Right);
    }
}
BENCHMARK(BM_PolylineAppend10000)->Unit(benchmark::kMillisecond);

// The frontmost element under a click, among 4,500 elements and 500 groups.
void BM_HitTestWithGroups(benchmark::State& state) {
    RegisterGraphicClasses();
    CNdPicture pic;
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> x(0, 1800), y(0, 1000), size(10, 110);
    for (int i = 0; i < 5000; ++i) {
        // Every tenth element a group; the others any other kind.
        int kind = i % 5 == 4 ? 5 : i % 5;
        if (i % 10 == 4) kind = 4;
        pic.AppendObject(Element(kind, x(rng), y(rng), size(rng), rng));
    }
    std::uniform_int_distribution<int> px(0, 1919), py(0, 1079);
    for (auto _ : state) {
        const int cx = px(rng), cy = py(rng);
        CNdControl* hit = nullptr;
        // Walks from the last appended element, the frontmost, and stops at the first hit.
        for (auto it = pic.Objects().rbegin(); it != pic.Objects().rend() && !hit; ++it) {
            const nd::NdRect r = (*it)->GetPenBoundsInt();
            // The bounds test, inclusive on all four edges, filters elements before the costlier
            // PtInRect.
            if (cx >= r.left && cx <= r.right && cy >= r.top && cy <= r.bottom && (*it)->PtInRect(cx, cy)) hit = *it;
        }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_HitTestWithGroups)->Unit(benchmark::kMicrosecond);

// The variables the links name, all numeric.
class BenchDict final : public nd::script::ScriptDictionary {
public:
    // Creates three names per variable, in the order _Open, _State, _Set. n = 5000 gives 15,000
    // names, and V2_Set sits at position 8.
    explicit BenchDict(int n) {
        for (int i = 0; i < n; ++i)
            for (const char16_t* s : {u"_Open", u"_State", u"_Set"}) {
                nd::UString name(u"V");
                name.append(nd::IntToText(i)).append(s);
                Add(name);
            }
    }
    int Count() const override { return int(names_.size()); }
    int IndexOfName(nd::UStringView name) const override {
        auto it = index_.find(nd::UString(name));
        // An unknown name gives -1.
        return it == index_.end() ? -1 : it->second;
    }
    nd::UString NameAt(int pos) const override { return names_[size_t(pos)]; }
    int32_t KindAt(int) const override { return 3; }
    // No variable has properties.
    std::optional<nd::script::VarPropInfo> FindVarProperty(nd::UStringView, nd::UStringView) const override {
        return std::nullopt;
    }
    uint16_t RefCount(int pos) const override { return refs_[size_t(pos)]; }
    void SetRefCount(int pos, uint16_t n) override { refs_[size_t(pos)] = n; }

private:
    // The index is taken before the push, so it equals the new name's position. refs_ grows
    // alongside, so both vectors share positions.
    void Add(const nd::UString& n) {
        index_[n] = int(names_.size());
        names_.push_back(n);
        refs_.push_back(0);
    }
    std::vector<nd::UString> names_;
    std::vector<uint16_t> refs_;
    std::unordered_map<nd::UString, int> index_;
};

void FillLinked(CNdPicDoc& doc, int n) {
    doc.SetInfo(u"总貌", u"", {0, 0, 1920, 1080});
    std::mt19937 rng(9);
    for (int i = 0; i < n; ++i) {
        // Elements sit on a grid of 100 per row, 19 apart across and 21 down, each of size 16: i =
        // 250 lands at (950, 42).
        CNdControl* c = Element(i, (i % 100) * 19.0, (i / 100) * 21.0, 16, rng);
        const nd::UString v = u"V" + nd::IntToText(i);
        auto* hide = new CAniHide;
        // The three expressions name V<i>_Open, _State and _Set, the same names BenchDict creates,
        // so each resolves when the dictionary has at least n variables. Pipes also keep the link
        // Element gave them.
        hide->Exp = v + u"_Open==0";
        c->SetLink(hide);
        auto* pen = new CAniPen;
        pen->Exp = v + u"_State+1";
        pen->SetDefaults();
        c->SetLink(pen);
        auto* input = new CEvtNum;
        input->Exp = v + u"_Set";
        c->SetLink(input);
        doc.Picture.AppendObject(c);
    }
}

void BM_CompilePicture5000(benchmark::State& state) {
    RegisterGraphicClasses();
    CNdPicDoc doc;
    FillLinked(doc, 5000);
    BenchDict dict(5000);
    // The checker, the manager and the services all see the same dictionary.
    nd::script::TExpChk chk(&dict, nullptr);
    nd::script::TCompileMgr mgr;
    mgr.SetDictionary(&dict);
    nd::script::GraphicCompileServices services(mgr, chk, &dict);
    nd::script::ScopedGraphicServices installed(services);
    for (auto _ : state) {
        // Messages and object ids are reset each round, so every compile starts alike. The error
        // count checked after the loop covers only the last round.
        mgr.ClearMessages();
        mgr.ResetObjectId();
        nd::CompileMessage m;
        // The owner matches the picture name set by FillLinked.
        m.Owner = u"总貌";
        benchmark::DoNotOptimize(doc.Picture.Compile(m));
    }
    if (mgr.ErrorCount() != 0) state.SkipWithError("the picture did not compile cleanly");
}
BENCHMARK(BM_CompilePicture5000)->Unit(benchmark::kMillisecond);

void BM_SerializePicture5000(benchmark::State& state) {
    RegisterGraphicClasses();
    CNdPicDoc doc;
    FillLinked(doc, 5000);
    // Only the in-memory stream is built and nothing goes to disk. Its size is kept so the write
    // is not discarded.
    for (auto _ : state) benchmark::DoNotOptimize(nd::WriteDocStream(doc).size());
}
BENCHMARK(BM_SerializePicture5000)->Unit(benchmark::kMillisecond);

}  // namespace
