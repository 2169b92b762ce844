#include "nd/ipc/singleinstance.h"

#include <thread>

namespace nd::ipc {

SingleInstance::Role SingleInstance::Start(const std::string& mutexName, const std::string& windowClass,
                                           std::chrono::milliseconds timeout, std::string* error) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        std::string why;
        if (lock_.TryLock(mutexName, &why)) {
            if (!channel_.Listen(windowClass, lock_, &why) && error) *error = why;
            return Role::First;
        }
        if (!NamedMutexExists(mutexName)) {
            // Not held by anyone, yet not ours: the lock file cannot be made.
            if (error) *error = why;
            return Role::First;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        raise_ = RequestRaise(windowClass, left, &why);
        // The first start may hold the lock and not listen yet, or may just have ended
        // (then this start takes its place); both settle within the time-out.
        if (raise_ != SendResult::NoReceiver || Clock::now() >= deadline) {
            if (raise_ != SendResult::Sent && error) *error = why;
            return Role::Second;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace nd::ipc
