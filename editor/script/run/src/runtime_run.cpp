/*
 * Finds the runtime program from the simulator setting, writes the project's runtime folder into
 * the [Project] Dir key of an .ini file beside that program, and starts the program through the
 * hooks in RunEnv. Both run commands go through PrepareRun, which stops before any start if the
 * program is missing or the .ini cannot be written. Every failure is reported through showError,
 * when it is set, and returned as a RunResult.
 */
#include "nd/script/run/runtime_run.h"

#include <algorithm>

#include "nd/files.h"
#include "nd/ini.h"

namespace nd::script {

std::string RuntimeProgramPath(const RunEnv& env) {
    // An empty setting falls back to kRuntimeProgram; any other setting has its separators
    // normalized first.
    std::string p = env.simulatorDir.empty() ? std::string(kRuntimeProgram) : NormalizeSeparators(PathFromU(env.simulatorDir));
    // A relative setting names a program in the editor's folder, whatever the current folder is.
    if (!p.empty() && p.front() != '/') p = JoinPath(env.appDir, p);
    return p;
}

std::string RuntimeIniPath(const std::string& program) {
    const std::string name = ExtractFileName(program);
    const auto dot = name.rfind('.');
    // Only the file name is searched for a dot, so "/opt/n.d/rt" becomes "/opt/n.d/rt.ini". A name
    // with no dot, or with only a leading one such as ".rt", gets ".ini" appended rather than
    // replaced.
    if (dot == std::string::npos || dot == 0) return program + ".ini";
    return ChangeFileExt(program, ".ini");
}

bool WriteRuntimeFolder(const std::string& iniPath, const std::string& folder, std::string* error) {
    IniFile ini(iniPath);
    if (ini.WriteString(u"Project", u"Dir", FromUtf8(folder))) return true;
    if (error) *error = ini.LastError();
    return false;
}

bool UsesVodAVO(const std::vector<UString>& protocols) {
    // The match is exact and case-sensitive, so "vodavo" does not count, and a protocol listed
    // twice still gives a single true.
    return std::find(protocols.begin(), protocols.end(), UString(kVodAVOProtocol)) != protocols.end();
}

namespace {

void Error(const RunEnv& env, const UString& text) {
    if (env.showError) env.showError(text);
}

// The checks both runs share; the program's path, or empty after the message.
std::string PrepareRun(const RunEnv& env, RunResult& result) {
    const std::string program = RuntimeProgramPath(env);
    // Existence is checked before the .ini is written, so a missing program leaves no settings
    // file behind.
    if (!FileExists(program)) {
        Error(env, kNoRuntimeText);
        result = RunResult::NoProgram;
        return {};
    }
    // An empty runtime folder leaves any existing .ini untouched.
    if (!env.runtimeFolder.empty()) {
        const std::string ini = RuntimeIniPath(program);
        std::string why;
        if (!WriteRuntimeFolder(ini, env.runtimeFolder, &why)) {
            Error(env, u"无法写入运行系统配置文件: " + FromUtf8(ini) + (why.empty() ? UString() : u"\n" + FromUtf8(why)));
            result = RunResult::IniNotWritten;
            return {};
        }
    }
    result = RunResult::Started;
    return program;
}

RunResult Start(const RunEnv& env, std::vector<std::string> argv) {
    // A missing start hook counts as a failed start and shows the same message.
    if (env.start && env.start(argv)) return RunResult::Started;
    Error(env, kRuntimeStartFailedText);
    return RunResult::StartFailed;
}

}  // namespace

RunResult RunRuntime(const RunEnv& env) {
    RunResult r = RunResult::Started;
    const std::string program = PrepareRun(env, r);
    if (program.empty()) return r;
    // The startVodAVO hook runs before the program, at most once, and its result is ignored: the
    // program starts either way.
    if (UsesVodAVO(env.protocols) && env.startVodAVO) env.startVodAVO();
    return Start(env, {program});
}

RunResult RunRuntimeDebug(const RunEnv& env) {
    RunResult r = RunResult::Started;
    const std::string program = PrepareRun(env, r);
    if (program.empty()) return r;
    // The debug run never calls startVodAVO and passes kFullDebugArg as one extra argument.
    return Start(env, {program, kFullDebugArg});
}

}  // namespace nd::script
