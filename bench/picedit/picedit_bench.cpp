// The picture editor's speed: a full repaint of a large page (ellipses, rectangles, lines and
// polygons) on both drawing paths, undo
// snapshots and swaps of a large picture, loading a project's pictures and reopening editors.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "nd/CNdEllipse.h"
#include "nd/CNdLine.h"
#include "nd/CNdRndRect.h"
#include "nd/CNdPoly.h"
#include "nd/GraphicClasses.h"
#include "nd/ObjArFactory.h"
#include "nd/draw/surface.h"
#include "nd/picedit/PicEd.h"
#include "nd/picedit/PicUI.h"
#include "nd/picedit/UndoMgr.h"
#include "nd/ui/msgbox.h"

using namespace nd::picedit;
namespace fs = std::filesystem;

namespace {

void Fill(CNdPicture& pic, int n, int w, int h) {
    for (int i = 0; i < n; ++i) {
        const double x = (i * 37) % (w - 60), y = (i * 53) % (h - 40);
        CNdControl* el = nullptr;
        switch (i % 4) {
            case 0: el = new CNdEllipse(); break;
            case 1: el = new CNdRndRect(); break;
            case 2: el = new CNdLine(); break;
            default: {
                // Texts need the font system of a GUI application, which a benchmark has not.
                auto* poly = new CNdPoly();
                poly->AppendPoint(x, y + 30);
                poly->AppendPoint(x + 25, y);
                poly->AppendPoint(x + 50, y + 30);
                pic.AppendObject(poly);
                continue;
            }
        }
        el->SetRect(x, y, x + 50, y + 30);
        pic.AppendObject(el);
    }
}

struct Folder {
    Folder() {
        RegisterGraphicClasses();
        nd::ui::SetMsgBoxHandler([](int, const nd::UString&) { return int(nd::ui::mrOk); });
        dir = fs::temp_directory_path() / ("nd_picedit_bench_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        mgr = std::make_unique<TPicUIMgr>(dir.string());
    }
    ~Folder() {
        mgr.reset();
        fs::remove_all(dir);
    }
    fs::path dir;
    std::unique_ptr<TPicUIMgr> mgr;
};

TPicUI& OpenLarge(Folder& f, int elements) {
    f.mgr->Add(std::make_unique<TPicUI>(*f.mgr, nd::UString(u"Big")));
    TPicUI& p = *f.mgr->GetItem(f.mgr->GetCount() - 1);
    p.Page = nd::NdRect{0, 0, 1920, 1080};
    p.Prop.BorderWidth = 4;
    Fill(p.Picture, elements, 1920, 1080);
    p.OpenEditor();
    return p;
}

// 30 ms on the integer path, 50 ms antialiased.
void BM_RepaintFullPage(benchmark::State& state) {
    Folder f;
    TPicUI& p = OpenLarge(f, 2000);
    PicEdOptions().isShowGrid = true;
    EditorUseGdiPlus = state.range(0) != 0;
    nd::draw::Bitmap page(1920, 1080);
    for (auto _ : state) p.Editor()->Paint(page);
    EditorUseGdiPlus = false;
}
BENCHMARK(BM_RepaintFullPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Under 20 ms.
void BM_UndoSnapshot(benchmark::State& state) {
    Folder f;
    TPicUI& p = OpenLarge(f, 2000);
    for (auto _ : state) benchmark::DoNotOptimize(std::make_unique<TUndoChangeAll>(p.Picture));
}
BENCHMARK(BM_UndoSnapshot)->Unit(benchmark::kMillisecond);

// Under 100 ms each.
void BM_UndoRedo(benchmark::State& state) {
    Folder f;
    TPicUI& p = OpenLarge(f, 2000);
    p.Editor()->PushUndoSnapshot();
    for (auto _ : state) {
        p.Undo()->Undo();
        p.Undo()->Redo();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_UndoRedo)->Unit(benchmark::kMillisecond);

// 200 pictures of 500 elements in under 1.5 s; 10 editors reopened in under 1 s.
struct ManyPictures {
    explicit ManyPictures(Folder& f) {
        nd::ObjArDefaultBin = true;
        CNdPicDoc doc;
        doc.SetInfo(u"P", u"", nd::NdRect{0, 0, 1024, 768});
        Fill(doc.Picture, 500, 1024, 768);
        for (int i = 0; i < 200; ++i) {
            auto ar = nd::CreateObjArForWrite(nd::FromUtf8((f.dir / ("P" + std::to_string(i) + ".ndpic")).string()),
                                              nd::ObjArBin);
            ar->EnterNode(u"Pic");
            doc.LoadStore(*ar);
            ar->LeaveNode();
            ar->Close();
        }
    }
};

void BM_LoadPictures(benchmark::State& state) {
    Folder f;
    ManyPictures files(f);
    for (auto _ : state) {
        state.PauseTiming();
        f.mgr->CloseAll();
        for (int i = 0; i < 200; ++i)
            f.mgr->Add(std::make_unique<TPicUI>(*f.mgr, nd::FromUtf8("P" + std::to_string(i))));
        state.ResumeTiming();
        f.mgr->LoadPictures();
    }
}
BENCHMARK(BM_LoadPictures)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReopenTenEditors(benchmark::State& state) {
    Folder f;
    ManyPictures files(f);
    for (int i = 0; i < 10; ++i) f.mgr->Add(std::make_unique<TPicUI>(*f.mgr, nd::FromUtf8("P" + std::to_string(i))));
    f.mgr->LoadPictures();
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) f.mgr->GetItem(i)->OpenEditor();
        state.PauseTiming();
        for (int i = 0; i < 10; ++i) f.mgr->GetItem(i)->CloseEditor(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReopenTenEditors)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
