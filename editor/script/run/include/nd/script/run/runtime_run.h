// Starting the runtime on the open project's runtime folder: the program from the
// editor's setting, its settings file pointed at the folder, the simulated PLC beside it
// when a port talks to it, and the debug start. No Qt.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "nd/ustring.h"

namespace nd::script {

// The runtime program's name in the editor's folder when the setting is empty.
inline constexpr const char* kRuntimeProgram = "Nordalune";
// The protocol whose ports need the simulated PLC (compared case-sensitively).
inline constexpr const char16_t* kVodAVOProtocol = u"VodAVO";
// The level name that makes the runtime's information log report everything.
inline constexpr const char* kFullDebugArg = "infoFullDebug";

inline constexpr const char16_t* kNoRuntimeText = u"找不到运行系统";
inline constexpr const char16_t* kRuntimeStartFailedText = u"无法启动运行系统";

// What a start needs from the editor; every start is an argument vector.
struct RunEnv {
    std::string appDir;              // the editor's folder
    UString simulatorDir;            // [Sim] SimulatorDIR: the runtime program, may be empty or relative
    std::string runtimeFolder;       // the open project's runtime folder; empty: leave the settings file
    std::vector<UString> protocols;  // the protocol name of every port of the open project
    std::function<bool(const std::vector<std::string>& argv)> start;
    std::function<bool()> startVodAVO;  // hidden in the tray
    std::function<void(const UString&)> showError;
};

// The runtime program: the setting, or the default name, relative to the editor's folder.
std::string RuntimeProgramPath(const RunEnv& env);
// The program's settings file: its extension replaced by ".ini" (added when it has none).
std::string RuntimeIniPath(const std::string& program);
// Writes [Project] Dir through the settings model, keeping every other section and key.
bool WriteRuntimeFolder(const std::string& iniPath, const std::string& folder, std::string* error = nullptr);
bool UsesVodAVO(const std::vector<UString>& protocols);

enum class RunResult { Started, NoProgram, IniNotWritten, StartFailed };

// The direct run: the program checked, its settings file pointed at the folder, the
// simulated PLC started when a port uses it, then the runtime.
RunResult RunRuntime(const RunEnv& env);
// The same checks and messages, the runtime started with the full information log; the
// simulated PLC is not started.
RunResult RunRuntimeDebug(const RunEnv& env);

}  // namespace nd::script
