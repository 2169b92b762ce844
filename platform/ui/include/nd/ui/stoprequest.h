// Runs a program's normal close sequence when another program asks it to stop
// (SIGTERM), from the UI loop rather than from the signal.
#pragma once

#include <QObject>

#include <functional>

namespace nd::ui {

// `onStop` runs on the UI thread once per request while `owner` lives.
void WatchStopRequests(QObject* owner, std::function<void()> onStop);

}  // namespace nd::ui
