// The picture editor's speed: a full repaint of a large page (ellipses, rectangles, lines and
// polygons) on both drawing paths, undo
// snapshots and swaps of a large picture, loading a project's pictures and reopening editors;
// dragging and dropping a large selection, picking with a band, creating an element, aligning
// and distributing.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "nd/CChooser.h"
#include "nd/CNdEllipse.h"
#include "nd/CVirtualPic.h"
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

// Elements cycle through ellipse, rounded rectangle, line and polygon. Each is 50 by 30 and stays
// inside the page: for i = 100 and w = 1920, x = 3700 % 1860 = 1840, and the right edge is 1890.
// Polygons get their three points directly and skip SetRect.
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

// The benchmarks get the graphic classes registered, message boxes answered Ok and a manager over
// a per-process folder. The destructor resets the manager before removing its folder.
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

// The new picture is the manager's last item. It gets a 1920×1080 page, a border width of 4 and
// `elements` elements, and then its editor is opened.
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
    // Argument 1 selects the antialiased path. The global is set back to false afterwards, so
    // other benchmarks draw on the integer path.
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
    // Each pass builds a whole-picture snapshot and then destroys it.
    for (auto _ : state) benchmark::DoNotOptimize(std::make_unique<TUndoChangeAll>(p.Picture));
}
BENCHMARK(BM_UndoSnapshot)->Unit(benchmark::kMillisecond);

// Under 100 ms each.
void BM_UndoRedo(benchmark::State& state) {
    Folder f;
    TPicUI& p = OpenLarge(f, 2000);
    // One snapshot is pushed so that Undo and Redo have something to act on. Each pass does both,
    // which is why two items are counted per iteration.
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
        // The binary default is set globally here and is not reset.
        nd::ObjArDefaultBin = true;
        CNdPicDoc doc;
        doc.SetInfo(u"P", u"", nd::NdRect{0, 0, 1024, 768});
        Fill(doc.Picture, 500, 1024, 768);
        // The same 500-element document is written 200 times, as P0.ndpic to P199.ndpic, in the
        // binary archive format.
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
        // Closing and re-adding the 200 entries happens untimed, so each pass times only
        // LoadPictures.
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
    // The ten pictures are loaded once. Each pass times opening their editors, and closing them is
    // left out of the timing.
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

namespace {

// A surface without a window: repaints paint the whole page image, overlays draw on it.
class ImagePage : public IPicPage {
public:
    // Each ImagePage draws into its own 1920×1080 image. Repaint paints only when the picture has
    // an editor.
    explicit ImagePage(TPicUI& pic) : pic_(pic), image_(1920, 1080) {}
    void SetCaption(const nd::UString&) override {}
    void Activate() override {}
    void LayoutPage() override {}
    void Repaint() override {
        if (pic_.Editor()) pic_.Editor()->Paint(image_);
    }
    // With NOTXOR, drawing the same overlay twice restores the image. Afterwards the old mode is
    // put back, or COPYPEN when the old mode reads as 0.
    void XorDraw(const std::function<void(nd::draw::DC&)>& draw) override {
        auto dc = nd::draw::OpenDC(image_);
        const int old = dc->SetROP2(nd::draw::R2_NOTXORPEN);
        draw(*dc);
        dc->SetROP2(old ? old : nd::draw::R2_COPYPEN);
    }

private:
    TPicUI& pic_;
    nd::draw::Bitmap image_;
};

struct ImageHost : IPicEditorHost {
    // ImageHost remembers the host it replaced and reinstates it on destruction. Declared before
    // Folder, it is destroyed after the editors, and the editors opened while it is installed get
    // ImagePage pages.
    ImageHost() { old = SetPicHost(this); }
    ~ImageHost() override { SetPicHost(old); }
    std::unique_ptr<IPicPage> CreatePage(TPicUI& pic) override { return std::make_unique<ImagePage>(pic); }
    IPicEditorHost* old = nullptr;
};

// The first n elements selected, in select mode.
void SelectFirst(TPicUI& p, int n) {
    // The call requires n to be no more than the picture's element count. Mode is reset to
    // PMOD_NULL so that SetEditMode receives a change to select mode, and grid alignment is turned
    // off.
    TPicEd& ed = *p.Editor();
    ed.Cancel();
    ed.Selection.assign(p.Picture.Objects().begin(), p.Picture.Objects().begin() + n);
    ed.Mode = PMOD_NULL;
    ed.SetEditMode(PMOD_SELECT);
    ed.UpdateSelectionUI(n);
    PicEdOptions().isAlignGrid = false;
}

// Each pointer move while dragging 500 of 2,000 elements, with the overlay it draws: 33 ms.
void BM_DragSelectionMove(benchmark::State& state) {
    ImageHost host;
    Folder f;
    TPicUI& p = OpenLarge(f, 2000);
    SelectFirst(p, 500);
    TPicEd& ed = *p.Editor();
    // The press lands 20 units right of and below the first size mark. Moves then wander by step %
    // 100 and step % 50: step 123 moves by +23 and +23.
    const nd::NdPoint at = ed.SizeMarks.GetPoint(0);
    ed.MouseDown(1, 0, at.x + 20, at.y + 20);
    int step = 0;
    for (auto _ : state) {
        ++step;
        ed.MouseMove(0, at.x + 20 + step % 100, at.y + 20 + step % 50);
    }
}
BENCHMARK(BM_DragSelectionMove)->Unit(benchmark::kMillisecond);

// The release that moves the 500 (one snapshot) and repaints the page: 100 ms.
void BM_DragSelectionRelease(benchmark::State& state) {
    ImageHost host;
    Folder f;
    TPicUI& p = OpenLarge(f, 2000);
    SelectFirst(p, 500);
    TPicEd& ed = *p.Editor();
    // dir flips each pass, so the selection is released 10 units right and then 10 units left, and
    // it stays near where it started.
    int dir = 1;
    for (auto _ : state) {
        state.PauseTiming();
        ed.Mode = PMOD_NULL;
        ed.SetEditMode(PMOD_SELECT);
        const nd::NdPoint at = ed.SizeMarks.GetPoint(0);
        ed.MouseDown(1, 0, at.x + 20, at.y + 20);
        ed.MouseMove(0, at.x + 20 + 5 * dir, at.y + 20);
        state.ResumeTiming();
        ed.MouseUp(1, 0, at.x + 20 + 10 * dir, at.y + 20);
        dir = -dir;
    }
}
BENCHMARK(BM_DragSelectionRelease)->Unit(benchmark::kMillisecond);

// A band over 5,000 elements: 5 ms.
void BM_BandPick(benchmark::State& state) {
    CNdPicture pic;
    Fill(pic, 5000, 1920, 1080);
    // The band covers the whole page, and a new result set is filled on each pass.
    CChooser band(0, 0);
    band.SetRect(0, 0, 1920, 1080);
    for (auto _ : state) {
        CVirtualPic picked;
        band.PickObjects(pic, picked);
        benchmark::DoNotOptimize(picked.GetObjectCount());
    }
}
BENCHMARK(BM_BandPick)->Unit(benchmark::kMillisecond);

// A rectangle drawn on a 2,000-element picture: snapshot, add, repaint: 60 ms.
void BM_CreateElement(benchmark::State& state) {
    ImageHost host;
    Folder f;
    TPicUI& p = OpenLarge(f, 2000);
    TPicEd& ed = *p.Editor();
    PicEdOptions().isAlignGrid = false;
    for (auto _ : state) {
        state.PauseTiming();
        ed.SetTool(5);
        ed.MouseDown(1, 0, 100, 100);
        ed.MouseMove(0, 150, 140);
        state.ResumeTiming();
        // Only the release is timed. The untimed Undo removes the new rectangle, so the picture
        // stays at 2,000 elements.
        ed.MouseUp(1, 0, 200, 180);
        state.PauseTiming();
        p.Undo()->Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateElement)->Unit(benchmark::kMillisecond);

// Aligning (0) or distributing (1) 500 elements, with the snapshot: 10 ms.
void BM_AlignDistribute(benchmark::State& state) {
    Folder f;
    // Aligning uses 500 filled elements. Distributing starts empty and gets the 500 rectangles
    // below.
    TPicUI& p = OpenLarge(f, state.range(0) == 0 ? 500 : 0);
    // Narrow enough to be spread along the row.
    for (int i = 0; state.range(0) != 0 && i < 500; ++i) {
        auto* r = new CNdRndRect();
        // Each rectangle is 2 wide and starts 3.7 to the right of the one before: i = 10 gives x
        // from 37 to 39 and y = 530.
        r->SetRect(i * 3.7, (i * 53) % 1000, i * 3.7 + 2, (i * 53) % 1000 + 20);
        p.Picture.AppendObject(r);
    }
    TPicEd& ed = *p.Editor();
    for (auto _ : state) {
        state.PauseTiming();
        SelectFirst(p, 500);
        state.ResumeTiming();
        if (state.range(0) == 0) ed.Align(0);
        else ed.SpaceHEqually();
    }
}
BENCHMARK(BM_AlignDistribute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
