/*
 * Every event delivery runs inside a try block, so an exception that escapes a handler becomes an
 * error box over the active window and the event is reported as not handled.
 */
#include "SchdApp.h"

#include <exception>

#include "SchdQt.h"

namespace nd::schdedit {

namespace {

void ShowException(const QString& text) {
    ErrorBox(QApplication::activeWindow(), kAppCaption, text);
}

}  // namespace

// A std::exception shows its what() text, read as UTF-8, and any other exception shows a fixed
// message. Returning false after the box lets the message loop go on with the next event.
bool TSchdApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("未知错误"));
    }
    return false;
}

}  // namespace nd::schdedit
