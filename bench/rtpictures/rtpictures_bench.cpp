// Reading, building and drawing running pictures, and repaints over the picture library.
#include <benchmark/benchmark.h>

#include "nd/bytes.h"
#include "nd/draw/surface.h"
#include "nd/files.h"
#include "nd/rtpictures/BitmapMgr.h"
#include "nd/rtpictures/PictureDraw.h"
#include "nd/test/tempdir.h"

namespace rt = nd::rt;

namespace {

// A picture stream of `elements` shapes, every other one with a fill link reading a variable.
std::vector<uint8_t> PictureStream(int elements, int links) {
    // Shapes go into a 1024 by 768 document, and each one is drawn with the same pen and brush.
    rt::CNdPicDoc doc;
    doc.rect = {0, 0, 1024, 768};
    for (int i = 0; i < elements; ++i) {
        // The multipliers spread the shapes over the page and keep every shape inside it. For
        // example, i = 30 gives x = 110 and y = 150. The largest x is 999, and 999 + 24 = 1023
        // stays under 1024; the largest y is 739, and 739 + 20 = 759 stays under 768.
        const int x = (i * 37) % 1000, y = (i * 53) % 740;
        // Odd indices become 20 by 20 ellipses and even indices become 24 by 16 rounded
        // rectangles, so the two kinds alternate.
        rt::CNdControl* e = (i % 2) ? static_cast<rt::CNdControl*>(new rt::CNdEllipse(x, y, x + 20, y + 20))
                                    : new rt::CNdRndRect(x, y, x + 24, y + 16);
        e->pen.Set(0x202020, 0, 1);
        e->brush.Set(0x3080C0, 0, 0);
        // Only the first `links` elements get a fill link. With 2000 elements and 1000 links, that
        // is the first half.
        if (i < links) {
            auto l = std::make_unique<rt::CAniFill>();
            // The two tokens are value-initialised. They are a variable token followed by the end
            // token, which is where collectVars stops. Variable numbers 1 + i % 500 run from 1 to
            // 500, all inside the 1..1000 range that varExists accepts.
            auto* t = new rt::ScriptToken[2]();
            t[0].kind = rt::tokVariable, t[0].SetWord(0, uint16_t(1 + i % 500)), t[1].kind = rt::tokEnd;
            l->SetTokens(t);
            e->links.push_back(std::move(l));  // mask 0: classified on reading
        }
        doc.picture.elements.emplace_back(e);
    }
    // The document is serialised once into an in-memory archive. The benchmarks then read the same
    // bytes on every iteration.
    CArchive ar;
    doc.Serialize(ar);
    return ar.TakeBuffer();
}

rt::PictureScripts Scripts() {
    rt::PictureScripts s;
    // collectVars walks the tokens up to tokEnd and pushes the first word of each variable token.
    // For the stream above, that is one number per link.
    s.collectVars = [](const rt::ScriptToken* t, std::vector<uint16_t>& out) {
        for (; t->kind != rt::tokEnd; ++t)
            if (t->kind == rt::tokVariable) out.push_back(t->Word(0));
    };
    s.varExists = [](int n) { return n >= 1 && n <= 1000; };
    return s;
}

void ReadBuildDraw2000(benchmark::State& state) {
    // The stream is built outside the timed loop, so only reading, building and drawing are
    // measured.
    const auto stream = PictureStream(2000, 1000);
    rt::CPicManager mgr;
    // The callbacks are set once and are in place for every BuildPicture call in the loop.
    mgr.SetScripts(Scripts());
    for (auto _ : state) {
        rt::CNdPicDoc doc;
        rt::CPicManager::ReadDocStream(stream, doc, nullptr);
        rt::PicTables t;
        mgr.BuildPicture(t, doc);
        nd::draw::Bitmap bmp(1024, 768);
        auto dc = nd::draw::OpenDC(bmp);
        // The background is drawn with the dynamic classification that ClassifyDynamic derives
        // from the elements just built.
        rt::DrawBackground(*dc, t, rt::ClassifyDynamic(t.elements), 1024, 768);
        // Keeping the built variable map observed stops the build from being optimised away.
        benchmark::DoNotOptimize(t.varMap.data());
    }
}
BENCHMARK(ReadBuildDraw2000)->Unit(benchmark::kMillisecond);

void Read100Of500(benchmark::State& state) {
    const auto stream = PictureStream(500, 250);
    for (auto _ : state) {
        // One iteration is 100 complete reads, so the reported time covers 100 reads, not one.
        for (int i = 0; i < 100; ++i) {
            rt::CNdPicDoc doc;
            rt::CPicManager::ReadDocStream(stream, doc, nullptr);
            benchmark::DoNotOptimize(doc.picture.Count());
        }
    }
}
BENCHMARK(Read100Of500)->Unit(benchmark::kMillisecond);

// 20 library images drawn again and again: the counter is the images decoded per repaint.
void SteadyRepaint20Images(benchmark::State& state) {
    nd::test::TempDir dir("rtbench");
    nd::ByteWriter idx, lib;
    idx.Bytes("BMIDX10", 8), idx.I32(20), idx.I32(20);
    for (int i = 0; i < 20; ++i) {
        nd::draw::Bitmap b(32, 32, nd::draw::ColorRef(i * 1000));
        // Each image is written to the same file name and read back whole, so every pass
        // overwrites the previous PNG.
        b.SavePng(dir.File("i.png"));
        std::vector<uint8_t> png;
        nd::ReadWholeFile(dir.File("i.png"), png);
        // Each image gets one fixed-size index record. The loop index i goes into the record after
        // the first 32-bit value, so image i can be drawn by number.
        idx.Zeros(40), idx.I32(2), idx.I32(i), idx.I32(0), idx.I32(32), idx.I32(32), idx.I32(0), idx.I32(0);
        // The offset is taken from lib before the append on the next line, so it points at this
        // image's first byte. Image 0 sits at 0, and image 1 sits at the size of image 0.
        idx.I32(int32_t(png.size())), idx.I32(int32_t(lib.size()));
        lib.Bytes(png.data(), png.size());
    }
    dir.Write("BmpIndex.dat", std::string(idx.data().begin(), idx.data().end()));
    dir.Write("BmpLib.dat", std::string(lib.data().begin(), lib.data().end()));
    rt::CBitmapMgr mgr;
    mgr.Load(dir.Path() + "/");
    nd::draw::Bitmap target(800, 100);
    auto dc = nd::draw::OpenDC(target);
    // Images sit 40 pixels apart and are 32 wide, so the last one ends at 19 × 40 + 32 = 792,
    // inside the 800-pixel target, and no two images overlap.
    for (int i = 0; i < 20; ++i) mgr.DrawBitmap(*dc, i, i * 40, 0, 32, 32);  // the first paint decodes
    // The snapshot is taken after the untimed first paint, so the counter sees only decodes made
    // during the timed repaints.
    const size_t before = mgr.Decoded();
    for (auto _ : state)
        for (int i = 0; i < 20; ++i) mgr.DrawBitmap(*dc, i, i * 40, 0, 32, 32);
    // Dividing by at least 1 avoids a division by zero when no iteration ran. A result of 0 means
    // the timed repaints decoded nothing.
    state.counters["decoded_per_repaint"] =
        benchmark::Counter(double(mgr.Decoded() - before) / double(std::max<int64_t>(1, state.iterations())));
}
BENCHMARK(SteadyRepaint20Images)->Unit(benchmark::kMicrosecond);

}  // namespace
