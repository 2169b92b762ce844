/*
 * Keeps the dialog kit as one static Kit. InitDialogKit builds the message and input boxes, then
 * installs a message-box handler that forwards to the kit's box and a report sink that turns
 * report kinds into message kinds, keeping the handler and sink they replace. ShutdownDialogKit
 * reinstalls those and destroys the forms. A second InitDialogKit only changes the window the box
 * is centred on.
 */
#include "nd/ui/kit.h"

#include <memory>

#include "nd/report.h"
#include "nd/ui/inpbox.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/msgboxform.h"

namespace nd::ui {

namespace {

struct Kit {
    std::unique_ptr<TfrmMsgBox> msgBox;
    std::unique_ptr<TfrmInpBox> inpBox;
    MsgBoxHandler previousHandler;
    ReportSink previousSink;
};

std::unique_ptr<Kit>& TheKit() {
    static std::unique_ptr<Kit> kit;
    return kit;
}

}  // namespace

void InitDialogKit(QWidget* mainWindow) {
    if (TheKit()) {
        TheKit()->msgBox->SetCentreOn(mainWindow);
        return;
    }
    auto kit = std::make_unique<Kit>();
    kit->msgBox = std::make_unique<TfrmMsgBox>();
    kit->msgBox->SetCentreOn(mainWindow);
    kit->inpBox = std::make_unique<TfrmInpBox>();
    // The handler looks the kit up when it is called rather than capturing kit, which is moved
    // into TheKit() below.
    kit->previousHandler = SetMsgBoxHandler([](int kind, const UString& text) {
        return TheKit()->msgBox->Execute(kind, text);
    });
    kit->previousSink = SetReportSink([](ReportKind kind, const UString& text) {
        // Error gives kMsgError, Warning gives kMsgWarning, and any other report kind gives
        // kMsgInfo.
        ShowMsgBox(kind == ReportKind::Error ? kMsgError : kind == ReportKind::Warning ? kMsgWarning : kMsgInfo,
                   text);
    });
    TheKit() = std::move(kit);
}

void ShutdownDialogKit() {
    if (!TheKit()) return;
    // The previous handler and sink come back before the forms are freed, so no later message
    // reaches a deleted box.
    SetMsgBoxHandler(std::move(TheKit()->previousHandler));
    SetReportSink(std::move(TheKit()->previousSink));
    TheKit().reset();
}

bool DialogKitStarted() { return TheKit() != nullptr; }
TfrmMsgBox* MsgBoxForm() { return TheKit() ? TheKit()->msgBox.get() : nullptr; }
TfrmInpBox* InpBoxForm() { return TheKit() ? TheKit()->inpBox.get() : nullptr; }

}  // namespace nd::ui
