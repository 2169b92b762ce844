// The runtime without its window: project loading, the main tick and the system
// variables, users' timers, storage warnings, the registrations of the open pictures
// and the close sequence. The frame drives it; tests drive it on a fake clock.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "nd/runtime/LanguageMgr.h"
#include "nd/runtime/NdRes.h"
#include "nd/runtime/NltMgr.h"
#include "nd/runtime/RtHelpers.h"
#include "nd/runtime/RtInterfaces.h"
#include "nd/runtime/Startup.h"

namespace nd::rt {

enum FrameTimer : int { kTimerTick = 20, kTimerRepeat = 10, kTimerAlarmDelay = 100, kTimerLogOff = 40 };
constexpr uint64_t kStorageWarnGapMs = 1800000;

struct Registrations {
    struct Entry {
        IPictureWindow* window;
        size_t element;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> inputs, animated, historyTrends, realtimeTrends, alarmWindows, eventWindows;
    struct Open {
        IPictureWindow* window;
        RtRect overlap;  // in the window's client coordinates
    };
    std::vector<Open> openWindows;
    std::vector<IPictureWindow*> cyclic;
    void Clear() { *this = {}; }
};

// The window commands of the frame's system menu and caption.
enum class SysCommand { Size, Move, Minimize, Maximize, NextWindow, PrevWindow, TaskList, Restore, Close, Other };
struct SysCommandAnswer {
    bool beep = false;
    bool handle = true;  // false: the command is dropped
};

struct RuntimeEnv {
    const ResLibrary& res;
    IRtMessages& ui;
    ITimerHost& timers;
    const IClock& clock;
    IRuntimeStores& stores;
    IRealDB& db;
    IPictureWindows& pictures;
    IPowerControl& power;
    std::function<void(UStringView text, int level)> log;  // the application's info-log client
    std::function<void()> hideFrame;
};

class RuntimeCore {
public:
    RuntimeCore(RuntimeEnv env, RtFolders folders, RtOptions options);

    const RtOptions& Options() const { return opt_; }
    const RtFolders& Folders() const { return folders_; }
    CLanguageMgr& Languages() { return lang_; }
    const CNltMgr& Tables() const { return nlt_; }

    // The load sequence; false after the step that ended it (its message shown).
    bool LoadProject();
    void OpenStartPictures();

    void OnTimer(int id);
    void Tick();
    int64_t TickCount() const { return ticks_; }

    void OnUserCommand(int id);
    bool UserCommandActive() const { return userCommand_; }
    // The operator action writing at the moment: 0 none, 1 discrete input, 2 numeric
    // input, 4 text input, 8 button script, 32 slider drag. The event log tells operator
    // changes from the others by it.
    int ActionCode() const { return actionCode_; }
    void SetActionCode(int code) { actionCode_ = code; }
    // An operator's write: the code is held while `write` runs and 0 after.
    void RunOperatorWrite(int code, const std::function<void()>& write);
    int CurrentUser() const { return env_.stores.CurrentUser(); }
    void OnUserChanged(int previous, int next);
    void AutoLogOff();
    void OnStorageFull(int kind);
    void SetLanguage(UStringView code);
    // Moving and sizing are refused under ForbidTaskSwitch, closing under
    // ForbidExitRuntime (with a beep); minimising, maximising, restoring and switching
    // windows beep and go on.
    SysCommandAnswer OnSysCommand(SysCommand c, bool hasMaximizeBox) const;
    // The time (code bits 0..3) or the date (bits 4..7) in the current language's picture;
    // `out` is left alone when the code has no such bits.
    void FormatTimeText(UString& out, const SYSTEMTIME& st, int code) const { lang_.FormatTimeText(out, st, code); }
    void FormatDateText(UString& out, const SYSTEMTIME& st, int code) const { lang_.FormatDateText(out, st, code); }

    // The folder of the export target `name` (empty when none; no target is configured).
    void GetOemPath(UStringView name, UString& out) const { rt::GetOemPath(oemPaths_, name, out); }

    bool RebuildRegistrations(const RtRect& client);
    // The tick's step for the windows with a cyclic script.
    void RunPictureCyclicScripts(int elapsedMs);
    const Registrations& Regs() const { return regs_; }

    // A picture window was hidden, closed or moved away from `former` (frame client
    // coordinates): every open window that it does not leave covered by its overlap
    // redraws that part.
    void RedrawUncovered(const RtRect& former);

    // The pointer and key input's press: 0 none, 1 focus, 2 button pressed by the pointer,
    // 3 slider dragged, 4 button pressed by a key. A rebuild keeps a press whose element
    // is still registered in the same window and ends any other.
    struct PressState {
        int state = 0;
        IPictureWindow* window = nullptr;
        size_t element = 0;
    };
    void SetPress(int state, IPictureWindow* window, size_t element) { press_ = {state, window, element}; }
    const PressState& Press() const { return press_; }
    void EndPress();

    // The close sequence; false when refused (ForbidExitRuntime, or already closing).
    // A desktop log-out ends the session whatever the option says.
    bool Close(bool sessionEnding = false);
    bool Closed() const { return closing_; }
    void SetExitMode(int mode) { exitMode_ = mode; }
    // A script's exit: ends a pending press, lifts ForbidExitRuntime and keeps the mode
    // when one was given (-1: none); the frame then posts its close.
    void ExitRuntime(int mode);
    void SetForbidExit(bool on) { opt_.ForbidExitRuntime = on; }

private:
    void Box(int stringId);
    void BoxWithFile(int stringId, const char16_t* file);
    void ErrorBox() { env_.ui.Message(kAppCaption, {}, BoxIcon::Error); }
    bool FailAfterComm();

    RuntimeEnv env_;
    RtFolders folders_;
    RtOptions opt_;
    CLanguageMgr lang_;
    CNltMgr nlt_;
    Registrations regs_;
    PressState press_;
    std::vector<OemPath> oemPaths_;
    bool commLoaded_ = false;
    int64_t ticks_ = 0;
    bool havePrev_ = false;
    SYSTEMTIME prev_{};
    int64_t startUnix_ = 0;
    bool userCommand_ = false;
    int actionCode_ = 0;
    bool storageShown_ = false;
    std::array<uint64_t, 3> storageWarned_{};
    std::array<bool, 3> storageEver_{};
    bool closing_ = false;
    int exitMode_ = 0;
    bool rebuildPending_ = false;
};

}  // namespace nd::rt
