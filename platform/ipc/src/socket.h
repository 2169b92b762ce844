// Shared by the sending and the receiving side.
#pragma once

#include <sys/un.h>

#include <cstring>
#include <string>

namespace nd::ipc {

inline bool FillAddress(const std::string& path, sockaddr_un* addr) {
    if (path.size() >= sizeof addr->sun_path) return false;
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace nd::ipc

#include <deque>

#include "nd/ipc/channel.h"

namespace nd::ipc {

enum class ReadEnd {
    Drained,  // nothing more waits on the connection
    Full,     // the queue is full; the rest stays in the socket
    Closed,   // the sender is gone or the connection failed
};

// Reads the packets waiting on one connection into the queue, dropping (and counting)
// what is not a record. Never blocks.
ReadEnd ReadPackets(int fd, std::deque<Delivery>& queue, size_t maxQueue, ReceiverStats& stats);

}  // namespace nd::ipc
