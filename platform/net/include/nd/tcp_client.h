// A non-blocking IPv4 TCP client socket for the network drivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nd {

class TcpClient {
public:
    enum class Progress { Connected, Pending, Failed };

    TcpClient() = default;
    ~TcpClient() { Close(); }
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Resolves host (IPv4, getaddrinfo) and starts a connect to it without waiting.
    // Failed: error holds the errno value (EAI codes become EHOSTUNREACH).
    Progress Start(const std::string& host, uint16_t port, int& error);
    // Waits at most waitMs (0: just looks) for a pending connect to finish.
    Progress Poll(int waitMs, int& error);
    // Bytes sent (0 when the socket would block), or -1 with error set.
    long Send(const uint8_t* data, size_t n, int& error);
    // Bytes received (0 when nothing is waiting), or -1 with error set; a connection the
    // peer closed is an error (ECONNRESET).
    long Receive(uint8_t* data, size_t cap, int& error);
    // Waits at most waitMs for bytes to read (or for the connection to end).
    bool WaitReadable(int waitMs) const;
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace nd
