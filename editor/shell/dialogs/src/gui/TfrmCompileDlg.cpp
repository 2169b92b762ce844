/*
 * A compile progress dialog shown modally by StartCompile or StartCompileAndRun after the runtime
 * is found closed. Showing it resets the output and starts two timers: a 500 ms clock and a single
 * 100 ms delay. The delay lets the dialog appear before RunWork runs the project compiler on the
 * GUI thread, with this dialog receiving its lines, info text and keep-alive calls. RunWork then
 * copies the collected output to the compile target and closes the dialog, and done stops the
 * clock.
 */
#include "TfrmCompileDlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <exception>

#include "nd/script/log_highlighter.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::dialogs {

namespace {
QString Q(const char16_t* s) { return QString::fromUtf16(s); }
QFont PixelFont(int px) {
    QFont f(Q(u"宋体"));
    f.setPixelSize(px);
    return f;
}
}  // namespace

TfrmCompileDlg::TfrmCompileDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmCompileDlg"));
    setWindowTitle(Q(u"Nordalune工程编译器"));
    // No border icons: the dialog closes itself.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(400, 145);
    setFont(PixelFont(14));
    Label1 = new QLabel(Q(u"正在编译，请等待..."), this);
    Label1->setFont(PixelFont(16));
    Label1->move(13, 20);
    lbInfo = new QLabel(this);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setGeometry(13, 72, 373, 57);
    lbInfo->setWordWrap(true);
    lbInfo->setFont(PixelFont(16));
    lbTime = new QLabel(QStringLiteral("00:00"), this);
    lbTime->setObjectName(QStringLiteral("lbTime"));
    lbTime->setGeometry(296, 13, 100, 40);
    lbTime->setFont(PixelFont(29));
    lstCplOut = new QPlainTextEdit(this);
    lstCplOut->setObjectName(QStringLiteral("lstCplOut"));
    lstCplOut->setReadOnly(true);
    lstCplOut->hide();
    new script::TSynMyLogSyn(lstCplOut->document());
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    tmTime = new QTimer(this);
    tmTime->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { RunWork(); });
    connect(tmTime, &QTimer::timeout, this, [this] { UpdateClock(); });
    // A steady clock, so the elapsed time does not jump when the wall clock changes.
    clock_ = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    };
}

void TfrmCompileDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    lstCplOut->clear();
    LineMsgs.clear();
    lbInfo->clear();
    // Painted at once, because the event loop runs again only when KeepAlive is called.
    lbInfo->repaint();
    lbTime->setText(QStringLiteral("00:00"));
    lbTime->repaint();
    start_ = clock_();
    tmTime->start();
    // RunWork starts 100 ms after showing, once the event loop has shown the dialog.
    Timer1->start();
}

void TfrmCompileDlg::UpdateClock() {
    lbTime->setText(ui::ToQ(FormatElapsed((clock_() - start_).count())));
    lbTime->repaint();
}

void TfrmCompileDlg::RunWork() {
    Timer1->stop();
    if (IProjectCompiler* c = ProjectCompiler()) {
        try {
            // RunMode 1 compiles and runs; any other value only compiles.
            if (RunMode == 1) c->CompileAndRun(*this);
            else c->Compile(*this);
        } catch (const std::exception& ex) {
            // An exception ends the compile with an error box: its message for std::exception, an
            // empty one otherwise.
            ui::ShowError(FromUtf8(ex.what()));
        } catch (...) {
            ui::ShowError(UString());
        }
    }
    // The output collected so far goes over even after an exception.
    if (target_) {
        target_->ShowVarRefPanel();
        target_->ClearOutput();
        const QStringList lines = lstCplOut->toPlainText().split(QLatin1Char('\n'));
        // Lines and messages are paired by index and the loop stops at the shorter of the two
        // lists.
        for (int i = 0; i < int(LineMsgs.size()) && i < lines.size(); ++i)
            target_->AddOutputLine(ui::FromQ(lines[i]), LineMsgs[size_t(i)]);
        target_->ShowOutputPanel();
    }
    // Returns from the modal loop as accepted whatever the compile's outcome.
    done(QDialog::Accepted);
}

void TfrmCompileDlg::AppendLine(const UString& line, const script::TCompileMsg* msg) {
    lstCplOut->appendPlainText(ui::ToQ(line));
    LineMsgs.push_back(msg);
}

void TfrmCompileDlg::ShowInfo(const UString& text) {
    lbInfo->setText(ui::ToQ(text));
    // Repainted at once because the event loop may be busy with the compile.
    lbInfo->repaint();
}

void TfrmCompileDlg::Clear() {
    lstCplOut->clear();
    LineMsgs.clear();
}

// Called by the compiler during long work so the clock timer and repaints still run.
void TfrmCompileDlg::KeepAlive() { QApplication::processEvents(); }

// Stops the clock so it does not tick while the dialog is hidden.
void TfrmCompileDlg::done(int r) {
    tmTime->stop();
    QDialog::done(r);
}

namespace {
void Start(TfrmCompileDlg& dlg, int mode) {
    IProjectCompiler* c = ProjectCompiler();
    // With no project compiler, or when CheckRuntimeClosed returns false, the dialog is not shown.
    if (!c || !c->CheckRuntimeClosed()) return;
    dlg.RunMode = mode;
    ui::ExecModal(dlg);
}
}  // namespace

void StartCompile(TfrmCompileDlg& dlg) { Start(dlg, 0); }
void StartCompileAndRun(TfrmCompileDlg& dlg) { Start(dlg, 1); }

}  // namespace nd::dialogs
