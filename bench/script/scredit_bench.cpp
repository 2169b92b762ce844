// The script editor: shown on a 2,000-line script with 20,000 dictionary names (goal
// below 300 ms), one keystroke re-highlighted (below 5 ms), the completion list of a
// variable's properties (below 50 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "nd/DictMgr.h"
#include "nd/numtext.h"
#include "nd/script/gui/script_forms.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/kit.h"
#include "test_dict.h"

using namespace nd;
using namespace nd::script;

namespace {

// One fixture shared by all three benchmarks. It puts the same 20,000 names in both the dictionary
// and the variable rows, with kinds cycling 1..4 (for example, i = 5 gives "var5" of kind 1 + 5 %
// 4 = 2). It also holds the 2,000-line script and registers everything in FormsContext, where the
// editor form looks it up.
struct Setup {
    testing::TestDict dict;
    TDictMgr vars{DictContext{}};   // the variable page's rows
    TRuntimeFuncMgr funcs = testing::TestCatalogue();
    // chk keeps pointers to dict and funcs, so those two members must stay declared above it and
    // be constructed first.
    TExpChk chk{&dict, &funcs};
    UString text;
    Setup() {
        for (int i = 0; i < 20000; ++i) {
            dict.Add(u"var" + IntToText(i), 1 + i % 4);
            auto v = std::make_unique<DictVar>();
            v->Name = u"var" + IntToText(i);
            v->Type = nd::VarKind(1 + i % 4);
            vars.Append(std::move(v));
        }
        // The separator goes only between lines, so the text has 2,000 lines joined by 1,999 CRLFs
        // and no trailing line break.
        for (int i = 0; i < 2000; ++i) text += (i ? u"\r\n" : u"") + UString(u"var12 = var7 + Sin(r) * 2; /* note */");
        FormsContext().Dict = &dict;
        FormsContext().DictMgr = &vars;
        FormsContext().Checker = &chk;
        FormsContext().Funcs = &funcs;
    }
};

// A function-local static builds the fixture on the first call only; main calls it before the
// benchmarks run so that building it is never timed.
Setup& S() {
    static Setup s;
    return s;
}

}  // namespace

static void BM_ShowEditorOn2000Lines(benchmark::State& state) {
    TfrmScrEdit& f = ScrEditForm();
    bool coloured = true;
    for (auto _ : state) {
        ui::DialogHook hook;
        // Shown means coloured and painted: run what the window has queued (the
        // highlighter colours on a posted call), paint the editor, then close.
        hook.Answer([&](QDialog&) {
            QCoreApplication::processEvents();
            f.SynEdit1->viewport()->repaint();
            // One iteration whose last block has no formats keeps the flag false for the rest of
            // the run, because the flag is only ever and-ed.
            coloured = coloured && !f.SynEdit1->document()->lastBlock().layout()->formats().isEmpty();
            f.btnDlgCancel->click();
        });
        // Each iteration hands Execute a fresh copy, so S().text stays the same whatever Execute
        // does with its argument.
        UString t = S().text;
        f.Execute(u"bench", t);
    }
    if (!coloured) state.SkipWithError("the script was not coloured before the window closed");
}
BENCHMARK(BM_ShowEditorOn2000Lines)->Unit(benchmark::kMillisecond);

static void BM_KeystrokeRehighlighted(benchmark::State& state) {
    TfrmScrEdit& f = ScrEditForm();
    f.SetText(S().text);
    // Block 1000 is the middle of the 2,000 lines, and the cursor sits at its start.
    QTextCursor c(f.SynEdit1->document()->findBlockByNumber(1000));
    f.SynEdit1->setTextCursor(c);
    for (auto _ : state) {
        QTest::keyClick(f.SynEdit1, Qt::Key_X);
        // Typing X and then Backspace returns the text to its starting state, so every iteration
        // measures the same two edits and their re-highlighting.
        QTest::keyClick(f.SynEdit1, Qt::Key_Backspace);
    }
}
BENCHMARK(BM_KeystrokeRehighlighted)->Unit(benchmark::kMicrosecond);

static void BM_CompletionList(benchmark::State& state) {
    TfrmScrEdit& f = ScrEditForm();
    // The extra last line ends with a dot, and the cursor is moved past it so the completion list
    // is built for what precedes that dot.
    f.SetText(S().text + u"\r\nr.");
    f.SynEdit1->moveCursor(QTextCursor::End);
    for (auto _ : state) benchmark::DoNotOptimize(f.CompletionList());
}
BENCHMARK(BM_CompletionList)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ui::InitDialogKit();
    // Builds the fixture here so its cost falls outside every timed loop.
    S();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ui::ShutdownDialogKit();
    return 0;
}
