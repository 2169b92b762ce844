/*
 * Runs the Modbus TCP listener. Start binds a non-blocking IPv4 socket, creates an eventfd as the
 * stop signal and starts AcceptLoop, which polls both, joins finished connection threads and gives
 * each accepted socket a blocking thread running Serve. Serve reads into a fixed buffer, cuts
 * whole frames with FrameLength, answers each through HandleFrame or a test fault, and sends the
 * answers of one read together. The client list is guarded by mutex_, the connections_ and
 * closing_ counters are atomics; Stop signals the eventfd, joins the accept thread, then shuts
 * down and joins every connection before closing the sockets.
 */
#include "nd/vodavo/ModbusTcpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "nd/vodavo/VodAVO.h"

namespace nd::vodavo {

// Owned by clients_. Its thread sets done as its last step; after that only ReapFinished or Stop
// joins it and closes fd. closing marks a connection shut down to make room, so it is chosen at
// most once and counted once in closing_.
struct ModbusTcpServer::Connection {
    int fd = -1;
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<bool> closing{false};
    std::atomic<int64_t> lastActive{0};  // place in the order of activity, see ActivityStamp
};

namespace {

// A strictly increasing stamp per request or connection: clients active within the same
// millisecond still compare in the order they were served, so the longest idle is found.
int64_t ActivityStamp() {
    // One counter for all servers and threads; the atomic increment never hands out a stamp twice,
    // and the first is 1.
    static std::atomic<int64_t> next{0};
    return ++next;
}

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Room for two whole frames: a client may send the next request before the first answer.
constexpr size_t kReceiveBytes = 2 * mbtcp::kMaxTcpAduBytes;

}  // namespace

ModbusTcpServer::ModbusTcpServer(TNdVodAVO& plc) : plc_(plc) {}

ModbusTcpServer::~ModbusTcpServer() { Stop(); }

bool ModbusTcpServer::Start(const ServerOptions& options, std::string* error) {
    // Closes whatever Start has opened so far, so Running() is false after a failed start.
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        if (listenFd_ >= 0) ::close(listenFd_);
        if (stopFd_ >= 0) ::close(stopFd_);
        listenFd_ = stopFd_ = -1;
        return false;
    };
    if (Running()) return fail("server already running");
    options_ = options;
    // A zero timeval would make the socket time-outs below wait forever, so idleTimeoutMs 0
    // becomes 1 ms.
    if (options_.maxConnections < 1) options_.maxConnections = 1;
    if (options_.idleTimeoutMs < 1) options_.idleTimeoutMs = 1;

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(options.port);
    if (::inet_pton(AF_INET, options.bindAddress.c_str(), &addr.sin_addr) != 1)
        return fail("not an IPv4 address: " + options.bindAddress);

    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) return fail(ErrnoText("socket"));
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return fail(ErrnoText(("bind " + options.bindAddress + ":" + std::to_string(options.port)).c_str()));
    if (::listen(listenFd_, 128) != 0) return fail(ErrnoText("listen"));
    // With port 0 the kernel picks the port; getsockname reads it back for Port().
    socklen_t alen = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &alen);
    port_ = ntohs(addr.sin_port);

    // Stop writes this once and nothing reads it, so it stays readable and wakes AcceptLoop and
    // every WaitStop from then on.
    stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0) return fail(ErrnoText("eventfd"));
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void ModbusTcpServer::Stop() {
    // Without a running server there is nothing to stop, so the destructor may call this after a
    // failed Start.
    if (!Running()) return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(stopFd_, &one, sizeof one);
    // The accept thread ends first, so no connection is added after the list is taken below.
    if (acceptThread_.joinable()) acceptThread_.join();
    std::list<std::unique_ptr<Connection>> clients;
    {
        std::lock_guard lock(mutex_);
        clients.swap(clients_);
    }
    // A connection thread blocked in recv or send wakes when its socket is shut down.
    for (auto& c : clients) ::shutdown(c->fd, SHUT_RDWR);
    for (auto& c : clients) {
        if (c->thread.joinable()) c->thread.join();
        ::close(c->fd);
    }
    ::close(listenFd_);
    ::close(stopFd_);
    listenFd_ = stopFd_ = -1;
}

bool ModbusTcpServer::WaitStop(int ms) {
    pollfd p{stopFd_, POLLIN, 0};
    // True only when the stop signal arrives within ms; a time-out or a poll error reads as not
    // stopping.
    return ::poll(&p, 1, ms) > 0;
}

void ModbusTcpServer::ReapFinished() {
    std::lock_guard lock(mutex_);
    for (auto it = clients_.begin(); it != clients_.end();) {
        // done is the thread's last store, so this join returns at once; the fd is closed only
        // after the join, so the thread never uses a reused descriptor.
        if ((*it)->done.load()) {
            (*it)->thread.join();
            ::close((*it)->fd);
            it = clients_.erase(it);
        } else {
            ++it;
        }
    }
}

void ModbusTcpServer::CloseLongestIdle() {
    std::lock_guard lock(mutex_);
    Connection* oldest = nullptr;
    for (auto& c : clients_)
        if (!c->done.load() && !c->closing.load() && (!oldest || c->lastActive.load() < oldest->lastActive.load()))
            oldest = c.get();
    if (!oldest) return;
    oldest->closing.store(true);
    // Counted until its thread ends, so the same newcomer does not evict a second connection.
    closing_.fetch_add(1);
    ::shutdown(oldest->fd, SHUT_RDWR);  // its thread wakes, ends and is reaped as usual
}

void ModbusTcpServer::AcceptLoop() {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        // No time-out: only a new client or the stop signal wakes the loop; any other poll error
        // ends it and leaves the listener to Stop.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Stop is checked first, so nothing is accepted once it has been signalled.
        if (fds[1].revents) return;
        ReapFinished();
        if (!(fds[0].revents & POLLIN)) continue;
        // Connection sockets block: one recv and one send per request, no poll between.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // A full table makes room: the client that has waited longest without a request
        // is the one least likely to need its place.
        if (connections_.load() - closing_.load() >= options_.maxConnections) CloseLongestIdle();
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        // Stamped at accept, so a client that never sends ranks older than any that has sent
        // since.
        c->lastActive.store(ActivityStamp());
        Connection* raw = c.get();
        connections_.fetch_add(1);
        // The lock is held until raw->thread is assigned, so ReapFinished cannot join a thread
        // object that is not yet set.
        std::lock_guard lock(mutex_);
        clients_.push_back(std::move(c));
        raw->thread = std::thread([this, raw] {
            Serve(*raw);
            ::shutdown(raw->fd, SHUT_RDWR);  // the fd itself is closed where the thread is joined
            // closing_ falls only for a connection that eviction counted; done is stored after
            // both counters.
            if (raw->closing.load()) closing_.fetch_sub(1);
            connections_.fetch_sub(1);
            raw->done.store(true);
        });
    }
}

bool ModbusTcpServer::SendAll(int fd, const uint8_t* data, size_t len) {
    while (len > 0) {
        // A client that does not read blocks only this thread, and only until Stop shuts
        // the socket down.
        const ssize_t n = ::send(fd, data, len, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            len -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A zero return or any error, including the send time-out set in Serve, gives up on
            // the connection.
            return false;
        }
    }
    return true;
}

void ModbusTcpServer::ServeConnection(int fd) {
    // This Connection has no thread and is not in clients_, so Stop cannot shut it down; the
    // caller owns fd.
    Connection c;
    c.fd = fd;
    c.lastActive.store(ActivityStamp());
    Serve(c);
}

void ModbusTcpServer::Serve(Connection& c) {
    // The idle time-out is the sockets' own: a recv that waits longer, or a send to a
    // client that reads nothing for that long, fails and the connection ends.
    const timeval idle{options_.idleTimeoutMs / 1000, (options_.idleTimeoutMs % 1000) * 1000};
    ::setsockopt(c.fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
    ::setsockopt(c.fd, SOL_SOCKET, SO_SNDTIMEO, &idle, sizeof idle);
    uint8_t in[kReceiveBytes];
    size_t have = 0;
    std::vector<uint8_t> out;
    out.reserve(8 * mbtcp::kMaxTcpAduBytes);
    uint8_t answer[mbtcp::kMaxTcpAduBytes];
    for (;;) {
        const ssize_t n = ::recv(c.fd, in + have, sizeof in - have, 0);
        // 0 is an orderly close by the peer; any error other than EINTR, the receive time-out
        // included, ends the connection too.
        if (n == 0) return;
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        have += static_cast<size_t>(n);
        // Every read that brings bytes restamps the connection, so eviction follows the last data
        // received.
        c.lastActive.store(ActivityStamp());

        size_t used = 0;
        out.clear();
        for (;;) {
            // Cuts every whole frame the buffer holds: two pipelined requests in one read are both
            // answered and go out in a single send.
            const long frame = mbtcp::FrameLength(in + used, have - used);
            if (frame < 0) {
                // Answers to earlier frames of this read still go out before the connection ends.
                SendAll(c.fd, out.data(), out.size());
                return;
            }
            if (frame == 0) break;
            const uint8_t* adu = in + used;
            used += static_cast<size_t>(frame);

            Fault fault;
            if (options_.faultHook) fault = options_.faultHook(mbtcp::DescribeRequest(adu, static_cast<size_t>(frame)));
            size_t len = 0;
            if (fault.kind == Fault::kException)
                len = mbtcp::ExceptionAnswer(adu, fault.code, answer);
            else
                len = mbtcp::HandleFrame(plc_, adu, static_cast<size_t>(frame), answer);
            // HandleFrame returns 0 for frames it cannot answer; like kClose this flushes the
            // answers queued so far and then ends the connection, keeping their order.
            if (len == 0 || fault.kind == Fault::kClose) {
                SendAll(c.fd, out.data(), out.size());
                return;
            }
            // Tampering happens after the answer is built: the transaction's low byte is flipped,
            // the unit raised by 1, the protocol's low byte set to 1, and the length's low byte
            // raised by 1.
            switch (fault.kind) {
                case Fault::kWrongTransaction: answer[1] ^= 0x01; break;
                case Fault::kWrongUnit: answer[6] = static_cast<uint8_t>(answer[6] + 1); break;
                case Fault::kWrongProtocol: answer[3] = 1; break;
                case Fault::kWrongLength: answer[5] = static_cast<uint8_t>(answer[5] + 1); break;
                default: break;
            }
            // The request has already been carried out by HandleFrame, writes included; only its
            // answer is withheld.
            if (fault.kind == Fault::kNoAnswer) continue;
            if (fault.kind == Fault::kLate || fault.kind == Fault::kByteByByte) {
                // Answers queued before this one go out first to keep their order; WaitStop serves
                // as the delay, and Stop cuts it short.
                if (!SendAll(c.fd, out.data(), out.size())) return;
                out.clear();
                if (fault.kind == Fault::kLate) {
                    if (WaitStop(fault.delayMs)) return;
                    if (!SendAll(c.fd, answer, len)) return;
                } else {
                    for (size_t i = 0; i < len; ++i) {
                        if (!SendAll(c.fd, answer + i, 1)) return;
                        // A 1 ms pause after each byte lets the bytes leave as separate segments.
                        if (WaitStop(1)) return;
                    }
                }
                continue;
            }
            out.insert(out.end(), answer, answer + len);
        }
        // One send for every answer of this read.
        if (!out.empty() && !SendAll(c.fd, out.data(), out.size())) return;
        if (used > 0) {
            // A partial frame left over moves to the front and is completed by the next recv.
            std::memmove(in, in + used, have - used);
            have -= used;
        }
    }
}

}  // namespace nd::vodavo
