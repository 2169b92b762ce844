// The editor's dialogs at project size: the project tree rebuilt with 5,000 nodes, the
// language editor filled and sorted with 20,000 texts, 20,000 x 10 cells written to and
// read from a workbook, and the variable picker opened on 10,000 variables.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>

#include <filesystem>
#include <string>

#include "TfrmGetVarName.h"
#include "TfrmLangStrMgr.h"
#include "TfrmPrjMgr.h"
#include "nd/DictMgr.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/msgbox.h"
#include "nd/xls.h"

namespace fs = std::filesystem;
using nd::UString;

namespace {

// Creates the application once, with the offscreen platform. Because setenv is called with
// overwrite 0, a platform already set in the environment is kept.
struct Setup {
    fs::path root = fs::temp_directory_path() / ("nd_dialogs_bench_" + std::to_string(::getpid()));
    Setup() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // These are static because QApplication keeps references to argc and argv for as long as
        // it lives.
        static int argc = 1;
        static char name[] = "dialogs_bench";
        static char* argv[] = {name, nullptr};
        // The application is never deleted, so it lasts until the process exits.
        new QApplication(argc, argv);
        // Each message box is answered with UnaskedAnswer for its kind, so no box waits for input.
        nd::ui::SetMsgBoxHandler([](int kind, const UString&) { return nd::ui::UnaskedAnswer(kind); });
        // This overload throws on failure; it clears anything left by an earlier process with the
        // same id.
        fs::remove_all(root);
        fs::create_directories(root);
        nd::shell::SetIniFileName((root / "NordaluneMaker.ini").string());
    }
    ~Setup() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};
Setup& S() {
    static Setup s;
    return s;
}

// For example, Text("G", 3) gives "G3".
UString Text(const char* prefix, int i) { return nd::FromUtf8(prefix + std::to_string(i)); }

// 50 groups, each with 99 children, give 50 × (1 + 99) = 5,000 nodes.
void TreeRebuild5000(benchmark::State& state) {
    S();
    nd::dialogs::IPrjTreeServices services;
    nd::dialogs::TfrmPrjMgr w(services, nd::dialogs::KitAsk());
    QTreeWidgetItem* dict = w.FindPrjTreeNode(nd::dialogs::pbDict);
    for (auto _ : state) {
        // takeChildren detaches the items and hands them to the caller, so each one is deleted
        // here before the rebuild.
        for (QTreeWidgetItem* c : dict->takeChildren()) delete c;
        for (int g = 0; g < 50; ++g) {
            QTreeWidgetItem* grp = w.AddNode(dict, QStringLiteral("Group%1").arg(g), nd::dialogs::piVarGroup);
            for (int k = 0; k < 99; ++k) w.AddNode(grp, QStringLiteral("Sub%1_%2").arg(g).arg(k), nd::dialogs::piVarGroup);
        }
        benchmark::DoNotOptimize(dict->childCount());
    }
}
BENCHMARK(TreeRebuild5000)->Unit(benchmark::kMillisecond);

void LangEditorFillSort20000(benchmark::State& state) {
    S();
    nd::shell::TMultiLangOpt opt;
    opt.UsedLang = 1;
    nd::shell::TLanguageMgr mgr;
    mgr.Bind(&opt, nd::shell::MakePrjDir((S().root / "lang").string()));
    fs::create_directories(S().root / "lang");
    mgr.Init();
    // 1 | 2 turns on languages 1 and 2.
    mgr.SetUsedLang(1 | 2);
    mgr.CompileBegin();
    std::vector<int32_t> ids(20000);
    // 7919 is prime and does not divide 20000, so i → (i × 7919) % 20000 is a permutation of 0 to
    // 19999. The prefix alternates case by parity: for example, i = 1 gives "text 7919" and i = 2
    // gives "Text 15838".
    for (int i = 0; i < 20000; ++i) mgr.RegisterString(ids[size_t(i)], Text(i % 2 ? "text " : "Text ", (i * 7919) % 20000), u"o");
    mgr.CompileEnd((S().root / "lang").string());
    nd::dialogs::TfrmLangStrMgr f;
    for (auto _ : state) {
        // Each iteration reloads all 20,000 rows from mgr and then sorts them by column 1.
        f.Load(mgr);
        f.SortByColumn(1);
        benchmark::DoNotOptimize(f.sgdisp->model()->rowCount());
    }
}
BENCHMARK(LangEditorFillSort20000)->Unit(benchmark::kMillisecond);

nd::xls::Table Cells() {
    nd::xls::Table t(20000, std::vector<UString>(10));
    for (int r = 0; r < 20000; ++r)
        for (int c = 0; c < 10; ++c) t[size_t(r)][size_t(c)] = c % 3 == 0 ? Text("", r * 10 + c) : Text("文字", r * 10 + c);
    return t;
}

void XlsExport20000x10(benchmark::State& state) {
    const nd::xls::Table t = Cells();
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        // The same byte vector is reused on every pass.
        nd::xls::WriteWorkbook(t, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    // Reports the size of the last workbook written.
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(XlsExport20000x10)->Unit(benchmark::kMillisecond);

void XlsImport20000x10(benchmark::State& state) {
    std::vector<uint8_t> bytes;
    // The workbook is written once, outside the loop, so only the reading is timed.
    nd::xls::WriteWorkbook(Cells(), bytes);
    nd::xls::Table back;
    for (auto _ : state) {
        nd::xls::ReadWorkbook(bytes, back);
        benchmark::DoNotOptimize(back.data());
    }
}
BENCHMARK(XlsImport20000x10)->Unit(benchmark::kMillisecond);

void PickerOpen10000(benchmark::State& state) {
    S();
    nd::DictContext ctx;
    ctx.projectFolder = S().root.string();
    nd::TDictMgr dict(ctx);
    for (int i = 0; i < 10000; ++i) {
        auto v = std::make_unique<nd::DictVar>();
        v->Name = Text("Var", i);
        // Types cycle through 1 to 4.
        v->Type = nd::VarKind(1 + i % 4);
        // 20 groups, G0 to G19, with 500 variables each.
        v->VarGrpName = Text("G", i % 20);
        dict.Append(std::move(v));
    }
    nd::dialogs::TfrmGetVarName picker;
    for (auto _ : state) {
        // A new hook is made for each Execute; its answer rejects the dialog once it is shown, so
        // the picker returns without user input.
        nd::ui::DialogHook hook;
        hook.Answer([](QDialog& d) { d.reject(); });
        benchmark::DoNotOptimize(picker.Execute(dict, u"Var5000", 0, 0));
    }
}
BENCHMARK(PickerOpen10000)->Unit(benchmark::kMillisecond);

}  // namespace
