// Running pictures live, offscreen on the integer path: a full repaint of a busy 1920 x 1080
// picture, one tick of 500 changed elements, and a large demo started to its first picture.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <string>

#include "ViewPicWnd.h"
#include "nd/ScrambledDataFile.h"
#include "nd/files.h"
#include "nd/process/Script.h"
#include "nd/test/tempdir.h"

namespace rt = nd::rt;

namespace {

// "P12" and the like, without string concatenation (which GCC 12 misreports).
std::string Named(char prefix, int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%c%d", prefix, n);
    return b;
}

void App() {
    static int argc = 1;
    static char name[] = "rtpictures_live_bench";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

template <class L>
std::unique_ptr<rt::CNdLink> Linked(uint16_t value) {
    auto l = std::make_unique<L>();
    l->SetTokens(rt::CompileScript(nd::FromUtf8(std::to_string(value)).c_str()));
    return l;
}

// `count` mixed elements over 1920 x 1080, the first `animated` of them with a fill or a
// horizontal move link; element i is the one element of variable i + 1.
rt::PicTables BusyPicture(int count, int animated) {
    rt::PicTables t;
    t.number = 1;
    t.rect = {0, 0, 1920, 1080};
    for (int i = 0; i < count; ++i) {
        const int x = (i * 37) % 1880, y = (i * 53) % 1050;
        std::unique_ptr<rt::CNdControl> e;
        switch (i % 4) {
            case 0: e = std::make_unique<rt::CNdRndRect>(x, y, x + 30, y + 20); break;
            case 1: e = std::make_unique<rt::CNdEllipse>(x, y, x + 24, y + 24); break;
            case 2: e = std::make_unique<rt::CNdLine>(x, y, x + 30, y + 12); break;
            default: {
                auto text = std::make_unique<rt::CNdText>(x, y, x + 40, y + 16);
                text->text = nd::FromUtf8(Named('T', i));
                e = std::move(text);
            }
        }
        e->pen.Set(0x202020, 0, 1);
        e->brush.Set(0x3080C0, 0, 0);
        if (i < animated) {
            std::vector<std::unique_ptr<rt::CNdLink>> links;
            const bool fill = i % 4 < 2;
            links.push_back(fill ? Linked<rt::CAniFill>(50) : Linked<rt::CAniHShift>(10));
            e->SetLinks(fill ? rt::LMB_Fill : rt::LMB_HShift, 0, std::move(links));
            t.varMap.push_back({uint16_t(i + 1), 1, uint16_t(i)});
            t.varElements.push_back(uint16_t(i));
        }
        t.elements.push_back(std::move(e));
    }
    return t;
}

// Makes the first `n` elements' link states stale, as a new value does.
void Age(rt::CViewPicWnd& w, int n) {
    for (int i = 0; i < n; ++i) {
        rt::CNdLink* l = w.Tables().elements[size_t(i)]->links[0].get();
        if (auto* f = dynamic_cast<rt::CAniFill*>(l)) f->amount = 0;
        else if (auto* s = dynamic_cast<rt::CAniHShift*>(l)) s->shift.offsetB = 0;
    }
}

// The whole 1920 x 1080 window painted: background copy, 1,000 dynamic elements drawn live.
// The busy picture's window as shown: every linked element evaluated once.
struct BusyWindow {
    BusyWindow() : w((App(), nullptr), BusyPicture(2000, 1000), {}) { w.UpdateDynamicObjects(); }
    rt::CViewPicWnd w;
    QImage target{w.size(), QImage::Format_RGB32};
};

void BM_Repaint2000Elements(benchmark::State& state) {
    BusyWindow b;
    rt::CViewPicWnd& w = b.w;
    QImage& target = b.target;
    for (auto _ : state) {
        w.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_Repaint2000Elements)->Unit(benchmark::kMillisecond);

// One tick: 500 elements' variables changed, evaluated, invalidated and their dirty area drawn.
void BM_Tick500Changed(benchmark::State& state) {
    BusyWindow b;
    rt::CViewPicWnd& w = b.w;
    QImage& target = b.target;
    for (auto _ : state) {
        state.PauseTiming();
        Age(w, 500);
        state.ResumeTiming();
        for (int v = 1; v <= 500; ++v) w.InvalidateVarObjects(v);
        w.RedrawDirtyObjects();
        w.render(&target, QPoint(), w.DirtyArea());
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_Tick500Changed)->Unit(benchmark::kMillisecond);

// A project of 100 pictures whose start picture reads variables up to 10,000: the list read,
// the start picture read and built, its window made and first painted. The real-time
// database's own load is not part of it.
void BM_DemoStartToFirstPicture(benchmark::State& state) {
    App();
    nd::test::TempDir dir("rtlive");
    std::string list = "<?xml version=\"1.0\"?>\n<Project><PicMgr PicCount=\"100\">";
    char entry[64];
    for (int p = 0; p < 100; ++p) {
        rt::CNdPicDoc doc;
        doc.name = nd::FromUtf8(Named('P', p));
        doc.rect = {0, 0, 1024, 768};
        for (int i = 0; i < 100; ++i) {
            const int x = (i * 37) % 1000, y = (i * 53) % 740;
            auto* e = new rt::CNdRndRect(x, y, x + 24, y + 16);
            auto l = std::make_unique<rt::CAniFill>();
            auto* tok = new rt::ScriptToken[2]();
            tok[0].kind = rt::tokVariable, tok[0].type = 2, tok[0].SetWord(0, uint16_t(1 + (p * 100 + i) % 10000));
            tok[1].kind = rt::tokEnd;
            l->SetTokens(tok);
            e->links.push_back(std::move(l));
            doc.picture.elements.emplace_back(e);
        }
        nd::EncFileSave file(nd::FromUtf8(dir.File(Named('P', p) + ".frm")));
        doc.Serialize(file.Archive());
        file.DetachBuffer();
        if (!file.Save()) state.SkipWithError("picture not written");
        std::snprintf(entry, sizeof entry, "<Pic%d Name=\"P%d\"/>", p, p);
        list += entry;
    }
    list += "</PicMgr></Project>\n";
    dir.Write("project.ndeprj", list);
    rt::PictureScripts scripts;
    scripts.collectVars = [](const rt::ScriptToken* t, std::vector<uint16_t>& out) { rt::CollectScriptVars(t, out); };
    scripts.varExists = [](int n) { return n >= 1 && n <= 10000; };
    QWidget frame;
    frame.resize(1024, 768);
    size_t elements = 0;
    for (auto _ : state) {
        rt::CPicManager mgr;
        mgr.SetScripts(scripts);
        mgr.Load(dir.Path() + "/");
        rt::CPictureWindows windows(&frame, mgr);
        if (!windows.ShowPicture(u"P0")) state.SkipWithError("start picture not shown");
        elements = windows.Find(1) ? windows.Find(1)->Tables().elements.size() : 0;
        QImage first(frame.size(), QImage::Format_RGB32);
        frame.render(&first);
        benchmark::DoNotOptimize(first.constBits());
    }
    state.counters["elements"] = double(elements);
}
BENCHMARK(BM_DemoStartToFirstPicture)->Unit(benchmark::kMillisecond);

}  // namespace
