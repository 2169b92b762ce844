// Child programs: started from an argument vector (never through a shell) with a
// failure to start reported, and stopped by asking first (SIGTERM runs the program's
// normal close sequence), forcing only after a time-out.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace nd {

// Starts argv[0] (searched on PATH when it holds no "/") with the given arguments.
// On failure returns nothing, sets `error` and reports the error (nd::ReportError).
std::optional<pid_t> StartProgram(const std::vector<std::string>& argv, std::string* error = nullptr);

// Starts a program nobody waits for (an opener, a viewer): a background thread reaps it
// when it ends, so a long run does not collect one zombie per start.
std::optional<pid_t> StartDetachedProgram(const std::vector<std::string>& argv, std::string* error = nullptr);

// Waits for a child started by StartProgram; its exit code, or 128 + signal number
// when a signal ended it; nothing when it still runs after the time-out.
std::optional<int> WaitProgram(pid_t pid, std::chrono::milliseconds timeout);

// Starts a program, waits for it and gives its exit code; nothing when it could not be
// started or did not end within the time-out (it is then stopped).
std::optional<int> RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                              std::string* error = nullptr);

// The full path of a program found on PATH (or the name itself when it holds a "/"
// and is executable); nothing when there is none.
std::optional<std::string> FindProgram(const std::string& name);

enum class StopResult {
    NotRunning,  // no such process
    Stopped,     // ended after SIGTERM
    Forced,      // still there after the time-out, killed
    Refused,     // not a process of the current user
    Failed,      // could not be signalled or did not end even after SIGKILL
};

StopResult StopProgram(pid_t pid, std::chrono::milliseconds timeout);

// Stops the process that holds the named mutex, by the pid in its lock file.
StopResult StopProgramByLock(const std::string& mutexName, std::chrono::milliseconds timeout);

// The receiving side of a graceful stop. From the first call on, SIGTERM and SIGINT no
// longer end the process at once: they make the returned descriptor readable, and the
// program's UI loop, which watches it, runs its normal close sequence. Every call gives
// the same descriptor; -1 when it cannot be set up.
int StopRequestFd();
// Empties the descriptor; true when a stop was requested since the last call.
bool ConsumeStopRequest();

}  // namespace nd
