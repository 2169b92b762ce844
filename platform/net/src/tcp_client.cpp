/*
 * Start resolves the host and begins a non-blocking connect, Poll waits for that connect to
 * settle, and Send, Receive and WaitReadable then use the connected descriptor. All of them share
 * fd_, which is -1 while closed. Every Failed result from Start or Poll leaves the client closed,
 * and Send, Receive and Poll on a closed client report ENOTCONN.
 */
#include "nd/tcp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nd {

TcpClient::Progress TcpClient::Start(const std::string& host, uint16_t port, int& error) {
    Close();
    error = 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* res = nullptr;
    // EAI codes are not errno values, so an empty host and every resolver failure become
    // EHOSTUNREACH.
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) {
        error = EHOSTUNREACH;
        return Progress::Failed;
    }
    sockaddr_in addr{};
    std::memcpy(&addr, res->ai_addr, sizeof addr);
    freeaddrinfo(res);
    addr.sin_port = htons(port);
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd_ < 0) {
        error = errno;
        return Progress::Failed;
    }
    // Requests are small and wait for their answers: send each at once.
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return Progress::Connected;
    // EINPROGRESS is the usual result of a non-blocking connect; a loopback connect may instead
    // finish at once on the line above.
    if (errno == EINPROGRESS) return Progress::Pending;
    error = errno;
    Close();
    return Progress::Failed;
}

TcpClient::Progress TcpClient::Poll(int waitMs, int& error) {
    error = 0;
    if (fd_ < 0) {
        error = ENOTCONN;
        return Progress::Failed;
    }
    pollfd p{fd_, POLLOUT, 0};
    int rc = poll(&p, 1, waitMs);
    // A timeout or an interrupted poll stays Pending, so the caller can poll again. Writability
    // means the connect has ended either way, and SO_ERROR below tells success from failure.
    if (rc == 0) return Progress::Pending;
    if (rc < 0) {
        if (errno == EINTR) return Progress::Pending;
        error = errno;
        Close();
        return Progress::Failed;
    }
    int soError = 0;
    socklen_t len = sizeof soError;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
    if (soError == 0) return Progress::Connected;
    error = soError;
    Close();
    return Progress::Failed;
}

long TcpClient::Send(const uint8_t* data, size_t n, int& error) {
    error = 0;
    if (fd_ < 0) {
        error = ENOTCONN;
        return -1;
    }
    ssize_t rc = send(fd_, data, n, MSG_NOSIGNAL);
    if (rc >= 0) return long(rc);
    // A full send buffer or an interrupted call is not an error: 0 asks the caller to retry later.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    error = errno;
    return -1;
}

long TcpClient::Receive(uint8_t* data, size_t cap, int& error) {
    error = 0;
    if (fd_ < 0) {
        error = ENOTCONN;
        return -1;
    }
    if (cap == 0) return 0;
    ssize_t rc = recv(fd_, data, cap, 0);
    if (rc > 0) return long(rc);
    // recv returns 0 only when the peer has shut down, so that case is turned into an error rather
    // than "nothing waiting".
    if (rc == 0) {
        error = ECONNRESET;
        return -1;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    error = errno;
    return -1;
}

bool TcpClient::WaitReadable(int waitMs) const {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, waitMs) > 0;
}

void TcpClient::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

}  // namespace nd
