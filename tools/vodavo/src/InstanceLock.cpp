/*
 * Takes a per-user exclusive flock on "<name>.lock" in a private directory under XDG_RUNTIME_DIR,
 * or /tmp keyed by uid, so that a second instance can tell one is already running; the winner
 * writes its pid into the file, and the lock lasts until the destructor closes the descriptor.
 */
#include "nd/vodavo/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace nd::vodavo {

InstanceLock::InstanceLock(const std::string& name) {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    std::string dir;
    if (xdg && *xdg) {
        dir = std::string(xdg) + "/nordalune";
    } else {
        dir = "/tmp/nordalune-" + std::to_string(::getuid());
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        owned_ = true;
        return;
    }
    fd_ = ::open((dir + "/" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        owned_ = true;
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Only a lock already held elsewhere (EWOULDBLOCK) leaves owned_ false; any other failure
        // here, as with mkdir or open above, counts as owned.
        owned_ = errno != EWOULDBLOCK;
        return;
    }
    owned_ = true;
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] ssize_t w = ::pwrite(fd_, pid.data(), pid.size(), 0);
    }
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace nd::vodavo
