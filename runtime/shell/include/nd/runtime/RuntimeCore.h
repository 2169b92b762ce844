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
    void OnUserChanged(int previous, int next);
    void AutoLogOff();
    void OnStorageFull(int kind);
    void SetLanguage(UStringView code);

    bool RebuildRegistrations(const RtRect& client);
    const Registrations& Regs() const { return regs_; }

    // The close sequence; false when refused (ForbidExitRuntime, or already closing).
    // A desktop log-out ends the session whatever the option says.
    bool Close(bool sessionEnding = false);
    bool Closed() const { return closing_; }
    void SetExitMode(int mode) { exitMode_ = mode; }
    void SetForbidExit(bool on) { opt_.ForbidExitRuntime = on; }

private:
    void Box(int stringId);
    void BoxWithFile(int stringId, const char16_t* file);
    void ErrorBox() { env_.ui.Message(kAppCaption, {}, BoxIcon::Error); }
    bool FailAfterComm();
    UString FormatDate(const SYSTEMTIME& st) const;

    RuntimeEnv env_;
    RtFolders folders_;
    RtOptions opt_;
    CLanguageMgr lang_;
    CNltMgr nlt_;
    Registrations regs_;
    bool commLoaded_ = false;
    int64_t ticks_ = 0;
    bool havePrev_ = false;
    SYSTEMTIME prev_{};
    int64_t startUnix_ = 0;
    bool userCommand_ = false;
    bool storageShown_ = false;
    std::array<uint64_t, 3> storageWarned_{};
    std::array<bool, 3> storageEver_{};
    bool closing_ = false;
    int exitMode_ = 0;
    bool rebuildPending_ = false;
};

}  // namespace nd::rt
