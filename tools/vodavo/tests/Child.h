// A child process owned by a test: started from an argument vector, its output read
// through pipes, stopped by its own pid.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace nd::vodavo::test {

class Child {
public:
    // extraEnv: "NAME=value" entries added to (or replacing in) the test's environment.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {}) {
        int out[2], err[2];
        // If a pipe cannot be made, the constructor returns with pid_ at -1, so Started reports
        // false.
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The pipes are close-on-exec, so in the child only the dup2 copies on descriptors 1 and 2
        // stay open.
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, err[1], 2);
        std::vector<std::string> env;
        // An inherited entry is dropped when its text up to and including '=' matches an extra
        // entry's. The extras are then appended, so "XDG_RUNTIME_DIR=/x" replaces the inherited
        // value, while "PATH=" never matches "PATH2=".
        for (char** e = environ; *e; ++e) {
            const std::string s(*e);
            bool replaced = false;
            for (const auto& x : extraEnv)
                if (s.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0) replaced = true;
            if (!replaced) env.push_back(s);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> a, e;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        for (auto& s : env) e.push_back(s.data());
        e.push_back(nullptr);
        // posix_spawn does no PATH search, so argv[0] must be the program's path.
        if (posix_spawn(&pid_, a[0], &fa, nullptr, a.data(), e.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        ::close(err[1]);
        // The parent's write ends were closed just before, so reads reach end of file once the
        // child exits.
        out_ = out[0];
        err_ = err[0];
    }
    ~Child() {
        // A child still running at destruction is killed and reaped before its pipes are closed.
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        if (out_ >= 0) ::close(out_);
        if (err_ >= 0) ::close(err_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0; }

    // The next line of standard output, or nothing when the output ends or timeoutMs passes.
    std::optional<std::string> ReadLine(int timeoutMs = 10000) {
        // One deadline covers every read. The newline is not part of the returned line, and a
        // final line without '\n' is never returned.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const size_t nl = outText_.find('\n');
            if (nl != std::string::npos) {
                std::string line = outText_.substr(0, nl);
                outText_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(out_, outText_, static_cast<int>(left.count()))) return std::nullopt;
        }
    }
    // Everything still to come on both outputs, then the exit status (-1 when killed).
    int Finish(std::string* out = nullptr, std::string* err = nullptr) {
        // Standard output is drained to its end before standard error, each read waiting up to 60
        // s; a status already reaped is reused.
        while (ReadSome(out_, outText_, 60000)) {
        }
        while (ReadSome(err_, errText_, 60000)) {
        }
        const int rc = Wait();
        if (out) *out = outText_;
        if (err) *err = errText_;
        return rc;
    }
    void Signal(int sig) {
        if (pid_ > 0 && !status_) ::kill(pid_, sig);
    }
    // Reads standard error until it holds text (the tools announce readiness there).
    bool WaitForError(const std::string& text, int timeoutMs = 10000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // Searches all standard error read so far, so text an earlier call already saw matches
        // again at once.
        while (errText_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(err_, errText_, static_cast<int>(left.count()))) return false;
        }
        return true;
    }
    const std::string& ErrorText() const { return errText_; }

private:
    // One poll and at most one read of 4096 bytes. It returns false on time-out, end of file or
    // error; a hangup wakes poll, and read then returns 0.
    static bool ReadSome(int fd, std::string& into, int timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        into.append(buf, static_cast<size_t>(n));
        return true;
    }
    int Wait() {
        // The status is cached so the child is reaped only once; Signal and the destructor leave a
        // reaped pid alone.
        if (status_) return *status_;
        int st = 0;
        ::waitpid(pid_, &st, 0);
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return *status_;
    }
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    std::string outText_, errText_;
    std::optional<int> status_;
};

// Runs a program to its end; its exit status and output.
struct RunResult {
    int status = -1;
    std::string out, err;
};
// status stays -1 when the program could not be started.
inline RunResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    Child c(argv, env);
    RunResult r;
    if (!c.Started()) return r;
    r.status = c.Finish(&r.out, &r.err);
    return r;
}

}  // namespace nd::vodavo::test
