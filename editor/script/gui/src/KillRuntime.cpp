/*
 * A hidden widget catches Ctrl+Alt hot keys for the whole editor: the constructor installs it as
 * an event filter on the application object, so each key press sent to any widget passes through
 * eventFilter first. A press with exactly Ctrl and Alt held goes to HotKey, which consumes D (the
 * kill function) and I (a message box with FocusText). The destructor removes the filter again.
 */
#include "nd/script/gui/KillRuntime.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>

#include "nd/maker/Programs.h"
#include "nd/ui/dialoghook.h"

namespace nd::script {

TfrmKillRuntime::TfrmKillRuntime(std::function<void()> kill, QWidget* parent) : QWidget(parent), kill_(std::move(kill)) {
    setObjectName(QStringLiteral("TfrmKillRuntime"));
    setWindowTitle(QString::fromUtf16(u"强制结束运行系统"));
    hide();
    // The default kill gives maker::KillRuntime a callback that answers true for every value it is
    // passed.
    if (!kill_) kill_ = [] { maker::KillRuntime([](long) { return true; }); };
    qApp->installEventFilter(this);
}

TfrmKillRuntime::~TfrmKillRuntime() { qApp->removeEventFilter(this); }

QString TfrmKillRuntime::FocusText() {
    auto name = [](const QObject* o) { return o ? QString::fromLatin1(o->metaObject()->className()) : QString(); };
    return QStringLiteral("ActiveControl:") + name(QApplication::focusWidget()) + QStringLiteral(";\nActiveForm:") +
           name(QApplication::activeWindow());
}

bool TfrmKillRuntime::HotKey(int qtKey) {
    if (qtKey == Qt::Key_D) {
        kill_();
        return true;
    }
    if (qtKey == Qt::Key_I) {
        QMessageBox box(QMessageBox::Information, QString(), FocusText());
        ui::ExecModal(box);
        return true;
    }
    return false;
}

bool TfrmKillRuntime::eventFilter(QObject* watched, QEvent* e) {
    // Returning false hands every other event on unchanged, so the filter only ever takes the two
    // hot keys.
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    // Shift and Meta are kept in the mask so that Ctrl+Alt+Shift+D does not match. Flags outside
    // the mask, such as the keypad flag, are dropped and cannot stop a match.
    const Qt::KeyboardModifiers mods =
        k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    // Auto-repeat is skipped so that holding the keys fires once, rather than killing again or
    // stacking message boxes.
    if (mods != (Qt::ControlModifier | Qt::AltModifier) || k->isAutoRepeat()) return false;
    return HotKey(k->key());
}

}  // namespace nd::script
