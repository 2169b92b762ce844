/*
 * Times the editor's main window: from start to the start dialog, from a start-dialog choice to
 * the main window for a template project and a generated big project, delayed-call latency and
 * shortcut dispatch. S() builds the shared Setup on first use, and every benchmark calls it before
 * making windows. Setup creates an offscreen QApplication, answers message boxes through
 * UnaskedAnswer, lays out a settings file and project templates in a per-process folder and
 * registers the graphic classes. NewWindow makes a TfrmMain that does not show the start dialog on
 * show and whose Quit does nothing. Modal dialogs are answered by DialogHook callbacks, so
 * ShowModal returns without a user.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>

#include <chrono>
#include <filesystem>

#include "../project/big_project.h"
#include "TfrmMain.h"
#include "TfrmStartDlg.h"
#include "nd/GraphicClasses.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/msgbox.h"

namespace fs = std::filesystem;
using namespace nd::maker;

namespace {

// The build tree's installation with a settings file and a project of this run.
struct Setup {
    // root is initialised before prjFile because it is declared first, and prjFile is built from
    // it.
    fs::path root = fs::temp_directory_path() / ("nd_maker_bench_" + std::to_string(::getpid()));
    std::string prjFile = (root / "prj" / "Project.ndeprj").string();
    Setup() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "maker_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        nd::ui::SetMsgBoxHandler([](int kind, const nd::UString&) { return nd::ui::UnaskedAnswer(kind); });
        // Removing the folder first clears anything left by an earlier run that had the same pid.
        fs::remove_all(root);
        fs::create_directories(root / "prj");
        nd::shell::SetAppDir(ND_BIN_DIR);
        nd::shell::SetIniFileName((root / "NordaluneMaker.ini").string());
        nd::shell::CopyPrjTemplates(ND_BIN_DIR, (root / "prj").string());
        RegisterGraphicClasses();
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

std::unique_ptr<TfrmMain> NewWindow() {
    auto w = std::make_unique<TfrmMain>();
    w->StartDialogOnShow = false;
    w->Quit = [](int) {};
    return w;
}

void BM_StartToStartDialog(benchmark::State& state) {
    S();
    for (auto _ : state) {
        auto w = NewWindow();
        nd::ui::DialogHook hook;
        bool loaded = false;
        // The answer records whether the New button is visible, which is taken as the sign that
        // loading finished. It then exits, so ShowModal returns.
        hook.Answer([&loaded](QDialog& d) {
            auto& dlg = static_cast<TfrmStartDlg&>(d);
            loaded = dlg.btnNew->isVisibleTo(&dlg);
            dlg.ChooseExit();
        });
        w->StartDlg()->ShowModal();
        if (!loaded) state.SkipWithError("the start dialog did not finish loading");
        // Destroying the window is left out of the timing.
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToStartDialog)->Unit(benchmark::kMillisecond)->Iterations(5);

// From the start dialog's choice (message 1028's path) to the main window shown on the
// project: the start-dialog cycle as the editor runs it.
void ChoiceToMainWindow(benchmark::State& state, const std::string& file, int pictures = 0) {
    auto w = NewWindow();
    nd::ui::DialogHook hook;
    hook.Answer([](QDialog& d) { static_cast<TfrmStartDlg&>(d).ChooseExit(); });
    // The time starts inside the answer when the choice is made, so the shown path from
    // WM_SHOW_START_DIALOG to the main window is what SetIterationTime reports.
    w->StartDlg()->ShowModal();  // the first showing loads the catalogues
    QElapsedTimer t;
    for (auto _ : state) {
        hook.Answer([&t, &file](QDialog& d) {
            StartupPrjFile() = file;
            t.start();
            static_cast<TfrmStartDlg&>(d).OpenStartupProject();
        });
        w->SendMessage(WM_SHOW_START_DIALOG);
        QApplication::processEvents();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        // A run counts as opened only when a current project exists and the window is visible.
        if (!nd::shell::CurPrj || !w->isVisible()) {
            state.SkipWithError("the project did not open");
            break;
        }
        // pictures - 1 is the last picture's index, so the check asks that every picture up to the
        // last one loaded.
        if (pictures > 0 && !nd::shell::CurPrj->Pictures().Picture(pictures - 1)) {
            state.SkipWithError("the pictures did not load");
            break;
        }
        // The project is closed without asking and the window hidden, so the next pass starts from
        // the start dialog again.
        nd::shell::AskAndCloseProject(false);
        w->hide();
    }
}

void BM_ChoiceToMainWindow(benchmark::State& state) { ChoiceToMainWindow(state, S().prjFile); }
BENCHMARK(BM_ChoiceToMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// 10,000 variables and 200 pictures; goal under 2 s.
void BM_ChoiceToMainWindowBig(benchmark::State& state) {
    // The big project is generated once per process, on the first call.
    static const std::string big = [] {
        const std::string dir = (S().root / "big").string();
        fs::create_directories(dir);
        ndbench::MakeBigProject(dir);
        return dir + "/Project.ndeprj";
    }();
    ChoiceToMainWindow(state, big, ndbench::kPictures);
}
BENCHMARK(BM_ChoiceToMainWindowBig)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

QElapsedTimer gSince;
qint64 gNs = 0;
QEventLoop* gLoop = nullptr;
// gLoop must point at the running loop before Ran is queued, because quitting that loop is what
// ends loop.exec.
void Ran(int32_t) {
    gNs = gSince.nsecsElapsed();
    gLoop->quit();
}

void BM_DelayedCallLatency(benchmark::State& state) {
    Setup& s = S();
    auto w = NewWindow();
    nd::shell::OpenProject(s.prjFile);
    QEventLoop loop;
    gLoop = &loop;
    for (auto _ : state) {
        gSince.start();
        w->AddDelayedCall(Ran, 0);
        loop.exec();
        // The reported time runs from queueing the call to the moment Ran starts.
        state.SetIterationTime(double(gNs) / 1e9);
    }
    nd::shell::AskAndCloseProject(false);
}
BENCHMARK(BM_DelayedCallLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_ShortcutDispatch(benchmark::State& state) {
    S();
    auto w = NewWindow();
    // The frame is restored and the window shown and made active before the keys are sent.
    w->setWindowFlag(Qt::FramelessWindowHint, false);
    w->resize(1024, 700);
    w->show();
    QApplication::setActiveWindow(w.get());
    if (!QTest::qWaitForWindowActive(w.get())) state.SkipWithError("the window did not become active");
    QAction* a = w->Action("actEdtShowGrid");  // a toggle of the window itself
    int fired = 0;
    QObject::connect(a, &QAction::triggered, a, [&fired] { ++fired; });
    w->pgMain->setFocus();
    const QKeySequence keys(QStringLiteral("Ctrl+G"));
    for (auto _ : state) QTest::keySequence(w.get(), keys);
    // Every key sequence must have fired the action exactly once, so fired must equal the
    // iteration count.
    if (fired != int(state.iterations())) state.SkipWithError("a shortcut did not reach its action");
}
BENCHMARK(BM_ShortcutDispatch)->Unit(benchmark::kMicrosecond);

}  // namespace
