/*
 * Launch gives the child stdin, stdout and stderr on pipes (or files), then either forks a copy of
 * the test to run a function or spawns a program with the test's environment plus extras, and
 * keeps only the parent's ends. ReadSome polls one descriptor, appends to outText_ or errText_,
 * and closes the descriptor when that output ends; ReadLine, WaitForError and Finish build on it.
 * status_ marks a child as reaped, stopped or forgotten. Stop, which the destructor calls, ends a
 * child still marked running through nd::StopProgram.
 */
#include "nd/test/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "nd/process.h"

extern char** environ;

namespace nd::test {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 so that poll never gets a negative timeout, which it would take as waiting forever.
std::chrono::milliseconds Left(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

// The test's environment with `extra` added; an entry of the same name is replaced.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s(*e);
        bool replaced = false;
        for (const std::string& x : extra) {
            const size_t eq = x.find('=') + 1;
            if (s.compare(0, eq, x, 0, eq) == 0) replaced = true;
        }
        if (!replaced) env.push_back(s);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Output of the child: a pipe (its read end kept here) or a file.
struct Pipe {
    int fd[2] = {-1, -1};
    // O_CLOEXEC keeps these ends out of spawned programs. The copies dup2 places on 0–2 do not
    // carry the flag.
    bool Open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
    ~Pipe() {
        CloseFd(fd[0]);
        CloseFd(fd[1]);
    }
};

}  // namespace

// A failure to start shows only through Started().
Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    ChildOptions o;
    o.argv = argv;
    o.env = env;
    Start(o);
}

// Destroying a Child stops and reaps any child still running.
Child::~Child() { Stop(); }

// An empty argv is refused before any pipe is made.
bool Child::Start(const ChildOptions& options) { return !options.argv.empty() && Launch(options, nullptr); }

// Passes empty options, so a forked child always writes to the pipes and keeps the test's
// environment unchanged.
bool Child::Fork(const std::function<int()>& body) { return Launch({}, &body); }

bool Child::Launch(const ChildOptions& o, const std::function<int()>* body) {
    // A child not yet reaped or forgotten blocks a new launch. A finished one lets the object be
    // reused, and its old descriptors and text are discarded.
    if (pid_ > 0 && !status_) return false;
    CloseAll();
    outText_.clear();
    errText_.clear();
    status_.reset();
    pid_ = -1;
    Pipe in, out, err;
    if (!in.Open() || !out.Open() || !err.Open()) return false;
    // The named file if there is one, else the pipe's write end. It is -1 when the file fails to
    // open, and then nothing is launched.
    const int outFd = o.outFile.empty() ? out.fd[1] : ::open(o.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // errToOut takes precedence over errInherit, which takes precedence over errFile. The value 2
    // is the test's own standard error.
    const int errFd = o.errToOut     ? outFd
                      : o.errInherit ? 2
                      : o.errFile.empty()
                          ? err.fd[1]
                          : ::open(o.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool filesOpen = outFd >= 0 && errFd >= 0;
    if (filesOpen && body) {
        // Flushing stdio first keeps output buffered in the test from being written a second time
        // by the copy.
        std::fflush(nullptr);  // nothing buffered is written twice
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::dup2(in.fd[0], 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) ::_exit(125);
            ::close(in.fd[1]);  // else its own input never ends
            ::close(out.fd[0]);
            ::close(err.fd[0]);
            // 125 is the exit code when descriptor setup fails or the body throws; catching keeps
            // an exception from unwinding through the copied test.
            int rc = 125;
            try {
                rc = (*body)();
            } catch (...) {
            }
            std::fflush(nullptr);
            ::_exit(rc);
        }
    } else if (filesOpen) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in.fd[0], 0);
        posix_spawn_file_actions_adddup2(&fa, outFd, 1);
        posix_spawn_file_actions_adddup2(&fa, errFd, 2);
        std::vector<std::string> env = Environment(o.env);
        std::vector<char*> a, e;
        // posix_spawn needs char* arrays; the strings stay alive in o.argv and env until the call
        // returns.
        for (const std::string& s : o.argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        for (std::string& s : env) e.push_back(s.data());
        e.push_back(nullptr);
        // a[0] is used as a path directly, with no search of PATH.
        if (::posix_spawn(&pid_, a[0], &fa, nullptr, a.data(), e.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    // Files opened here are closed because the child holds its own copies; pipe ends are left to
    // the Pipe destructors.
    if (outFd >= 0 && outFd != out.fd[1]) ::close(outFd);
    // errFd is closed only when it was opened here: it is not 2, not a pipe end and not shared
    // with outFd.
    if (errFd > 2 && errFd != err.fd[1] && errFd != outFd) ::close(errFd);
    if (pid_ <= 0) {
        pid_ = -1;
        return false;
    }
    // The parent keeps stdin's write end and the outputs' read ends. The -1 values swapped in
    // leave the child's ends for the Pipe destructors to close.
    std::swap(in_, in.fd[1]);
    std::swap(out_, out.fd[0]);
    std::swap(err_, err.fd[0]);
    return true;
}

void Child::Send(const std::string& text) {
    for (size_t done = 0; in_ >= 0 && done < text.size();) {
        const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
        // An interrupted write is retried; any other error, or a write of zero bytes, stops
        // sending without a report.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
}

void Child::CloseInput() { CloseFd(in_); }

void Child::Signal(int sig) {
    if (pid_ > 0 && !status_) ::kill(pid_, sig);
}

// True only when bytes were appended. A timeout or poll error gives false and keeps fd; end of
// output or a read error closes fd and sets it to -1, so later calls return at once.
bool Child::ReadSome(int& fd, std::string& into, std::chrono::milliseconds timeout) {
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, int(timeout.count()));
    } while (rc < 0 && errno == EINTR);
    if (rc <= 0) return false;
    char buf[4096];
    ssize_t n;
    do {
        n = ::read(fd, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        CloseFd(fd);  // the end of this output
        return false;
    }
    into.append(buf, size_t(n));
    return true;
}

std::optional<std::string> Child::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Lines already buffered are returned before reading, so several lines that arrived in one
        // chunk come back without waiting.
        if (const size_t nl = outText_.find('\n'); nl != std::string::npos) {
            std::string line = outText_.substr(0, nl);
            outText_.erase(0, nl + 1);
            return line;
        }
        const auto left = Left(deadline);
        // Text without a final '\n' when the output closes is never returned as a line.
        if (left.count() == 0 || !ReadSome(out_, outText_, left)) return std::nullopt;
    }
}

bool Child::WaitForError(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (errText_.find(text) == std::string::npos) {
        const auto left = Left(deadline);
        if (left.count() == 0 || !ReadSome(err_, errText_, left)) return false;
    }
    return true;
}

int Child::Finish(std::string* out, std::string* err, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    CloseInput();
    // Both outputs at once: a child blocked on a full pipe would never end.
    while ((out_ >= 0 || err_ >= 0) && Left(deadline).count() > 0) {
        // poll ignores an entry whose descriptor is -1, so one output can end before the other.
        pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        const int rc = ::poll(p, 2, int(Left(deadline).count()));
        if (rc < 0 && errno != EINTR) break;
        if (rc <= 0) continue;
        // At end of output, revents is set and ReadSome's read gets 0, so it closes that
        // descriptor; the loop ends once both are closed.
        if (p[0].revents) ReadSome(out_, outText_, 0ms);
        if (p[1].revents) ReadSome(err_, errText_, 0ms);
    }
    if (pid_ > 0 && !status_) {
        // WaitProgram gets only the time left: with a 60 s timeout and 59 s spent reading, it
        // waits 1 s before the child is stopped.
        if (auto code = nd::WaitProgram(pid_, Left(deadline)))
            status_ = *code;
        else
            Stop(1s);  // it already overran its time
    }
    if (out) *out = outText_;
    if (err) *err = errText_;
    // -1 when the child was stopped, forgotten or never started.
    return status_.value_or(-1);
}

void Child::Stop(std::chrono::milliseconds timeout) {
    CloseInput();
    if (pid_ > 0 && !status_) {
        nd::StopProgram(pid_, timeout);
        // -1 because what StopProgram reports is not kept as an exit code.
        status_ = -1;
    }
    CloseAll();
}

void Child::Forget() {
    // Marks the child done so that Stop and the destructor send no signal to a pid that may have
    // been reused.
    if (pid_ > 0 && !status_) status_ = -1;
}

void Child::CloseAll() {
    CloseFd(in_);
    CloseFd(out_);
    CloseFd(err_);
}

RunResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              std::chrono::milliseconds timeout) {
    Child c(argv, env);
    RunResult r;
    // A program that could not start keeps status -1 and empty output.
    if (!c.Started()) return r;
    r.status = c.Finish(&r.out, &r.err, timeout);
    return r;
}

}  // namespace nd::test
