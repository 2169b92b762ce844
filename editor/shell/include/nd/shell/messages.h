// Formatted messages and the fatal exits of the editor.
#pragma once

#include <functional>

#include "nd/ustring.h"

namespace nd::shell {

// The format's one "%s" receives the text (the text is never read as a format).
void ShowErrorFmt(UStringView format, UStringView text);
void ShowWarningFmt(UStringView format, UStringView text);
bool AskOkCancelFmt(UStringView format, UStringView text);

// How the application ends after a fatal error; the editor's start-up installs one
// that quits its event loop after the pending events. Without one the process exits.
using AppTerminator = std::function<void(int exitCode)>;
AppTerminator SetAppTerminator(AppTerminator terminator);
// Ends the application through the installed terminator (or exits).
void EndApplication(int exitCode);

// A key file of the installation is broken: shows ts_167, ends the editor; returns 0.
int FatalAppError();
// A key file of the project is broken: shows ts_168, ends the editor; returns 0.
int FatalPrjError();

}  // namespace nd::shell
