/*
 * Routes the edit commands to whatever has the focus. KindOfFocus classifies the focus widget,
 * checking the editor marks first, so any widget inside a marked picture or script editor takes
 * that editor's kind whatever its own type. EditCommand then sends picture editor commands to the
 * command provider and runs the others directly on the Qt text widget; an item view itself gets
 * nothing.
 */
#include "EditCommand.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>

#include "nd/maker/Services.h"

namespace nd::maker {

namespace {

bool Marked(QWidget* w, const char* prop) {
    // Walks from the widget through all its parents, so a mark on any ancestor counts.
    for (QWidget* p = w; p; p = p->parentWidget())
        if (p->property(prop).toBool()) return true;
    return false;
}

template <typename T>
void TextCommand(T* e, int code, bool redo) {
    // Codes outside 1 to 6 do nothing; with redo false, code 5 undoes just like code 4.
    switch (code) {
        case 1: e->cut(); break;
        case 2: e->copy(); break;
        case 3: e->paste(); break;
        case 4: e->undo(); break;
        case 5: redo ? e->redo() : e->undo(); break;
        case 6: e->selectAll(); break;
        default: break;
    }
}

}  // namespace

FocusKind KindOfFocus(QWidget* w) {
    if (!w) return FocusKind::None;
    if (Marked(w, "ndPicEditor")) return FocusKind::PicEditor;
    if (Marked(w, "ndScriptEditor")) return FocusKind::ScriptEditor;
    if (qobject_cast<QAbstractItemView*>(w)) return FocusKind::Grid;
    if (qobject_cast<QLineEdit*>(w)) {
        // A line edit inside an item view is that view's cell editor.
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<QAbstractItemView*>(p)) return FocusKind::GridCell;
        return FocusKind::EditBox;
    }
    if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)) return FocusKind::Memo;
    return FocusKind::None;
}

void EditCommand(int code, QWidget* focus) {
    switch (KindOfFocus(focus)) {
        case FocusKind::PicEditor:
            // The code goes on unchanged; without a provider the command is dropped.
            if (ICommandProvider* p = CommandProvider()) p->PicEditCommand(code);
            break;
        case FocusKind::ScriptEditor: {
            QWidget* w = focus;
            while (w && !qobject_cast<QPlainTextEdit*>(w) && !qobject_cast<QTextEdit*>(w)) w = w->parentWidget();
            if (auto* e = qobject_cast<QPlainTextEdit*>(w)) TextCommand(e, code, true);
            else if (auto* t = qobject_cast<QTextEdit*>(w)) TextCommand(t, code, true);
            break;
        }
        case FocusKind::GridCell:
            // Select all is not passed to a cell editor.
            if (code != 6) TextCommand(static_cast<QLineEdit*>(focus), code, false);
            break;
        case FocusKind::EditBox: TextCommand(static_cast<QLineEdit*>(focus), code, false); break;
        case FocusKind::Memo:
            // One undo level, as the edit boxes: redo undoes.
            if (auto* e = qobject_cast<QPlainTextEdit*>(focus)) TextCommand(e, code, false);
            else TextCommand(static_cast<QTextEdit*>(focus), code, false);
            break;
        default: break;
    }
}

}  // namespace nd::maker
