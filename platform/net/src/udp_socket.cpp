/*
 * Senders call Open, then Resolve once per destination and SendTo per datagram; the receiver calls
 * Bind and loops on Receive, whose bounded wait lets its thread notice a stop. fd_ is -1 while
 * closed. Open closes any earlier socket, and Bind resolves before opening, so a bad address
 * leaves the old socket alone. Calls on a closed socket fail with ENOTSOCK.
 */
#include "nd/udp_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nd {

bool UdpSocket::Open(int& error) {
    Close();
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    error = fd_ < 0 ? errno : 0;
    return fd_ >= 0;
}

bool UdpSocket::Bind(const std::string& address, uint16_t port, int& error) {
    sockaddr_in addr{};
    if (!Resolve(address, port, addr)) {
        error = EADDRNOTAVAIL;
        return false;
    }
    if (!Open(error)) return false;
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        error = errno;
        Close();
        return false;
    }
    return true;
}

bool UdpSocket::SetBroadcast(bool on, int& error) {
    const int v = on ? 1 : 0;
    if (fd_ < 0 || setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &v, sizeof v) != 0) {
        error = fd_ < 0 ? ENOTSOCK : errno;
        return false;
    }
    error = 0;
    return true;
}

// The size is read back rather than assumed, since the kernel may clamp or adjust the request; 0
// on a closed socket.
int UdpSocket::SetReceiveBuffer(int bytes) {
    if (fd_ < 0) return 0;
    // Past the system's limit only a privileged process gets more; others get the limit.
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    int got = 0;
    socklen_t len = sizeof got;
    getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &got, &len);
    return got;
}

bool UdpSocket::Resolve(const std::string& host, uint16_t port, sockaddr_in& out) {
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    // A dotted address needs no lookup; anything else goes to getaddrinfo, and an empty host is
    // refused.
    if (inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
    out.sin_addr = reinterpret_cast<const sockaddr_in*>(res->ai_addr)->sin_addr;
    freeaddrinfo(res);
    return true;
}

long UdpSocket::SendTo(const sockaddr_in& to, const uint8_t* data, size_t n, int& error) {
    error = 0;
    if (fd_ < 0) {
        error = ENOTSOCK;
        return -1;
    }
    const ssize_t rc = sendto(fd_, data, n, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (rc < 0) error = errno;
    return long(rc);
}

long UdpSocket::Receive(uint8_t* data, size_t cap, int waitMs, UdpPeer* from, int& error) {
    error = 0;
    if (fd_ < 0) {
        error = ENOTSOCK;
        return -1;
    }
    pollfd p{fd_, POLLIN, 0};
    const int rc = poll(&p, 1, waitMs);
    // A timeout and a signal both return 0, so a listener loop can check its stop flag and call
    // again.
    if (rc == 0 || (rc < 0 && errno == EINTR)) return 0;
    if (rc < 0) {
        error = errno;
        return -1;
    }
    sockaddr_in src{};
    socklen_t len = sizeof src;
    // MSG_DONTWAIT keeps the read from blocking even if the datagram is gone after poll. A
    // datagram longer than cap is cut and its rest lost, so 6 bytes read into cap 4 return 4.
    const ssize_t n = recvfrom(fd_, data, cap, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&src), &len);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
        error = errno;
        return -1;
    }
    if (from) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &src.sin_addr, text, sizeof text);
        from->address = text;
        from->port = ntohs(src.sin_port);
    }
    return long(n);
}

// Reports the port the system actually bound, which is how a Bind to port 0 learns its port; 0
// when closed or on failure.
uint16_t UdpSocket::LocalPort() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

void UdpSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace nd
