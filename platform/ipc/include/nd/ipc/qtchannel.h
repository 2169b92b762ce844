// The channel in a Qt program: records reach the Qt event loop in arrival order, and the
// raise request brings a window to the front.
#pragma once

#include <functional>

#include "nd/ipc/channel.h"

class QObject;
class QWidget;

namespace nd::ipc {

// Watches the receiver from the event loop of `owner`'s thread and hands each posted
// record to `onRecord` and each raise request to `onRaise`, in arrival order. The
// receiver must outlive `owner`. A handler may run a nested event loop (a modal dialog):
// records that arrive meanwhile are handed on from there, still in order.
void WatchChannel(Receiver& receiver, QObject* owner, std::function<void(const Record&)> onRecord,
                  std::function<void()> onRaise);

// The same, raising `window` on a raise request.
void WatchChannel(Receiver& receiver, QWidget* window, std::function<void(const Record&)> onRecord);

// Restores a minimised window, brings it to the front and activates it. A hidden window
// stays hidden: a program that lives in the tray answers the raise request itself.
void RaiseWindow(QWidget* window);

}  // namespace nd::ipc
