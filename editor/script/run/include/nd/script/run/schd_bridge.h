// The editor's side of the schedule: the schedule editor started on the project's file,
// the file compiled and unlocked through the schedule library (bound by name), and the
// compile request to a running schedule editor. No Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nd/script/compile_msg.h"
#include "nd/ustring.h"

namespace nd::script {

inline constexpr const char* kSchdFileName = "AppSchedule.schd";
inline constexpr const char* kSchdTemplate = "IDATA/AppSchedule.INIT";
inline constexpr const char* kSchdScriptList = "ScriptList.txt";
inline constexpr const char* kSchdLibrary = "libNdSchdEx.so";
inline constexpr const char* kSchdEditorProgram = "NdSchdEditor";
// The schedule editor's window class and its request to compile and show the errors.
inline constexpr const char* kSchdEditorClass = "TfrmSchdMain";
inline constexpr uint32_t WM_SCHD_COMPILE = 1026;

// The schedule library's four calls used here, bound by name.
class SchdLibrary {
public:
    SchdLibrary();
    ~SchdLibrary();
    SchdLibrary(const SchdLibrary&) = delete;
    SchdLibrary& operator=(const SchdLibrary&) = delete;

    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const;
    void* Create(const UString& path) const;
    void Close(void* handle) const;
    // The library's error text (null: empty); the library's string is freed.
    UString Compile(void* handle) const;
    bool ChangePass(void* handle, double stamp, const UString& password) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

struct SchdBridgeEnv {
    std::string projectDir;  // ends with "/"
    std::string appDir;      // holds the library, the template and the schedule editor
    std::function<bool(const std::string& path)> writeScriptList;
    std::function<bool(const std::vector<std::string>& argv)> start;
    std::function<void(const UString&)> showError;
    std::function<void(const UString&)> showInfo;
    std::function<bool(const UString&)> askYesNo;
    // Posts the compile request to the schedule editor's window class; false when none listens.
    std::function<bool()> notifyEditor;
    std::function<double()> now;  // local time as a day count
};

struct SchdCompileResult {
    enum State { Compiled, Failed, Unreadable, NoLibrary };
    State state = Compiled;
    std::vector<UString> errors;  // Failed: one per schedule message; otherwise the reason
    std::string copyTo;           // where the compiled file was to go, empty for no copy
    bool copied = false;
};

class TSchdBridge {
public:
    explicit TSchdBridge(SchdBridgeEnv env);
    ~TSchdBridge();

    std::string ScheduleFile() const { return env_.projectDir + kSchdFileName; }
    // Creates the schedule file from the installation's template unless it exists.
    bool EnsureScheduleFile() const;

    // "-l" and the schedule file as separate arguments.
    void StartSchdEditor();
    // The library's messages; Unreadable when the file did not open. With `copyTo`, a
    // clean compile copies the schedule file there (overwriting). Errors start the
    // schedule editor and ask it to show them.
    SchdCompileResult CompileSchedule(const std::string& copyTo = {});
    bool NotifySchdEditorCompile();
    // Asks first; says whether the library cleared it.
    bool ClearSchdPassword();

private:
    bool Library(std::string& why);
    SchdBridgeEnv env_;
    SchdLibrary lib_;
};

// The compile messages of the schedule step for a result.
std::vector<TCompileMsg> ScheduleStepMessages(const SchdCompileResult& r);

// An environment with the platform's start and the editor's message boxes.
SchdBridgeEnv DefaultSchdEnv(std::string projectDir, std::string appDir,
                             std::function<bool(const std::string& path)> writeScriptList);

// The open project's environment, installed by the editor (the compiler's schedule step
// and the project tree use it); nothing while no project is open or none is installed.
using SchdEnvSource = std::function<std::optional<SchdBridgeEnv>()>;
SchdEnvSource SetSchdEnvSource(SchdEnvSource source);
std::optional<SchdBridgeEnv> ProjectSchdEnv();
// The project tree's schedule node and its command.
void StartProjectSchdEditor();

// The posted compile request (message 1026 to the schedule editor's window class).
bool PostSchdCompileRequest();

}  // namespace nd::script
