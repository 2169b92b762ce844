/*
 * Connects the numeric checks to QLineEdit widgets. CheckNumKey passes an edit's text, caret and
 * selection to CheckNumChar. CheckNumEdit writes any corrected text back and returns focus to the
 * edit. NumEditFilter watches one edit: it swallows rejected key presses and runs the full check
 * on focus-out, keeping the outcome in valid_.
 */
#include "nd/ui/numedit.h"

#include <QKeyEvent>

#include "nd/ui/qtext.h"

namespace nd::ui {

bool CheckNumKey(int kind, const QLineEdit* edit, char16_t& key) {
    const UString text = FromQ(edit->text());
    // A negative cursor position is treated as the start of the text.
    const size_t caret = size_t(std::max(0, edit->cursorPosition()));
    return CheckNumChar(kind, text, caret, size_t(edit->selectedText().size()), key);
}

bool CheckNumEdit(int kind, QLineEdit* edit, double def, double min, double max, int decimals) {
    UString text = FromQ(edit->text());
    if (CheckNumText(kind, text, def, min, max, decimals)) return true;
    edit->setText(ToQ(text));
    edit->setFocus();
    return false;
}

NumEditFilter::NumEditFilter(QLineEdit* edit, int kind, double def, double min, double max, int decimals)
    : QObject(edit), edit_(edit), kind_(kind), def_(def), min_(min), max_(max), decimals_(decimals) {
    edit->installEventFilter(this);
}

bool NumEditFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const QString t = static_cast<QKeyEvent*>(event)->text();
        // Only single printable characters are checked; backspace, arrow keys and other keys with
        // empty or control text pass untouched.
        if (t.size() == 1 && t[0].unicode() >= 0x20) {
            char16_t key = t[0].unicode();
            if (!CheckNumKey(kind_, edit_, key)) return true;  // swallowed
        }
    } else if (watched == edit_ && event->type() == QEvent::FocusOut) {
        valid_ = CheckNumEdit(kind_, edit_, def_, min_, max_, decimals_);
    }
    // Focus-out is only observed, never consumed, so the edit still loses focus normally.
    return QObject::eventFilter(watched, event);
}

}  // namespace nd::ui
