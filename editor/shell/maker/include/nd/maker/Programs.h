// The helper programs the editor starts and the runtime it may stop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "nd/ustring.h"

namespace nd::maker {

// Starts a program from an argument vector; a program that cannot be started is
// reported as "无法启动程序: " with its path and the reason. False then.
bool StartHelperProgram(const std::vector<std::string>& argv);

// The simulated PLC (hidden start: "-H") and the information logger of the installation.
bool StartVodAVO(const std::string& appDir, bool hidden);
bool StartInfoLog(const std::string& appDir);

enum class KillResult { NoneRunning, Declined, Stopped, Failed };

// Stops only the runtime that holds the runtime's lock, by its pid, after `confirm`
// (given the pid) agreed; says when none runs.
KillResult KillRuntime(const std::function<bool(long pid)>& confirm);
// The same with the editor's questions and messages.
KillResult KillRuntimeAsking();

}  // namespace nd::maker
