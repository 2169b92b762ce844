/*
 * Message-box helpers that put one text into a format string, plus application exit.
 * EndApplication calls the terminator installed with SetAppTerminator when one is set, and
 * otherwise exits the process. FatalAppError and FatalPrjError show an error and then end with
 * failure.
 */
#include "nd/shell/messages.h"

#include <cstdlib>

#include "nd/ui/msgbox.h"
#include "nd/ui/msgtext.h"

namespace nd::shell {

namespace {

AppTerminator& Terminator() {
    static AppTerminator t;
    return t;
}

int Fatal(ui::ScId text) {
    ui::ShowError(ui::Sc(text));
    EndApplication(EXIT_FAILURE);
    // Reached only when an installed terminator returns; the 0 gives callers a value to return.
    return 0;
}

}  // namespace

void EndApplication(int exitCode) {
    if (Terminator())
        Terminator()(exitCode);
    else
        std::exit(exitCode);
}

void ShowErrorFmt(UStringView format, UStringView text) { ui::ShowError(ui::FormatTexts(format, {text})); }
void ShowWarningFmt(UStringView format, UStringView text) { ui::ShowWarning(ui::FormatTexts(format, {text})); }
bool AskOkCancelFmt(UStringView format, UStringView text) { return ui::AskOkCancel(ui::FormatTexts(format, {text})); }

AppTerminator SetAppTerminator(AppTerminator terminator) {
    // The current terminator is moved out first and handed back, so the caller can restore it
    // later.
    AppTerminator old = std::move(Terminator());
    Terminator() = std::move(terminator);
    return old;
}

int FatalAppError() { return Fatal(ui::ScId::ts_167); }
int FatalPrjError() { return Fatal(ui::ScId::ts_168); }

}  // namespace nd::shell
