/*
 * Open checks the settings, opens the device non-blocking, locks it, puts the line into raw mode
 * and sets the speed. It stores the descriptor in fd_ only at the end, so every failure inside
 * Open closes the half-opened descriptor and leaves the port closed. Write blocks until the bytes
 * are sent or a deadline passes, while reading splits into WaitReadable's bounded wait and
 * ReadAvailable's immediate read. Rates missing from the B-constant table go through
 * detail::SetCustomBaud once the termios settings are applied.
 */
#include "nd/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace nd {
namespace detail {
bool SetCustomBaud(int fd, uint32_t baud);
}

namespace {

// Returns 0 for any rate without a constant, such as 14400 or 256000, which sends Open to the
// custom-rate path.
speed_t StandardSpeed(uint32_t baud) {
    switch (baud) {
        case 110:
            return B110;
        case 300:
            return B300;
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        default:
            return 0;
    }
}

std::string SysError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::string ComDevicePath(unsigned comNumber) {
    if (comNumber == 0) return {};
    std::string key = "ND_COM" + std::to_string(comNumber);
    // An ND_COM<n> setting that is set but empty is ignored; otherwise COM7 maps to /dev/ttyS6.
    if (const char* v = std::getenv(key.c_str()); v && *v) return v;
    return "/dev/ttyS" + std::to_string(comNumber - 1);
}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(const std::string& path, const SerialSettings& s, std::string& err, std::string& warning) {
    Close();
    warning.clear();
    if (s.baudRate < kMinBaudRate || s.baudRate > kMaxBaudRate) {
        err = "baud rate " + std::to_string(s.baudRate) + " outside 110..256000";
        return false;
    }
    if (s.dataBits < 5 || s.dataBits > 8) {
        err = "data bits " + std::to_string(s.dataBits) + " outside 5..8";
        return false;
    }
    // O_NOCTTY keeps the tty from becoming the controlling terminal. O_NONBLOCK stops open from
    // waiting for carrier and keeps later reads and writes from blocking.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        err = SysError(("open " + path).c_str());
        return false;
    }
    // Not shared, as the port is on Windows: a second open fails. TIOCEXCL does not stop a
    // privileged process, the lock does.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        err = path + " is in use";
        ::close(fd);
        return false;
    }
    // ENOTTY is tolerated so that a device without TIOCEXCL still opens, guarded by the flock
    // alone.
    if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {
        err = SysError("TIOCEXCL");
        ::close(fd);
        return false;
    }
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        err = SysError(("tcgetattr " + path).c_str());
        ::close(fd);
        return false;
    }
    ::cfmakeraw(&t);
    // These masks also clear bits that cfmakeraw may leave set, such as IXOFF, IXANY and CRTSCTS,
    // so no flow control survives from the tty's earlier state.
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP | IGNBRK | BRKINT | PARMRK | ICRNL | INLCR | IGNCR);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // dataBits is 5..8 after the check above, so the index is 0..3; for example, 8 bits picks CS8.
    t.c_cflag |= kSizes[s.dataBits - 5];
    if (s.parity == Parity::Odd) t.c_cflag |= PARENB | PARODD;
    if (s.parity == Parity::Even) t.c_cflag |= PARENB;
    if (s.stopBits != StopBits::One) t.c_cflag |= CSTOPB;
    if (s.stopBits == StopBits::OneAndHalf) warning = "1.5 stop bits are not available; using 2";
    // With VMIN and VTIME both 0, a read returns at once with whatever has arrived.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    speed_t sp = StandardSpeed(s.baudRate);
    if (sp) {
        ::cfsetispeed(&t, sp);
        ::cfsetospeed(&t, sp);
    }
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        err = SysError(("tcsetattr " + path).c_str());
        ::close(fd);
        return false;
    }
    // The custom rate is set after tcsetattr, which would otherwise overwrite the termios2 speed.
    if (!sp && !detail::SetCustomBaud(fd, s.baudRate)) {
        err = SysError(("baud rate " + std::to_string(s.baudRate)).c_str());
        ::close(fd);
        return false;
    }
    ::tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    return true;
}

void SerialPort::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void SerialPort::Purge() {
    if (fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
}

bool SerialPort::Write(const uint8_t* data, size_t n, int timeoutMs) {
    if (fd_ < 0) return false;
    // The deadline bounds only the waits for queue space; tcdrain below is not limited by it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd_, data + done, n - done);
        if (w > 0) {
            done += size_t(w);
            continue;
        }
        // A zero write, EAGAIN or EINTR means retry after waiting for room; any other error aborts
        // the write.
        if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, int(left.count()));
    }
    // Return once the bytes are on the line, as a Windows write without time-outs does, so
    // that an answer time-out counts from the end of the request even at low baud rates.
    ::tcdrain(fd_);
    return true;
}

long SerialPort::ReadAvailable(uint8_t* buf, size_t cap) {
    if (fd_ < 0) return -1;
    for (;;) {
        ssize_t r = ::read(fd_, buf, cap);
        if (r >= 0) return long(r);
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return 0;
        // A pty whose other side is closed reports EIO: the line is down, nothing arrived.
        if (errno == EIO) return 0;
        return -1;
    }
}

bool SerialPort::WaitReadable(int ms) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, ms);
    // A hang-up makes poll return at once with no POLLIN; without the sleep, a caller looping on
    // WaitReadable would spin.
    if (r > 0 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN)) {
        // Nothing to read on a hung-up line: wait out the step instead of spinning.
        ::usleep(useconds_t(ms) * 1000);
        return false;
    }
    return r > 0 && (p.revents & POLLIN);
}

}  // namespace nd
