// The project compiler: turns the open project into the runtime folder ("RunTime" in the
// project folder), one step per manager, every problem posted to the compile manager.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "nd/script/compile_msg.h"
#include "nd/ustring.h"

class CNdPicDoc;

namespace nd {
class TDeviceMgr;
class TDictMgr;
class TIOCfgMgr;
class IIODataSlot;
namespace shell {
class TNdPrjClass;
class TLanguageMgr;
}  // namespace shell
namespace alarms {
class TAlarmMgr;
class TNltMgr;
class TRecpMgr;
class TUserGrpUIMgr;
class TVarLogMgr;
}  // namespace alarms
namespace script {
class TAppScriptMgr;
struct SchdBridgeEnv;
}
namespace picedit {
class TPicUIMgr;
class TPicUI;
}  // namespace picedit
}  // namespace nd

namespace nd::compile {

// The managers one compilation works over; a missing one is reported as an error of its step.
struct CompileSources {
    shell::TNdPrjClass* prj = nullptr;
    shell::TLanguageMgr* languages = nullptr;
    TDeviceMgr* devices = nullptr;
    TDictMgr* dict = nullptr;
    TIOCfgMgr* io = nullptr;
    alarms::TAlarmMgr* alarms = nullptr;
    alarms::TNltMgr* nlt = nullptr;
    script::TAppScriptMgr* scripts = nullptr;
    alarms::TRecpMgr* recipes = nullptr;
    alarms::TUserGrpUIMgr* users = nullptr;
    alarms::TVarLogMgr* varLogs = nullptr;
    picedit::TPicUIMgr* pictures = nullptr;
};

// The managers of the project's slots; the ones the project does not hold stay none.
CompileSources SourcesOf(shell::TNdPrjClass& prj);

// What the schedule step got from the schedule library.
struct ScheduleResult {
    enum Kind { NotAvailable, Compiled, Failed, Unreadable };
    Kind kind = NotAvailable;
    UString errors;  // the library's messages, one per line, when Failed
};

// The neighbours of the compiler; every default is the real one.
struct CompileHooks {
    // The runtime's single-instance mutex is held.
    std::function<bool()> runtimeRunning;
    // The information box.
    std::function<void(const UString&)> showInfo;
    // Compiles the project folder's schedule; none: not available.
    std::function<ScheduleResult(const std::string& prjDir)> compileSchedule;
    // Opens the schedule editor and asks it to show its errors.
    std::function<void()> showScheduleErrors;
    // Milliseconds of a steady clock, and the wall-clock time as "hh:nn:ss".
    std::function<int64_t()> clockMs;
    std::function<UString()> timeOfDay;
    std::function<bool(const std::string& folder, const std::string& owner)> deleteDirectory;
    std::function<void(int ms)> sleepMs;
    // Fills the variable-reference tree from the usage records.
    std::function<void(script::TCompileMgr&)> buildVarRefTree;
    // The bitmap library notes an image shown at w x h; none: no library, every id is refused.
    std::function<bool(int32_t id, int32_t w, int32_t h)> noteImageUse;
};

struct CompileContext {
    CompileSources src;
    CompileHooks hooks;
};

// Elapsed milliseconds as "nn分ss秒", one second added.
UString FormatCompileTime(int64_t ms);

// False, after the information box, while the runtime runs.
bool CheckRuntimeClosed(CompileContext& ctx);
// Recreates the output folder (three delete tries 200 ms apart) and the runtime-data folder.
bool PrepareOutputFolders(script::TCompileMgr& mgr, CompileContext& ctx);

// The schedule step's result through the schedule library over the bridge's project
// (its AppSchedule.schd, made from the installation's template when missing).
ScheduleResult CompileScheduleByLibrary(script::SchdBridgeEnv env);
// The bridge of a project without windows: its script list, no schedule editor.
script::SchdBridgeEnv HeadlessSchdEnv(const CompileSources& src, const std::string& appDir);

// The whole compilation; true when it ended without errors. The output folder is deleted
// when any error (levels 3 and 4) was posted, also when a step threw.
bool Compile(script::TCompileMgr& mgr, CompileContext& ctx);
// The open project's compilation with the real managers and neighbours; none: false.
bool CompileOpenProject();

// The driver's own steps.
bool CompileIOVars(script::TCompileMgr& mgr, CompileContext& ctx);
bool CompileNltTables(script::TCompileMgr& mgr, CompileContext& ctx);
bool CompileDataLog(script::TCompileMgr& mgr, CompileContext& ctx);
bool CompileImageLib(script::TCompileMgr& mgr, CompileContext& ctx);

// The picture step: every picture of the list, then one ".frm" each in the output folder.
bool CompilePictures(script::TCompileMgr& mgr, CompileContext& ctx);
bool CompilePicture(script::TCompileMgr& mgr, CompileContext& ctx, picedit::TPicUI& pic);
// The start, stop and cycle scripts of a picture.
bool CheckPicScripts(script::TCompileMgr& mgr, CompileContext& ctx, CNdPicDoc& pic);

}  // namespace nd::compile
