// The one message box of the editor: six kinds, answered with a modal result. Non-GUI
// code calls these too; the widget kit installs the real box. Until it does, a message
// goes to standard error and a question is never taken as agreed: it answers No or
// Cancel.
#pragma once

#include <functional>

#include "nd/ustring.h"

namespace nd::ui {

enum MsgKind : int {
    kMsgInfo = 0,
    kMsgWarning = 1,
    kMsgError = 2,
    kMsgYesNo = 3,
    kMsgOkCancel = 4,
    kMsgYesNoCancel = 5,
};

enum ModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The caption of a kind: APP_Name, Warning, Error, or Question.
UString MsgCaption(int kind);

// The answer given when no box can ask: OK for the plain kinds, No or Cancel otherwise.
int UnaskedAnswer(int kind);

using MsgBoxHandler = std::function<int(int kind, const UString& text)>;
// Installs the box that shows messages and returns the previous one (empty: none).
MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler);

int ShowMsgBox(int kind, const UString& text);
void ShowInfo(const UString& text);
void ShowWarning(const UString& text);
void ShowError(const UString& text);
bool AskYesNo(const UString& text);
bool AskOkCancel(const UString& text);
int AskYesNoCancel(const UString& text);

}  // namespace nd::ui
