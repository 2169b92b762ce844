/*
 * Routes every modal dialog through ExecModal so that a test can answer it. Before exec(),
 * ExecModal posts a zero-delay timer on the dialog. Once the event loop runs, that timer records a
 * ShownDialog in the active hook and hands the dialog to Drive, which pops one queued answer at a
 * time and posts itself again while the dialog stays visible. When no answer is left, or when
 * there is no hook but an unanswered handler is set, the dialog is marked unexpected and ended
 * with mrCancel. Hooks form a stack through g_active and previous_, and the modal result is
 * written back into the hook's record when exec() returns.
 */
#include "nd/ui/dialoghook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::ui {

namespace {

// g_active is the top of the hook stack; g_unanswered is the handler used only when no hook is
// active.
DialogHook* g_active = nullptr;
std::function<void(const ShownDialog&)> g_unanswered;

// A child counts as shown when it would be visible whenever the dialog is and has not been hidden
// itself.
bool Showing(const QWidget* w, const QDialog& d) { return w->isVisibleTo(&d) && !w->isHidden(); }

}  // namespace

ShownDialog DescribeDialog(const QDialog& d) {
    ShownDialog s;
    s.name = FromQ(d.objectName());
    s.caption = FromQ(d.windowTitle());
    std::vector<QPushButton*> buttons;
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (Showing(b, d)) buttons.push_back(b);
    // Sorting by x alone gives the left-to-right order of a single row of buttons.
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    for (QPushButton* b : buttons) {
        s.buttons.push_back(FromQ(b->text()));
        // If several shown buttons are default, the one furthest right wins.
        if (b->isDefault()) s.defaultButton = FromQ(b->text());
    }
    // Labels named "Img…" count as images; the text is the first non-empty other label in
    // findChildren order.
    for (QLabel* l : d.findChildren<QLabel*>()) {
        if (!Showing(l, d)) continue;
        if (l->objectName().startsWith(QStringLiteral("Img")))
            s.images.push_back(FromQ(l->objectName()));
        else if (s.text.empty() && !l->text().isEmpty())
            s.text = FromQ(l->text());
    }
    for (QLineEdit* e : d.findChildren<QLineEdit*>()) {
        if (Showing(e, d)) {
            s.edit = FromQ(e->text());
            break;
        }
    }
    return s;
}

// Hooks nest as a stack: each destructor restores the hook that was active when it was built, so
// hooks are expected to end in reverse order.
DialogHook::DialogHook() : previous_(g_active) { g_active = this; }
DialogHook::~DialogHook() { g_active = previous_; }
DialogHook* DialogHook::Active() { return g_active; }

void DialogHook::SetUnansweredHandler(std::function<void(const ShownDialog&)> handler) {
    g_unanswered = std::move(handler);
}

void DialogHook::Answer(DialogAction action) { answers_.push_back(std::move(action)); }

// The whole list is queued as one answer, so Pending counts it once; it stops as soon as an action
// has closed or deleted the dialog.
void DialogHook::Answer(std::initializer_list<DialogAction> actions) {
    std::vector<DialogAction> all(actions);
    answers_.push_back([all](QDialog& d) {
        QPointer<QDialog> alive(&d);
        for (const DialogAction& a : all) {
            if (!alive || !alive->isVisible()) return;
            a(*alive);
        }
    });
}

// Only the first button that is visible, enabled and captioned exactly so is clicked; if there is
// none, nothing happens and the dialog stays open.
DialogAction DialogHook::Click(UString caption) {
    return [caption](QDialog& d) {
        for (QPushButton* b : d.findChildren<QPushButton*>()) {
            if (b->isVisibleTo(&d) && b->isEnabled() && FromQ(b->text()) == caption) {
                b->click();
                return;
            }
        }
    };
}

// close() sends a close event, as the title bar button does, and QDialog turns that into reject().
DialogAction DialogHook::TitleBarClose() {
    return [](QDialog& d) { d.close(); };
}

DialogAction DialogHook::Key(int qtKey) {
    // The dialog's own key handling: Esc cancels, Enter presses the default button.
    return [qtKey](QDialog& d) {
        // The key is sent to the dialog itself, not to its focused child.
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QApplication::sendEvent(&d, &press);
    };
}

// setText replaces the edit's contents rather than appending to them; if there is no suitable
// edit, nothing happens.
DialogAction DialogHook::Type(UString text) {
    return [text](QDialog& d) {
        QLineEdit* e = qobject_cast<QLineEdit*>(d.focusWidget());
        if (!e) {
            for (QLineEdit* c : d.findChildren<QLineEdit*>()) {
                if (c->isVisibleTo(&d)) {
                    e = c;
                    break;
                }
            }
        }
        if (e) e->setText(ToQ(text));
    };
}

// Runs the next answer on a shown dialog; when the dialog is still open afterwards (its
// checks refused to close it), the answer after that follows.
void DialogHook::Drive(QPointer<QDialog> d, DialogHook* hook, size_t index) {
    // The dialog may already be deleted (the QPointer is null) or closed by the answer before.
    if (!d || !d->isVisible()) return;
    if (hook) {
        std::deque<DialogAction>& queue = hook->answers_;
        if (!queue.empty()) {
            DialogAction a = std::move(queue.front());
            queue.pop_front();
            a(*d);
            // The next round waits for the event loop, with d as context so it is dropped if the
            // dialog dies; it keeps the same index so the right record is marked.
            if (d && d->isVisible()) QTimer::singleShot(0, d, [d, hook, index] { Drive(d, hook, index); });
            return;
        }
        // The queue ran dry while the dialog is still open: the dialog is recorded as unexpected
        // and then cancelled.
        hook->shown_[index].unexpected = true;
    } else if (g_unanswered) {
        ShownDialog s = DescribeDialog(*d);
        s.unexpected = true;
        g_unanswered(s);
    }
    d->done(mrCancel);
}

int ExecModal(QDialog& dialog) {
    DialogHook* hook = g_active;
    // With neither a hook nor a handler, the dialog waits for a person as usual.
    if (!hook && !g_unanswered) return dialog.exec();
    QPointer<QDialog> d(&dialog);
    // Shared with the timer, which may in theory outlive this call.
    auto index = std::make_shared<size_t>(size_t(-1));
    // &dialog is the context, so the timer is discarded if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [d, hook, index] {
        if (!d) return;
        if (g_active != hook) {  // the hook went away meanwhile: nobody will answer
            d->done(mrCancel);
            return;
        }
        if (hook) {
            hook->shown_.push_back(DescribeDialog(*d));
            *index = hook->shown_.size() - 1;
        }
        DialogHook::Drive(d, hook, *index);
    });
    const int result = dialog.exec();
    // The result is stored only when the same hook is still active and the dialog was recorded; a
    // dialog that ended before the timer fired leaves index at -1.
    if (hook && g_active == hook && *index < hook->shown_.size()) hook->shown_[*index].result = result;
    return result;
}

}  // namespace nd::ui
