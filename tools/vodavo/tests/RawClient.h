// A plain loopback TCP client for sending bytes no Modbus library would send.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace nd::vodavo::test {

class RawClient {
public:
    explicit RawClient(uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return connected_; }
    int Fd() const { return fd_; }
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; the result is true only
    // if a single send took the whole buffer.
    bool Send(const std::vector<uint8_t>& b) { return ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(b.size()); }

    // Reads exactly n bytes, or what came before the peer closed or timeoutMs passed.
    std::vector<uint8_t> Receive(size_t n, int timeoutMs = 5000) {
        // Each poll waits the full timeoutMs, so the total wait can be longer; it never reads more
        // than n bytes.
        std::vector<uint8_t> out;
        uint8_t buf[512];
        while (out.size() < n) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) break;
            const ssize_t r = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
            if (r <= 0) {
                closedByPeer_ = r == 0;
                break;
            }
            out.insert(out.end(), buf, buf + r);
        }
        return out;
    }
    // True when the peer closes the connection within timeoutMs, with no bytes before it.
    bool ClosedByPeer(int timeoutMs = 5000) {
        // An orderly close or a reset counts; a byte arriving first gives false.
        uint8_t b;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        const ssize_t r = ::recv(fd_, &b, 1, 0);
        return r == 0 || (r < 0 && errno == ECONNRESET);
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closedByPeer_ = false;
};

// Builds a 12-byte Modbus TCP read frame, big-endian: transaction id, protocol id, a length of 6
// (covering unit, function, address and quantity), unit 1, function, address, quantity. For
// example, tid 1, fc 3, addr 0, qty 10 gives 00 01 00 00 00 06 01 03 00 00 00 0A.
inline std::vector<uint8_t> ReadRequest(uint16_t tid, uint16_t protocol, uint8_t fc, uint16_t addr, uint16_t qty) {
    return {uint8_t(tid >> 8), uint8_t(tid), uint8_t(protocol >> 8), uint8_t(protocol), 0, 6, 1, fc,
            uint8_t(addr >> 8), uint8_t(addr), uint8_t(qty >> 8), uint8_t(qty)};
}

}  // namespace nd::vodavo::test
