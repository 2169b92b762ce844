/*
 * Keeps the single installed message-box handler in a function-local static and sends every Show
 * and Ask call through ShowMsgBox. With a handler, its answer is returned as it stands. Without
 * one, the caption and text go to standard error and the kind's unasked answer is returned: No for
 * Yes/No, Cancel for the other two questions, OK otherwise.
 */
#include "nd/ui/msgbox.h"

#include <cstdio>

#include "nd/ui/msgtext.h"

namespace nd::ui {

namespace {

MsgBoxHandler& Handler() {
    static MsgBoxHandler handler;
    return handler;
}

}  // namespace

UString MsgCaption(int kind) {
    switch (kind) {
        case kMsgWarning: return Sc(ScId::Warning);
        case kMsgError: return Sc(ScId::Error);
        case kMsgYesNo:
        case kMsgOkCancel:
        case kMsgYesNoCancel: return Sc(ScId::Question);
        default: return Sc(ScId::APP_Name);
    }
}

// Kinds outside the enum fall to the default, mrOk, just as they get the APP_Name caption.
int UnaskedAnswer(int kind) {
    switch (kind) {
        case kMsgYesNo: return mrNo;
        case kMsgOkCancel:
        case kMsgYesNoCancel: return mrCancel;
        default: return mrOk;
    }
}

// The old handler is moved out before the new one goes in, so the caller receives it intact.
MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler) {
    MsgBoxHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

int ShowMsgBox(int kind, const UString& text) {
    if (Handler()) return Handler()(kind, text);
    const int answer = UnaskedAnswer(kind);
    // The note is added only for the three question kinds, 3 to 5.
    std::fprintf(stderr, "%s: %s%s\n", ToUtf8(MsgCaption(kind)).c_str(), ToUtf8(text).c_str(),
                 kind >= kMsgYesNo && kind <= kMsgYesNoCancel ? " (no one to ask: not confirmed)" : "");
    return answer;
}

void ShowInfo(const UString& text) { ShowMsgBox(kMsgInfo, text); }
void ShowWarning(const UString& text) { ShowMsgBox(kMsgWarning, text); }
void ShowError(const UString& text) { ShowMsgBox(kMsgError, text); }
// Without a handler the answer is mrNo, so this returns false.
bool AskYesNo(const UString& text) { return ShowMsgBox(kMsgYesNo, text) == mrYes; }
bool AskOkCancel(const UString& text) { return ShowMsgBox(kMsgOkCancel, text) == mrOk; }
// The raw result is returned, so the caller tells mrYes, mrNo and mrCancel apart.
int AskYesNoCancel(const UString& text) { return ShowMsgBox(kMsgYesNoCancel, text); }

}  // namespace nd::ui
