/*
 * Starts the editor's helper programs and stops the runtime system. StartHelperProgram checks that
 * the program exists, launches it and shows any failure in an error box with the program and its
 * reason. KillRuntime finds the runtime as the process owning its named mutex, asks the confirm
 * callback and stops it through that lock; KillRuntimeAsking supplies the yes/no question and the
 * messages.
 */
#include "nd/maker/Programs.h"

#include <chrono>

#include "nd/files.h"
#include "nd/maker/Startup.h"
#include "nd/namedmutex.h"
#include "nd/process.h"
#include "nd/ui/msgbox.h"

namespace nd::maker {

bool StartHelperProgram(const std::vector<std::string>& argv) {
    std::string why;
    // An empty argument list fails without any message.
    if (argv.empty()) return false;
    // A name without a folder is looked up on PATH (xdg-open); a path must be a file.
    const bool onPath = argv.front().find('/') == std::string::npos;
    const bool present = onPath ? FindProgram(argv.front()).has_value() : FileExists(argv.front());
    // A missing program never reaches StartProgram, so why stays empty and the file-missing text
    // below is shown; a failed start shows StartProgram's reason when it gave one.
    if (!present || !StartProgram(argv, &why)) {
        if (why.empty()) why = "文件不存在";
        ui::ShowError(u"无法启动程序: " + FromUtf8(argv.front()) + u"\n" + FromUtf8(why));
        return false;
    }
    return true;
}

bool StartVodAVO(const std::string& appDir, bool hidden) {
    std::vector<std::string> argv{JoinPath(appDir, "NdVodAVO")};
    if (hidden) argv.push_back("-H");
    return StartHelperProgram(argv);
}

bool StartInfoLog(const std::string& appDir) { return StartHelperProgram({JoinPath(appDir, "NdInfoLog")}); }

KillResult KillRuntime(const std::function<bool(long pid)>& confirm) {
    const auto pid = NamedMutexOwner(kRuntimeMutex);
    // With no owner of the mutex nothing is running, and confirm is not called.
    if (!pid) return KillResult::NoneRunning;
    if (!confirm(long(*pid))) return KillResult::Declined;
    // The runtime may have ended between the check and the stop, which counts as NoneRunning; a
    // normal and a forced stop both count as Stopped, any other result as Failed.
    switch (StopProgramByLock(kRuntimeMutex, std::chrono::seconds(5))) {
        case StopResult::NotRunning: return KillResult::NoneRunning;
        case StopResult::Stopped:
        case StopResult::Forced: return KillResult::Stopped;
        default: return KillResult::Failed;
    }
}

KillResult KillRuntimeAsking() {
    const KillResult r = KillRuntime([](long pid) {
        return ui::AskYesNo(u"确认要强制关闭运行系统(进程 " + FromUtf8(std::to_string(pid)) + u")吗?");
    });
    if (r == KillResult::NoneRunning) ui::ShowInfo(u"运行系统没有运行");
    if (r == KillResult::Failed) ui::ShowError(u"无法关闭运行系统");
    return r;
}

}  // namespace nd::maker
