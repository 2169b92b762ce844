/*
 * Connects to the receiver's socket file for a window class and sends fixed-size records on it,
 * with each wait bounded by a deadline turned into the socket's send time-out. Connect and Send
 * sort errors into NoReceiver, TimedOut or Failed. A timed-out Send keeps the connection, and any
 * other failed Send closes it. PostRecord and RequestRaise each connect, send one record and
 * disconnect, sharing one deadline.
 */
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "nd/appfiles.h"
#include "nd/ipc/channel.h"
#include "socket.h"

namespace nd::ipc {

using Clock = std::chrono::steady_clock;

std::string SocketPath(const std::string& windowClass) { return RunFilePath(windowClass, ".sock"); }

namespace {

SendResult Fail(SendResult r, std::string* error, const std::string& what) {
    if (error) *error = what;
    return r;
}

// SO_SNDTIMEO bounds both a connect to a full backlog and a send to a full socket; zero
// would mean "for ever", so the shortest wait is one millisecond.
bool SetSendTimeout(int fd, std::chrono::milliseconds t) {
    if (t < std::chrono::milliseconds(1)) t = std::chrono::milliseconds(1);
    timeval tv{};
    // For 1500 ms this gives 1 s and 500000 µs.
    tv.tv_sec = t.count() / 1000;
    tv.tv_usec = (t.count() % 1000) * 1000;
    return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

// This is negative once the deadline has passed; SetSendTimeout then raises it to one millisecond.
std::chrono::milliseconds Left(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

}  // namespace

Sender::~Sender() { Close(); }

void Sender::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

SendResult Sender::Connect(const std::string& windowClass, std::chrono::milliseconds timeout, std::string* error) {
    Close();
    const std::string path = SocketPath(windowClass);
    if (path.empty()) return Fail(SendResult::Failed, error, "no private run folder");
    sockaddr_un addr{};
    if (!FillAddress(path, &addr)) return Fail(SendResult::Failed, error, path + ": name too long for a socket");
    // Blocking, unlike the receiver's socket, so connect and send wait up to SO_SNDTIMEO.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return Fail(SendResult::Failed, error, std::string("socket: ") + std::strerror(errno));
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (!SetSendTimeout(fd, Left(deadline))) break;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            fd_ = fd;
            return SendResult::Sent;
        }
        // A signal cut the wait short: retry with what remains of the deadline, or else report it
        // as a time-out.
        if (errno == EINTR && Clock::now() < deadline) continue;
        break;
    }
    // Kept before close, which may overwrite errno.
    const int e = errno;
    ::close(fd);
    const std::string what = path + ": " + std::strerror(e);
    // Either there is no socket file, or the file is one nobody listens on, as a dead receiver
    // leaves behind.
    if (e == ENOENT || e == ECONNREFUSED) return Fail(SendResult::NoReceiver, error, what);
    if (e == EAGAIN || e == EINPROGRESS || e == EINTR) return Fail(SendResult::TimedOut, error, what);
    return Fail(SendResult::Failed, error, what);
}

SendResult Sender::Send(const Delivery& d, std::chrono::milliseconds timeout, std::string* error) {
    if (fd_ < 0) return Fail(SendResult::NoReceiver, error, "not connected");
    const auto packet = EncodeRecord(d);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (!SetSendTimeout(fd_, Left(deadline))) break;
        // MSG_NOSIGNAL turns a send to a vanished receiver into EPIPE instead of a SIGPIPE.
        if (::send(fd_, packet.data(), packet.size(), MSG_NOSIGNAL) == ssize_t(packet.size())) return SendResult::Sent;
        if (errno == EINTR && Clock::now() < deadline) continue;
        break;
    }
    const int e = errno;
    const std::string what = std::string("send: ") + std::strerror(e);
    // The connection stays open, so the caller may send again later.
    if (e == EAGAIN || e == EWOULDBLOCK || e == EINTR) return Fail(SendResult::TimedOut, error, what);
    Close();
    if (e == EPIPE || e == ECONNRESET || e == ENOTCONN) return Fail(SendResult::NoReceiver, error, what);
    return Fail(SendResult::Failed, error, what);
}

namespace {

SendResult SendOnce(const std::string& windowClass, const Delivery& d, std::chrono::milliseconds timeout,
                    std::string* error) {
    const auto deadline = Clock::now() + timeout;
    Sender s;
    const SendResult r = s.Connect(windowClass, timeout, error);
    // Connect and send share one deadline, so the send gets only what the connect left. The
    // Sender's destructor closes the connection on return.
    return r == SendResult::Sent ? s.Send(d, Left(deadline), error) : r;
}

}  // namespace

SendResult PostRecord(const std::string& windowClass, const Record& r, std::chrono::milliseconds timeout,
                      std::string* error) {
    return SendOnce(windowClass, Delivery{Request::Post, r}, timeout, error);
}

SendResult RequestRaise(const std::string& windowClass, std::chrono::milliseconds timeout, std::string* error) {
    // A raise carries an empty Record, the only one DecodeRecord accepts for Raise.
    return SendOnce(windowClass, Delivery{Request::Raise, {}}, timeout, error);
}

}  // namespace nd::ipc
