/*
 * Calls onStop each time the stop-request descriptor becomes readable and a request is consumed;
 * without a descriptor nothing is watched.
 */
#include "nd/ui/stoprequest.h"

#include <QSocketNotifier>

#include "nd/process.h"

namespace nd::ui {

void WatchStopRequests(QObject* owner, std::function<void()> onStop) {
    const int fd = StopRequestFd();
    if (fd < 0) return;
    auto* n = new QSocketNotifier(fd, QSocketNotifier::Read, owner);
    QObject::connect(n, &QSocketNotifier::activated, owner, [onStop = std::move(onStop)] {
        if (ConsumeStopRequest()) onStop();
    });
}

}  // namespace nd::ui
