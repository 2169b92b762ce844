#include "nd/namedmutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "nd/appfiles.h"
#include "nd/report.h"

namespace nd {

std::string MutexLockPath(const std::string& name) { return RunFilePath(name, ".lock"); }

namespace {

constexpr int kLinked = -2;

// A lock file is never followed through a link: a link to another file (or to the lock
// of another name) would let two holders lock different files. Such a link is reported
// and the lock refused; kLinked tells it from other failures.
int OpenLockFile(const std::string& name, std::string* error) {
    const std::string path = MutexLockPath(name);
    if (path.empty()) {
        if (error) *error = "no private run folder";
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) return fd;
    const int e = errno;
    struct stat st {};
    if (e == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        const std::string text = path + " is a symbolic link, not a lock file; the lock is refused until it is removed";
        ReportWarning(FromUtf8(text));
        if (error) *error = text;
        return kLinked;
    }
    if (error) *error = path + ": " + std::strerror(e);
    return -1;
}

}  // namespace

NamedMutex::~NamedMutex() { Unlock(); }

bool NamedMutex::TryLock(const std::string& name, std::string* error) {
    Unlock();
    const int fd = OpenLockFile(name, error);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (error) *error = errno == EWOULDBLOCK ? "held by another process" : std::strerror(errno);
        ::close(fd);
        return false;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != ssize_t(pid.size())) {
        // The lock itself holds; only the owner's pid is missing for a stop by lock file.
        if (error) *error = std::strerror(errno);
    }
    fd_ = fd;
    return true;
}

void NamedMutex::Unlock() {
    if (fd_ < 0) return;
    if (::ftruncate(fd_, 0) != 0) {
        // A stale pid is harmless: it is only read while the lock is held.
    }
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

bool NamedMutexExists(const std::string& name) {
    const int fd = OpenLockFile(name, nullptr);
    // Behind a link nobody can hold the lock, so nobody may act as if it were free.
    if (fd == kLinked) return true;
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // closing releases a probe lock we may have taken
    return held;
}

std::optional<pid_t> NamedMutexOwner(const std::string& name) {
    if (!NamedMutexExists(name)) return std::nullopt;
    const int fd = ::open(MutexLockPath(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    char* end = nullptr;
    const long pid = std::strtol(buf, &end, 10);
    if (pid <= 0 || end == buf) return std::nullopt;
    return pid_t(pid);
}

}  // namespace nd
