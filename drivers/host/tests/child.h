// Child processes for the tests: started from an argument vector, owned by the fixture,
// stopped by their own pid.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace nd::testing {

// ND_BIN_DIR and ND_SOURCE_DIR from the environment, else the build's own folders.
inline std::string BinDir() {
    const char* v = std::getenv("ND_BIN_DIR");
    return v && *v ? v : ND_DEFAULT_BIN_DIR;
}
// The folder of the running test program (the tests folder, where the test peers are).
inline std::string TestDir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p(buf, n > 0 ? size_t(n) : 0);
    return p.substr(0, p.rfind('/'));
}
inline std::string SourceDir() {
    const char* v = std::getenv("ND_SOURCE_DIR");
    return v && *v ? v : ND_DEFAULT_SOURCE_DIR;
}

class Child {
public:
    // Starts argv[0] with stdin and stdout on pipes (stdoutFile: into that file instead)
    // and stderr into errFile (empty: inherited; "-": the stdout pipe).
    bool Start(const std::vector<std::string>& argv, const std::string& errFile = {}, const std::string& outFile = {}) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        if (outFile.empty())
            posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        else
            posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errFile == "-")
            posix_spawn_file_actions_adddup2(&fa, out[1], 2);
        else if (!errFile.empty())
            posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        int rc = posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
        if (rc != 0) pid_ = -1;
        return rc == 0;
    }
    ~Child() { Stop(); }

    void Send(const std::string& s) {
        if (in_ >= 0 && write(in_, s.data(), s.size()) < 0) {
        }
    }
    // The next line of its stdout within timeoutMs.
    std::optional<std::string> ReadLine(int timeoutMs) { return ReadLineFrom(out_, buf_, timeoutMs); }

    static std::optional<std::string> ReadLineFrom(int fd, std::string& buf, int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (auto nl = buf.find('\n'); nl != std::string::npos) {
                std::string line = buf.substr(0, nl);
                buf.erase(0, nl + 1);
                return line;
            }
            int left =
                int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                        .count());
            if (left <= 0) return std::nullopt;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            char c[512];
            ssize_t n = read(fd, c, sizeof c);
            if (n <= 0) return std::nullopt;
            buf.append(c, size_t(n));
        }
    }

    int Wait() {
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void Stop() {
        if (in_ >= 0) close(in_);
        in_ = -1;
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (out_ >= 0) close(out_);
        out_ = -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buf_;
};

}  // namespace nd::testing
