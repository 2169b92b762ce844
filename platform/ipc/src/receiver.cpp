#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "nd/ipc/channel.h"
#include "nd/namedmutex.h"
#include "socket.h"

namespace nd::ipc {

namespace {

// Larger than a record, so that a longer packet shows as longer rather than as a record.
constexpr size_t kPacketBuffer = 64;
constexpr int kBacklog = 64;

bool Failed(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
}

bool PeerHungUp(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// Whether something answers on the socket file (a live receiver, or one whose backlog is
// full). Only a refused connect proves the file is a dead receiver's.
bool SomeoneListens(const sockaddr_un& addr) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return true;
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    const int e = errno;
    ::close(fd);
    return rc == 0 || e != ECONNREFUSED;
}

}  // namespace

ReadEnd ReadPackets(int fd, std::deque<Delivery>& queue, size_t maxQueue, ReceiverStats& stats) {
    uint8_t buf[kPacketBuffer];
    while (queue.size() < maxQueue) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_TRUNC | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            return (errno == EAGAIN || errno == EWOULDBLOCK) ? ReadEnd::Drained : ReadEnd::Closed;
        }
        if (n == 0) {
            // Either the end of the connection or an empty packet. Once the sender has hung
            // up and no data is left, nothing good can follow.
            int waiting = 0;
            if (PeerHungUp(fd) && (::ioctl(fd, FIONREAD, &waiting) != 0 || waiting == 0)) return ReadEnd::Closed;
            ++stats.malformed;
            continue;
        }
        const size_t got = std::min(size_t(n), sizeof buf);
        if (auto d = DecodeRecord(std::span<const uint8_t>(buf, got), size_t(n)))
            queue.push_back(*d);
        else
            ++stats.malformed;
    }
    return ReadEnd::Full;
}

Receiver::Receiver(ReceiverLimits limits) : limits_(limits) {
    limits_.maxQueue = std::max<size_t>(limits_.maxQueue, 1);
    limits_.maxConnections = std::max<size_t>(limits_.maxConnections, 1);
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
}

Receiver::~Receiver() {
    Close();
    if (epollFd_ >= 0) ::close(epollFd_);
}

bool Receiver::Listen(const std::string& windowClass, const NamedMutex& instanceLock, std::string* error) {
    Close();
    if (epollFd_ < 0) return Failed(error, std::string("epoll: ") + std::strerror(errno));
    if (!instanceLock.Held()) return Failed(error, "only the holder of the instance lock listens");
    const std::string path = SocketPath(windowClass);
    if (path.empty()) return Failed(error, "no private run folder");
    const std::string fresh = path + "." + std::to_string(::getpid()) + ".new";
    sockaddr_un addr{}, freshAddr{};
    if (!FillAddress(path, &addr) || !FillAddress(fresh, &freshAddr))
        return Failed(error, path + ": name too long for a socket");

    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return Failed(error, path + ": not a socket, left alone");
        if (SomeoneListens(addr)) return Failed(error, path + ": another receiver listens");
    }

    // Bound under a name of its own and renamed into place: the mode is set before any
    // sender can find it, and a dead receiver's file is replaced in one step.
    ::unlink(fresh.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Failed(error, std::string("socket: ") + std::strerror(errno));
    auto fail = [&](const std::string& what) {
        const std::string text = what + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(fresh.c_str());
        return Failed(error, text);
    };
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&freshAddr), sizeof freshAddr) != 0) return fail(fresh);
    if (::chmod(fresh.c_str(), 0600) != 0) return fail(fresh);
    if (::listen(fd, kBacklog) != 0) return fail("listen");
    if (::lstat(fresh.c_str(), &st) != 0) return fail(fresh);
    if (::rename(fresh.c_str(), path.c_str()) != 0) return fail(path);

    listenFd_ = fd;
    path_ = path;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    WatchListener(true);
    return true;
}

void Receiver::Close() {
    for (int fd : connections_) ::close(fd);
    connections_.clear();
    if (listenFd_ >= 0) {
        WatchListener(false);
        ::close(listenFd_);
        listenFd_ = -1;
        // A later receiver may have replaced the file; that one is not ours to remove.
        struct stat st {};
        if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) ::unlink(path_.c_str());
    }
    path_.clear();
}

void Receiver::WatchListener(bool on) {
    if (on == listenerWatched_ || listenFd_ < 0) return;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = listenFd_;
    if (::epoll_ctl(epollFd_, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, listenFd_, &ev) == 0) listenerWatched_ = on;
}

void Receiver::Accept() {
    while (connections_.size() < limits_.maxConnections) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != limits_.peerUid) {
            ++stats_.foreignPeers;
            ::close(fd);
            continue;
        }
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.fd = fd;
        if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
            ::close(fd);
            continue;
        }
        connections_.push_back(fd);
    }
    // Full: further senders wait in the backlog (their connect times out) until one goes.
    WatchListener(false);
}

void Receiver::Drop(int fd) {
    ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    connections_.erase(std::find(connections_.begin(), connections_.end(), fd));
    if (connections_.size() < limits_.maxConnections) WatchListener(true);
}

void Receiver::Pump() {
    if (epollFd_ < 0) return;
    epoll_event events[64];
    const int n = ::epoll_wait(epollFd_, events, 64, 0);
    for (int i = 0; i < n && queue_.size() < limits_.maxQueue; ++i) {
        const int fd = events[i].data.fd;
        if (fd == listenFd_) {
            Accept();
            continue;
        }
        if (std::find(connections_.begin(), connections_.end(), fd) == connections_.end()) continue;
        if (ReadPackets(fd, queue_, limits_.maxQueue, stats_) == ReadEnd::Closed) Drop(fd);
    }
}

std::optional<Delivery> Receiver::Take() {
    if (queue_.empty()) return std::nullopt;
    Delivery d = queue_.front();
    queue_.pop_front();
    return d;
}

}  // namespace nd::ipc
