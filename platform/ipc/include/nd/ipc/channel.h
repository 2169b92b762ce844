// The channel between programs: a local socket <rundir>/<window class>.sock that carries
// records (nd/ipc/record.h) to the program owning that window class.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "nd/ipc/record.h"

namespace nd {
class NamedMutex;
}

namespace nd::ipc {

// The socket of a window class; empty when there is no private run folder.
std::string SocketPath(const std::string& windowClass);

enum class SendResult {
    Sent,
    NoReceiver,  // nobody listens on the window class (no socket, a dead one, or it went away)
    TimedOut,    // the receiver did not take the record in time
    Failed,      // anything else; the error text says what
};

inline constexpr std::chrono::milliseconds kDefaultSendTimeout{2000};

// One connection to a receiver, for a series of records in order.
class Sender {
 public:
    Sender() = default;
    ~Sender();
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    SendResult Connect(const std::string& windowClass, std::chrono::milliseconds timeout = kDefaultSendTimeout,
                       std::string* error = nullptr);
    SendResult Send(const Delivery& d, std::chrono::milliseconds timeout = kDefaultSendTimeout,
                    std::string* error = nullptr);
    bool Connected() const { return fd_ >= 0; }
    void Close();

 private:
    int fd_ = -1;
};

// One record on a connection of its own: connect, send, close, all within `timeout`.
SendResult PostRecord(const std::string& windowClass, const Record& r,
                      std::chrono::milliseconds timeout = kDefaultSendTimeout, std::string* error = nullptr);
SendResult RequestRaise(const std::string& windowClass, std::chrono::milliseconds timeout = kDefaultSendTimeout,
                        std::string* error = nullptr);

struct ReceiverLimits {
    size_t maxQueue = 1024;      // records read but not yet taken
    size_t maxConnections = 32;  // further senders wait in the listen backlog
    uid_t peerUid = ::getuid();  // the only user whose connections are served
};

struct ReceiverStats {
    uint64_t malformed = 0;     // packets dropped: wrong size, not a record
    uint64_t foreignPeers = 0;  // connections of another user, closed at once
};

// The listening side, driven by the program's UI loop: it watches Fd(), calls Pump() when
// Fd() is readable and then Take()s the records in arrival order. No threads.
class Receiver {
 public:
    explicit Receiver(ReceiverLimits limits = {});
    ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // Listens on the window class's socket. Only the holder of the program's instance lock
    // listens, and a socket file left there is replaced only when nobody answers on it.
    bool Listen(const std::string& windowClass, const NamedMutex& instanceLock, std::string* error = nullptr);
    // Stops listening and removes the socket file while it is still this receiver's.
    void Close();
    bool Listening() const { return listenFd_ >= 0; }
    const std::string& Path() const { return path_; }

    // Readable when a connection or a record waits.
    int Fd() const { return epollFd_; }
    // Accepts waiting senders and reads what they sent, until the queue is full.
    void Pump();
    std::optional<Delivery> Take();
    size_t Queued() const { return queue_.size(); }
    bool Full() const { return queue_.size() >= limits_.maxQueue; }
    const ReceiverStats& Stats() const { return stats_; }

 private:
    void Accept();
    void Drop(int fd);
    void WatchListener(bool on);

    ReceiverLimits limits_;
    ReceiverStats stats_;
    int listenFd_ = -1;
    int epollFd_ = -1;
    bool listenerWatched_ = false;
    std::string path_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::vector<int> connections_;
    std::deque<Delivery> queue_;
};

}  // namespace nd::ipc
