// The least of a named mutex the program needs until the shared one exists: an flock on
// <rundir>/<name>.lock holding the owner's pid, <rundir> being $XDG_RUNTIME_DIR/nordalune,
// else /tmp/nordalune-<uid> (mode 0700). The kernel frees it when the process ends.
#pragma once

#include <string>

namespace nd::vodavo {

class InstanceLock {
public:
    explicit InstanceLock(const std::string& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process owns the lock; false when another one does. A lock that
    // cannot be made at all counts as owned, as the windowed program ignores the failure.
    bool Owned() const { return owned_; }

private:
    int fd_ = -1;
    bool owned_ = false;
};

}  // namespace nd::vodavo
