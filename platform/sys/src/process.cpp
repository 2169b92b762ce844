/*
 * Starts, waits for, finds and stops other programs, and turns SIGTERM and SIGINT into a readable
 * pipe. Children are spawned with the current environment; waits use a pidfd where the kernel
 * offers one and otherwise poll waitpid. StopProgram acts only on processes of the current user,
 * sending SIGTERM, waiting, then SIGKILL; StopProgramByLock finds the pid through a named mutex's
 * lock file. StopRequestFd must have run, directly or through ConsumeStopRequest, before the
 * signals go to the pipe.
 */
#include "nd/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "nd/namedmutex.h"
#include "nd/report.h"
#include "nd/ustring.h"

extern char** environ;

namespace nd {

std::optional<pid_t> StartProgram(const std::vector<std::string>& argv, std::string* error) {
    std::string err;
    pid_t pid = -1;
    if (argv.empty() || argv[0].empty()) {
        err = "no program given";
    } else {
        std::vector<char*> args;
        // posix_spawn takes non-const char pointers; the strings of argv outlive the call.
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // A name without '/' is searched in PATH by posix_spawnp.
        const bool search = argv[0].find('/') == std::string::npos;
        const int rc = search ? ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ)
                              : ::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
        // posix_spawn returns the error number instead of setting errno.
        if (rc != 0) err = argv[0] + ": " + std::strerror(rc);
    }
    if (!err.empty()) {
        if (error) *error = err;
        ReportError(u"无法启动程序: " + FromUtf8(err));
        return std::nullopt;
    }
    return pid;
}

std::optional<pid_t> StartDetachedProgram(const std::vector<std::string>& argv, std::string* error) {
    const auto pid = StartProgram(argv, error);
    if (pid) {
        // The thread reaps the child when it ends, so no zombie is left; a later wait by the
        // caller may find it already reaped.
        std::thread([p = *pid] {
            int status = 0;
            while (::waitpid(p, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    return pid;
}

namespace {

int StatusToCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Shell convention: a process ended by signal 9 gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int PidFdOpen(pid_t pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }

// Waits until the process has ended (reaping it when it is our child). True when it
// ended within the time-out.
bool WaitGone(pid_t pid, std::chrono::milliseconds timeout, int* code) {
    const int pfd = PidFdOpen(pid);
    if (pfd >= 0) {
        pollfd p{pfd, POLLIN, 0};
        int rc;
        do {
            rc = ::poll(&p, 1, int(timeout.count()));
        } while (rc < 0 && errno == EINTR);
        ::close(pfd);
        // A time-out leaves the process running and its code unset.
        if (rc == 0) return false;
    } else if (errno == ESRCH) {
        // Already gone (or a zombie of ours, which waitpid below collects).
    } else {
        // Old kernels: look every few milliseconds.
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                if (code) *code = StatusToCode(status);
                return true;
            }
            // waitpid fails for a process that is not our child, so a signal-0 probe decides
            // whether it still exists.
            if (r < 0 && ::kill(pid, 0) != 0 && errno == ESRCH) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Reaps our child and takes its code; for a process that is not our child waitpid fails and
    // code stays unchanged.
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && code) *code = StatusToCode(status);
    return true;
}

bool OwnedByCurrentUser(pid_t pid) {
    struct stat st {};
    const std::string proc = "/proc/" + std::to_string(pid);
    if (::stat(proc.c_str(), &st) != 0) return false;
    return st.st_uid == ::getuid();
}

}  // namespace

std::optional<int> WaitProgram(pid_t pid, std::chrono::milliseconds timeout) {
    int code = -1;
    if (!WaitGone(pid, timeout, &code)) return std::nullopt;
    return code;
}

std::optional<int> RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                              std::string* error) {
    const auto pid = StartProgram(argv, error);
    if (!pid) return std::nullopt;
    if (auto code = WaitProgram(*pid, timeout)) return code;
    // The timed-out child is stopped, which also reaps it.
    StopProgram(*pid, std::chrono::milliseconds(1000));
    if (error) *error = argv[0] + ": did not end in time";
    return std::nullopt;
}

std::optional<std::string> FindProgram(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? std::optional<std::string>(name) : std::nullopt;
    const char* path = std::getenv("PATH");
    // Without PATH, a short default list is searched.
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets a trailing ':' yield one last empty entry, and empty entries mean the current
    // folder: "/bin:" searches "/bin", then ".".
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        const std::string dir = end > start ? all.substr(start, end - start) : ".";
        const std::string full = dir + "/" + name;
        struct stat st {};
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0) return full;
        start = end + 1;
    }
    return std::nullopt;
}

StopResult StopProgram(pid_t pid, std::chrono::milliseconds timeout) {
    if (pid <= 0) return StopResult::NotRunning;
    // Signal 0 only probes; any failure other than ESRCH, such as EPERM, means the process exists
    // but may not be signalled.
    if (::kill(pid, 0) != 0) return errno == ESRCH ? StopResult::NotRunning : StopResult::Refused;
    if (!OwnedByCurrentUser(pid)) return StopResult::Refused;
    if (::kill(pid, SIGTERM) != 0) return errno == ESRCH ? StopResult::NotRunning : StopResult::Failed;
    if (WaitGone(pid, timeout, nullptr)) return StopResult::Stopped;
    // ESRCH means it ended between the wait and the kill; the wait below then reports Forced.
    if (::kill(pid, SIGKILL) != 0 && errno != ESRCH) return StopResult::Failed;
    return WaitGone(pid, std::chrono::milliseconds(5000), nullptr) ? StopResult::Forced : StopResult::Failed;
}

StopResult StopProgramByLock(const std::string& mutexName, std::chrono::milliseconds timeout) {
    const auto pid = NamedMutexOwner(mutexName);
    if (!pid) return StopResult::NotRunning;
    return StopProgram(*pid, timeout);
}

namespace {

int g_stopPipe[2] = {-1, -1};

// Only write, which may be used in a signal handler, is called, and errno is restored for the
// interrupted code.
void OnStopSignal(int) {
    const int saved = errno;
    const char b = 1;
    if (::write(g_stopPipe[1], &b, 1) < 0) {
        // The pipe is full: a stop is pending already.
    }
    errno = saved;
}

}  // namespace

int StopRequestFd() {
    static const int fd = [] {
        // Non-blocking, so the handler never blocks on a full pipe and the drain loop stops when
        // the pipe is empty; the static initialiser runs once, so handlers are installed once.
        if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
        struct sigaction sa {};
        sa.sa_handler = OnStopSignal;
        sigemptyset(&sa.sa_mask);
        // SA_RESTART resumes interrupted system calls, so a stop shows only as a byte in the pipe.
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &sa, nullptr);
        ::sigaction(SIGINT, &sa, nullptr);
        return g_stopPipe[0];
    }();
    return fd;
}

bool ConsumeStopRequest() {
    const int fd = StopRequestFd();
    if (fd < 0) return false;
    bool any = false;
    char buf[64];
    while (::read(fd, buf, sizeof buf) > 0) any = true;
    return any;
}

}  // namespace nd
