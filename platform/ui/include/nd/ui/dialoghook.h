// Every modal dialog and message box is shown through ExecModal. A test answers them in
// advance through a DialogHook and reads back what was shown; while a hook is active no
// dialog ever waits for a person.
#pragma once

#include <QDialog>
#include <QPointer>

#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

#include "nd/ustring.h"

namespace nd::ui {

struct ShownDialog {
    UString name;                  // the dialog's object name ("TfrmMsgBox")
    UString caption;               // window title
    UString text;                  // the message or prompt
    UString edit;                  // the first visible one-line edit, if any
    std::vector<UString> buttons;  // visible push buttons, left to right
    UString defaultButton;         // the caption of the default button
    std::vector<UString> images;   // visible children whose object name starts with "Img"
    int result = 0;                // the modal result the dialog ended with
    bool unexpected = false;       // no answer was waiting for it
};

using DialogAction = std::function<void(QDialog&)>;

// Shows a dialog modally and returns its modal result.
int ExecModal(QDialog& dialog);

class DialogHook {
 public:
    DialogHook();   // becomes the active hook
    ~DialogHook();  // the previous one is active again
    DialogHook(const DialogHook&) = delete;
    DialogHook& operator=(const DialogHook&) = delete;

    // Queues the answer for the next dialog shown; several actions run in order.
    void Answer(DialogAction action);
    void Answer(std::initializer_list<DialogAction> actions);

    const std::vector<ShownDialog>& Shown() const { return shown_; }
    size_t Pending() const { return answers_.size(); }

    // Ready-made answers.
    static DialogAction Click(UString caption);           // the visible button with that caption
    static DialogAction TitleBarClose();
    static DialogAction Key(int qtKey);                   // Qt::Key_Escape, Qt::Key_Return …
    static DialogAction Type(UString text);               // into the focused or first one-line edit

    static DialogHook* Active();

    // Without an active hook, a handler set here is told of every dialog that would wait
    // for a person; the dialog is then cancelled (test mains install one).
    static void SetUnansweredHandler(std::function<void(const ShownDialog&)> handler);

 private:
    friend int ExecModal(QDialog&);
    static void Drive(QPointer<QDialog> d, DialogHook* hook, size_t index);
    std::deque<DialogAction> answers_;
    std::vector<ShownDialog> shown_;
    DialogHook* previous_;
};

// What a dialog shows right now.
ShownDialog DescribeDialog(const QDialog& dialog);

}  // namespace nd::ui
