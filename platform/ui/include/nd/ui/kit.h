// Starting the dialog kit: creates the one message box and input box, routes every
// message (ShowMsgBox and the errors that non-GUI code reports through nd::Report) to
// the message box. Before it starts, messages go to standard error and questions are
// answered No or Cancel.
#pragma once

#include <QWidget>

namespace nd::ui {

class TfrmMsgBox;
class TfrmInpBox;

// Needs a QApplication. `mainWindow` is the window message boxes are centred on.
void InitDialogKit(QWidget* mainWindow = nullptr);
void ShutdownDialogKit();
bool DialogKitStarted();

TfrmMsgBox* MsgBoxForm();  // nullptr before the kit starts
TfrmInpBox* InpBoxForm();

}  // namespace nd::ui
