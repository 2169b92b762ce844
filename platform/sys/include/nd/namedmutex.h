// Named mutexes between programs: an flock lock on <rundir>/<name>.lock that holds the
// owner's pid. The kernel frees the lock when the owner dies, so a crashed program
// never leaves a stale lock behind.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace nd {

// The lock file of a mutex name; characters that cannot be in a file name become "_".
std::string MutexLockPath(const std::string& name);

class NamedMutex {
 public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Takes the lock without waiting; false when another holder has it or the lock file
    // cannot be opened (then `error` says why). The lock file is never followed through
    // a symbolic link; one that is a link is reported.
    bool TryLock(const std::string& name, std::string* error = nullptr);
    void Unlock();
    bool Held() const { return fd_ >= 0; }

 private:
    int fd_ = -1;
};

// The probe: whether some process holds the mutex (a non-blocking lock attempt). A lock
// file that is a symbolic link is reported and counts as held: nobody can take it.
bool NamedMutexExists(const std::string& name);

// The pid written by the holder, only while the mutex is held.
std::optional<pid_t> NamedMutexOwner(const std::string& name);

}  // namespace nd
