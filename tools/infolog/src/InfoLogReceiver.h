// The logger's listener: one thread on the UDP socket appends every datagram to the
// receive queue; the window swaps the queue out on its timer. Receiving only copies and
// appends, so a slow view never holds the listener up.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LogLine.h"
#include "nd/udp_socket.h"

namespace nd::infolog {

class InfoLogReceiver {
public:
    // What the queue may hold between two swaps; past it datagrams are counted as
    // dropped rather than growing without bound.
    static constexpr size_t kMaxQueuedBytes = 256u << 20;

    InfoLogReceiver();
    ~InfoLogReceiver() { Stop(); }

    // Binds and starts the listener; false with a message when the port cannot be had.
    bool Start(const std::string& address, uint16_t port, bool broadcast, std::string& error);
    void Stop();
    bool Running() const { return running_; }
    uint16_t Port() const { return port_; }
    // Set when the socket failed while listening; the listener has stopped.
    bool Failed(std::string* why = nullptr) const;

    // Takes everything received since the last call, in arrival order.
    void Swap(std::vector<TExtInfoLogPkg>& out);
    // Datagrams dropped because the queue was full, since the last call.
    uint64_t TakeDropped() { return dropped_.exchange(0); }

private:
    void Listen();

    UdpSocket socket_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> dropped_{0};
    uint16_t port_ = 0;

    mutable std::mutex lock_;  // guards the queue, its size and the failure text
    std::vector<TExtInfoLogPkg> queue_;
    size_t queuedBytes_ = 0;
    std::string failure_;
};

}  // namespace nd::infolog
