// Loopback TCP ports for tests: a listener on 127.0.0.1 (port 0 takes a free one) and a
// port nobody listens on.
#pragma once

#include <cstdint>

namespace nd::test {

class LoopbackListener {
public:
    // Listens on 127.0.0.1:port (0: a free port, which Port() then names).
    explicit LoopbackListener(uint16_t port = 0, int backlog = 4);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    bool Listening() const { return fd_ >= 0 && port_ != 0; }
    int Fd() const { return fd_; }
    uint16_t Port() const { return port_; }
    // A waiting connection (-1 when none came within the time).
    int Accept(int timeoutMs = 5000);
    // The caller owns the socket from now on.
    int Release();
    void Close();

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A loopback port free when called: bound to 127.0.0.1:0, then let go (0 on failure).
uint16_t FreePort();

}  // namespace nd::test
