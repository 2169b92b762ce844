// The window shown while the project compiles (or compiles and runs), with its clock;
// it hands the compiler's output to the main window when the work is done.
#pragma once

#include <QLabel>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

#include "nd/dialogs/ProjectCompiler.h"
#include "nd/script/compile_msg.h"

namespace nd::dialogs {

// Where the collected output goes: the main window's compile output and panels.
class ICompileTarget {
public:
    virtual ~ICompileTarget() = default;
    virtual void ShowVarRefPanel() {}
    // Empties the main output, then receives every line with its message.
    virtual void ClearOutput() {}
    virtual void AddOutputLine(const UString& /*line*/, const script::TCompileMsg* /*msg*/) {}
    virtual void ShowOutputPanel() {}
};

class TfrmCompileDlg : public QDialog, public script::CompileOutput {
public:
    using Clock = std::function<std::chrono::milliseconds()>;
    explicit TfrmCompileDlg(QWidget* parent = nullptr);

    // 0 compile, 1 compile and run.
    int RunMode = 0;
    void SetTarget(ICompileTarget* t) { target_ = t; }
    void SetClock(Clock c) { clock_ = std::move(c); }
    // The work of the one-shot timer; public for tests.
    void RunWork();
    void UpdateClock();

    // script::CompileOutput
    void AppendLine(const UString& line, const script::TCompileMsg* msg) override;
    void ShowInfo(const UString& text) override;
    void Clear() override;
    void KeepAlive() override;

    QLabel* Label1;
    QLabel* lbInfo;
    QLabel* lbTime;
    QPlainTextEdit* lstCplOut;
    QTimer* Timer1;
    QTimer* tmTime;
    // The message objects attached to lstCplOut's lines, by line.
    std::vector<const script::TCompileMsg*> LineMsgs;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    ICompileTarget* target_ = nullptr;
    Clock clock_;
    std::chrono::milliseconds start_{0};
};

// Shows the dialog modally unless the runtime still runs; nothing without a compiler.
void StartCompile(TfrmCompileDlg& dlg);
void StartCompileAndRun(TfrmCompileDlg& dlg);

}  // namespace nd::dialogs
