// A child process owned by a test: started from an argument vector (never a shell) or as
// a forked copy of the test running a function, its input and output on pipes, and always
// reaped: every wait is bounded, and a child that outlives it is asked to end, then killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nd::test {

using namespace std::chrono_literals;

struct ChildOptions {
    std::vector<std::string> argv;  // argv[0] a path
    std::vector<std::string> env;   // "NAME=value", added to or replacing the test's own
    std::string outFile;            // standard output into this file instead of the pipe
    std::string errFile;            // standard error into this file instead of its pipe
    bool errToOut = false;          // standard error on the standard output pipe
    bool errInherit = false;        // standard error stays the test's own
};

class Child {
public:
    Child() = default;
    explicit Child(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // False when the program could not be started (or a child still runs).
    bool Start(const ChildOptions& options);
    // Runs `body` in a forked copy of this program, which ends with its result and never
    // returns into the test; its standard output and error are the pipes, as for Start.
    bool Fork(const std::function<int()>& body);

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // Standard input; CloseInput is the end of input.
    void Send(const std::string& text);
    void CloseInput();
    void Signal(int sig);

    // The next line of standard output, or nothing when the output ends or the time passes.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = 10s);
    // Reads standard error until it holds `text`.
    bool WaitForError(const std::string& text, std::chrono::milliseconds timeout = 10s);
    const std::string& ErrorText() const { return errText_; }

    // Reads both outputs to their end and reaps the child: its exit code, 128 + the signal
    // that ended it, or -1 when it did not end within the time (it is then stopped).
    int Finish(std::string* out = nullptr, std::string* err = nullptr, std::chrono::milliseconds timeout = 60s);
    // Stops a child still running (SIGTERM, SIGKILL after the time) and reaps it.
    void Stop(std::chrono::milliseconds timeout = 5s);
    // The test reaped the child itself (through the pid): nothing is left to wait for.
    void Forget();

private:
    bool Launch(const ChildOptions& options, const std::function<int()>* body);
    bool ReadSome(int& fd, std::string& into, std::chrono::milliseconds timeout);
    void CloseAll();

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string outText_, errText_;
    std::optional<int> status_;
};

// Runs a program to its end within the time; its exit code (as Finish) and output.
struct RunResult {
    int status = -1;
    std::string out, err;
};
RunResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
              std::chrono::milliseconds timeout = 60s);

}  // namespace nd::test
