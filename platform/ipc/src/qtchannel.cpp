#include "nd/ipc/qtchannel.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QWidget>

namespace nd::ipc {

namespace {

// Each record is handed on from a posted call of its own, and the next call is posted
// before the record's handler runs: a nested event loop in the handler delivers the
// following records (socket notifiers do not fire again inside their own activation,
// posted calls do).
class ChannelWatch : public QObject {
 public:
    ChannelWatch(Receiver& receiver, QObject* owner, std::function<void(const Record&)> onRecord,
                 std::function<void()> onRaise)
        : QObject(owner), receiver_(receiver), onRecord_(std::move(onRecord)), onRaise_(std::move(onRaise)) {
        notifier_ = new QSocketNotifier(receiver.Fd(), QSocketNotifier::Read, this);
        QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    }

 private:
    void OnReadable() {
        receiver_.Pump();
        // While the queue is full the socket stays readable; watching it would only spin.
        if (receiver_.Full()) notifier_->setEnabled(false);
        PostNext();
    }
    void PostNext() {
        if (posted_ || receiver_.Queued() == 0) return;
        posted_ = true;
        QMetaObject::invokeMethod(this, [this] { DeliverNext(); }, Qt::QueuedConnection);
    }
    void DeliverNext() {
        posted_ = false;
        const auto d = receiver_.Take();
        if (!d) return;
        if (!notifier_->isEnabled()) notifier_->setEnabled(true);
        PostNext();
        // The handler may delete this watch (closing its window): nothing of it is used after.
        if (d->request == Request::Raise) {
            if (auto fn = onRaise_) fn();
        } else if (auto fn = onRecord_) {
            fn(d->record);
        }
    }

    Receiver& receiver_;
    std::function<void(const Record&)> onRecord_;
    std::function<void()> onRaise_;
    QSocketNotifier* notifier_ = nullptr;
    bool posted_ = false;
};

}  // namespace

void WatchChannel(Receiver& receiver, QObject* owner, std::function<void(const Record&)> onRecord,
                  std::function<void()> onRaise) {
    if (receiver.Fd() < 0) return;
    new ChannelWatch(receiver, owner, std::move(onRecord), std::move(onRaise));
}

void WatchChannel(Receiver& receiver, QWidget* window, std::function<void(const Record&)> onRecord) {
    WatchChannel(receiver, window, std::move(onRecord), [window] { RaiseWindow(window); });
}

void RaiseWindow(QWidget* window) {
    if (!window || !window->isVisible()) return;
    if (window->isMinimized()) window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

}  // namespace nd::ipc
