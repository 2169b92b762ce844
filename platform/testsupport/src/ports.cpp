#include "nd/test/ports.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nd::test {

LoopbackListener::LoopbackListener(uint16_t port, int backlog) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);  // a port just given up can be taken again
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    socklen_t len = sizeof a;
    // Any failure leaves port_ at 0, so Listening() is false even though fd_ may stay open until
    // Close.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, backlog) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port_ = ntohs(a.sin_port);
}

LoopbackListener::~LoopbackListener() { Close(); }

int LoopbackListener::Accept(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    // -1 on timeout or poll failure. The accepted socket is close-on-exec and belongs to the
    // caller.
    if (fd_ < 0 || ::poll(&p, 1, timeoutMs) != 1) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

// After Release, neither Close nor the destructor closes the socket.
int LoopbackListener::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void LoopbackListener::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

uint16_t FreePort() {
    LoopbackListener l;
    return l.Listening() ? l.Port() : 0;
}

}  // namespace nd::test
