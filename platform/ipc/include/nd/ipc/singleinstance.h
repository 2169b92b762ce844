// The single-instance rule of a program: the first start holds the program's named
// mutex and listens on its window class; a second start asks the first to raise its
// window and then ends.
#pragma once

#include <chrono>
#include <string>

#include "nd/ipc/channel.h"
#include "nd/namedmutex.h"

namespace nd::ipc {

class SingleInstance {
 public:
    enum class Role {
        First,   // run; Channel() listens unless Start's error says otherwise
        Second,  // another start runs and was asked to raise its window; end now
    };

    explicit SingleInstance(ReceiverLimits limits = {}) : channel_(limits) {}

    // A lock that cannot be made at all (no run folder) does not stop the program: it runs
    // as the first, without a channel, and `error` says why.
    Role Start(const std::string& mutexName, const std::string& windowClass,
               std::chrono::milliseconds timeout = kDefaultSendTimeout, std::string* error = nullptr);

    Receiver& Channel() { return channel_; }
    // For a second start: what the request to the first one came to.
    SendResult RaiseResult() const { return raise_; }

 private:
    NamedMutex lock_;
    Receiver channel_;
    SendResult raise_ = SendResult::NoReceiver;
};

}  // namespace nd::ipc
