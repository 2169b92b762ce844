// A picture of 5,000 elements, each with a name, three links and pen and brush, as a
// large process picture has: loading it from a binary and an XML file, cloning it, and
// writing and reading it as a compiled picture.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "nd/CAniHide.h"
#include "nd/CAniPen.h"
#include "nd/CEvtNum.h"
#include "nd/CNdPicDoc.h"
#include "nd/CompiledPicture.h"
#include "nd/GraphicClasses.h"
#include "nd/ScrambledDataFile.h"
#include "nd/ObjArFactory.h"
#include "nd/numtext.h"
#include "nd/test/tempdir.h"

namespace {

// This is also the count every load must give back.
constexpr int kElements = 5000;

// Each element is a 16 x 18 box on a grid of 100 per row, 19 apart across and 21 down. The last, i
// = 4999, spans (1881, 1029) to (1897, 1047), inside the 1920 x 1080 picture.
void FillPicture(CNdPicDoc& doc) {
    doc.SetInfo(u"总貌", u"", {0, 0, 1920, 1080});
    for (int i = 0; i < kElements; ++i) {
        const double x = (i % 100) * 19.0, y = (i / 100) * 21.0;
        auto* c = new CNdControl(x, y, x + 16, y + 18);
        c->SetName(u"Valve_" + nd::IntToText(i));
        c->Pen = CNdPen(PS_Solid, 2, 0x01000002);
        c->Brush.SetGradient(3, 0xFFFFFF, 0x808080);
        auto* hide = new CAniHide;
        // Each element's three link expressions name its own variables: Valve_<i>_Open, _State and
        // _Set.
        hide->Exp = u"Valve_" + nd::IntToText(i) + u"_Open==0";
        c->SetLink(hide);
        auto* pen = new CAniPen;
        pen->Exp = u"Valve_" + nd::IntToText(i) + u"_State";
        pen->SetDefaults();
        c->SetLink(pen);
        auto* input = new CEvtNum;
        input->Exp = u"Valve_" + nd::IntToText(i) + u"_Set";
        input->Msg = u"输入开度";
        c->SetLink(input);
        doc.Picture.AppendObject(c);
    }
    // Recalculated once after all elements are in, not per element.
    doc.Picture.RecalcRect();
}

const nd::test::TempDir& BenchDir() {
    // A function-local static: the folder is made on first use and shared by every benchmark here.
    static const nd::test::TempDir dir("nd_graphics_bench");
    return dir;
}

// Only the binary mode maps to bin.ndpic; any other mode gets xml.ndpic.
std::string PicturePath(int mode) { return BenchDir().File(mode == nd::ObjArBin ? "bin.ndpic" : "xml.ndpic"); }

// Writes the picture file once per encoding.
const std::string& PictureFile(int mode) {
    // Indexed directly by mode, so mode must be below 3. An empty entry means that encoding's file
    // is not written yet.
    static std::string paths[3];
    std::string& path = paths[mode];
    if (path.empty()) {
        RegisterGraphicClasses();
        path = PicturePath(mode);
        CNdPicDoc doc;
        FillPicture(doc);
        auto ar = nd::CreateObjArForWrite(nd::FromUtf8(path), mode);
        // The node name must match the one LoadPicture enters.
        ar->EnterNode(u"Pic");
        doc.LoadStore(*ar);
        ar->LeaveNode();
        // Closed before the path is returned, so no reader opens a file still held for writing.
        ar->Close();
    }
    return path;
}

void LoadPicture(benchmark::State& state, int mode) {
    // The file is written here, before the loop, so writing is not timed.
    const nd::UString path = nd::FromUtf8(PictureFile(mode));
    for (auto _ : state) {
        CNdPicDoc doc;
        auto ar = nd::OpenObjArForRead(path, mode);
        ar->EnterNode(u"Pic");
        doc.LoadStore(*ar);
        ar->LeaveNode();
        if (doc.Picture.GetObjectCount() != kElements) state.SkipWithError("picture incomplete");
        benchmark::DoNotOptimize(doc.Picture.GetObjectCount());
    }
}

void BM_LoadBinaryPicture(benchmark::State& state) { LoadPicture(state, nd::ObjArBin); }
void BM_LoadXmlPicture(benchmark::State& state) { LoadPicture(state, nd::ObjArXml); }

void BM_ClonePicture(benchmark::State& state) {
    CNdPicDoc doc;
    FillPicture(doc);
    for (auto _ : state) {
        // The clone is freed every round, so its destruction is timed with it.
        std::unique_ptr<CNdPicture> copy(doc.Picture.Clone());
        benchmark::DoNotOptimize(copy->GetObjectCount());
    }
}

std::string CompiledPath() { return BenchDir().File("compiled.frm"); }

// One picture serialised to the bytes of its compiled file, in memory.
void BM_SerializeCompiledPicture(benchmark::State& state) {
    RegisterGraphicClasses();
    CNdPicDoc doc;
    FillPicture(doc);
    for (auto _ : state) {
        const std::vector<uint8_t> file = nd::ScrambleContainer(nd::WriteDocStream(doc), 1);
        benchmark::DoNotOptimize(file.data());
    }
}

// The same written to disk by the compile step's routine (the file is synced).
void BM_CompilePicture(benchmark::State& state) {
    RegisterGraphicClasses();
    CNdPicDoc doc;
    FillPicture(doc);
    const nd::UString path = nd::FromUtf8(CompiledPath());
    // Each round writes over the same path again.
    for (auto _ : state)
        if (!SaveDocRunFile(doc, path)) state.SkipWithError("compiled picture not written");
}

// The runtime's read of the same file.
void BM_ReadCompiledPicture(benchmark::State& state) {
    RegisterGraphicClasses();
    const nd::UString path = nd::FromUtf8(CompiledPath());
    {
        CNdPicDoc doc;
        FillPicture(doc);
        if (!SaveDocRunFile(doc, path)) state.SkipWithError("compiled picture not written");
    }
    for (auto _ : state) {
        CNdPicDoc doc;
        if (!LoadDocRunFile(doc, path) || doc.Picture.GetObjectCount() != kElements)
            state.SkipWithError("compiled picture incomplete");
        benchmark::DoNotOptimize(doc.Picture.GetObjectCount());
    }
}

// Its destructor runs at program exit and removes the two picture files and the compiled one.
struct RemoveFiles {
    ~RemoveFiles() {
        for (int mode : {nd::ObjArBin, nd::ObjArXml}) std::filesystem::remove(PicturePath(mode));
        std::filesystem::remove(CompiledPath());
    }
} removeFiles;

}  // namespace

BENCHMARK(BM_LoadBinaryPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadXmlPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClonePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeCompiledPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompilePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCompiledPicture)->Unit(benchmark::kMillisecond);
