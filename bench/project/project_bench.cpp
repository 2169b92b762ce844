/*
 * Benchmarks a large project: opening it through the shell, saving its project file, the language
 * compile step and loading a language grid. Big() builds one BigProject per process on first call.
 * It copies installation data into a temporary folder named after the process id, points AppDir
 * and the ini file there, and generates the project with MakeBigProject. Each benchmark calls
 * Big() before its loop, so that setup stays out of the timing. Message boxes are answered
 * automatically, so no run waits for input.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "big_project.h"
#include "nd/CNdPicDoc.h"
#include "nd/DictMgr.h"
#include "nd/files.h"
#include "nd/GraphicClasses.h"
#include "nd/ObjArFactory.h"
#include "nd/numtext.h"
#include "nd/report.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"
#include "nd/ui/msgbox.h"

namespace fs = std::filesystem;
using namespace nd::shell;
using nd::UString;

namespace {

using ndbench::kPictures;
using ndbench::kVars;
constexpr int kTexts = 20000;

// A scratch installation and one big project, made once per run.
struct BigProject {
    // The process id in the folder name keeps simultaneous runs apart.
    fs::path root = fs::temp_directory_path() / ("nd_project_bench_" + std::to_string(::getpid()));
    std::string prj = (root / "prj").string();
    BigProject() {
        // Every message box returns UnaskedAnswer(kind) at once instead of waiting.
        nd::ui::SetMsgBoxHandler([](int kind, const UString&) { return nd::ui::UnaskedAnswer(kind); });
        // Leftovers from an earlier run with the same process id are cleared first.
        fs::remove_all(root);
        fs::create_directories(root / "app");
        fs::copy(std::string(ND_SOURCE_DIR) + "/installdata/IDATA", root / "app" / "IDATA", fs::copy_options::recursive);
        fs::create_directories(prj);
        SetAppDir((root / "app").string());
        SetIniFileName((root / "app" / "NordaluneMaker.ini").string());
        ndbench::MakeBigProject(prj);
    }
    ~BigProject() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// The function-local static is built on first use and destroyed at exit. Its destructor uses the
// error_code overload, so deleting the folder cannot throw.
BigProject& Big() {
    static BigProject b;
    return b;
}

void BM_OpenProject(benchmark::State& state) {
    BigProject& b = Big();
    for (auto _ : state) {
        // On failure the loop stops at once, since there is no open project to close.
        if (!OpenProject(b.prj + "/Project.ndeprj")) {
            state.SkipWithError("open failed");
            break;
        }
        // A missing last picture or a variable count other than 10000 marks an error, but the
        // project is still closed below.
        if (!CurPrj->Pictures().Picture(kPictures - 1) || DictMgr->GetCount() != kVars) state.SkipWithError("incomplete");
        // Closing is untimed, so each timed open starts with no project open.
        state.PauseTiming();
        AskAndCloseProject(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SavePrjFile(benchmark::State& state) {
    BigProject& b = Big();
    TNdPrjClass p;
    p.PrjDir = MakePrjDir(b.prj);
    p.RuntimeOpt.LoadFlagItems(AppDir());
    p.LoadPrjFile();
    // The project is loaded once, so only SavePrjFile is timed.
    for (auto _ : state) benchmark::DoNotOptimize(p.SavePrjFile());
}
BENCHMARK(BM_SavePrjFile)->Unit(benchmark::kMillisecond);

// One compilation's language step: every object registers again with the id it kept.
void BM_RegisterAndWriteDat(benchmark::State& state) {
    BigProject& b = Big();
    TMultiLangOpt opt;
    opt.UsedLang = 1;
    TLanguageMgr mgr;
    const std::string dir = (b.root / "lang").string();
    fs::create_directories(dir);
    mgr.Bind(&opt, MakePrjDir(dir));
    mgr.Init();
    // Texts repeat every 16000 (kTexts × 4 / 5). Text 16000 equals text 0, so 4000 registrations
    // are duplicates.
    mgr.SetUsedLang(0x1F);
    std::vector<UString> texts;
    for (int i = 0; i < kTexts; ++i) texts.push_back(nd::FromUtf8("文本 " + std::to_string(i % (kTexts * 4 / 5))));
    // ids is created once, outside the loop, so each pass starts from whatever the previous pass
    // left in it.
    std::vector<int32_t> ids(kTexts, 0);
    const UString owner = u"(画面):P1:文本";
    for (auto _ : state) {
        mgr.CompileBegin();
        for (int i = 0; i < kTexts; ++i) mgr.RegisterString(ids[size_t(i)], texts[size_t(i)], owner);
        if (!mgr.CompileEnd(dir)) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_RegisterAndWriteDat)->Unit(benchmark::kMillisecond);

void BM_LoadGrid(benchmark::State& state) {
    BigProject& b = Big();
    const std::string dir = (b.root / "grid").string();
    fs::create_directories(dir);
    TMultiLangOpt opt;
    opt.UsedLang = 0x1F;
    {
        TStrGrid g;
        // There are two header rows plus kTexts data rows. Row r gets id 0x1000000 + r - 1, so row
        // 2 becomes "016777217" after nine-digit padding. Only language column lcFirstLang + 2 is
        // filled.
        g.SetSize(kTexts + 2, lcFirstLang + 5);
        for (int r = 2; r < g.RowCount(); ++r) {
            g.Cell(r, lcID) = nd::CrtFormat(u"%09d", 0x1000000 + r - 1);
            g.Cell(r, lcText) = nd::FromUtf8("文本 " + std::to_string(r));
            g.Cell(r, lcFlag) = u"N";
            g.Cell(r, lcUseCount) = u"1";
            g.Cell(r, lcInfo) = u"(画面):P1:文本";
            g.Cell(r, lcFirstLang + 2) = nd::FromUtf8("text " + std::to_string(r));
        }
        const auto bytes = GridFileBytes(g);
        nd::WriteWholeFile(dir + "/MultiLang.GRID", bytes);
    }
    // A new manager per iteration makes Init read MultiLang.GRID each time. A complete read shows
    // kTexts + 2 rows.
    for (auto _ : state) {
        TLanguageMgr mgr;
        mgr.Bind(&opt, MakePrjDir(dir));
        mgr.Init();
        if (mgr.Table().RowCount() != kTexts + 2) state.SkipWithError("incomplete");
    }
}
BENCHMARK(BM_LoadGrid)->Unit(benchmark::kMillisecond);

}  // namespace
