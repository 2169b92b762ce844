/*
 * Builds a message box named TMessageBox with the given parent and runs it modally through the
 * dialog hook, returning the button pressed.
 */
#include "SchdQt.h"

#include "nd/ui/dialoghook.h"

namespace nd::schdedit {

int Box(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
        QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setObjectName(QStringLiteral("TMessageBox"));
    return nd::ui::ExecModal(box);
}

}  // namespace nd::schdedit
