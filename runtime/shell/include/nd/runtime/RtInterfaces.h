// What the runtime's core asks of the world around it: message boxes, timers, the
// clock, power control, and the stores that later parts of the runtime fill in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nd/datetime.h"
#include "nd/ustring.h"

namespace nd::rt {

enum class BoxIcon { None, Error };

// Loading-time boxes carry the caption "Nordalune" and the frame as owner.
class IRtMessages {
public:
    virtual ~IRtMessages() = default;
    virtual void Message(const UString& caption, const UString& text, BoxIcon icon) = 0;
    virtual bool AskYesNo(const UString& caption, const UString& text) = 0;
};

class ITimerHost {
public:
    virtual ~ITimerHost() = default;
    virtual void StartTimer(int id, int64_t periodMs) = 0;
    virtual void StopTimer(int id) = 0;
    virtual bool TimerRunning(int id) const = 0;
};

class IClock {
public:
    virtual ~IClock() = default;
    virtual SYSTEMTIME LocalTime() const = 0;
    virtual int64_t UnixSeconds() const = 0;
    virtual uint64_t TickMs() const = 0;  // monotonic
};

class SystemClock final : public IClock {
public:
    SYSTEMTIME LocalTime() const override;
    int64_t UnixSeconds() const override;
    uint64_t TickMs() const override;
};

// Exit modes 1 and 2 of the exit script.
class IPowerControl {
public:
    virtual ~IPowerControl() = default;
    virtual bool PowerOff(std::string* error) = 0;
    virtual bool Restart(std::string* error) = 0;
};

// The real-time database as far as the shell writes it: system variables by number.
class IRealDB {
public:
    virtual ~IRealDB() = default;
    virtual void SetSysInt(int var, int64_t value) = 0;
    virtual void SetSysText(int var, const UString& value) = 0;
    virtual void ClearUseFlags(uint32_t /*mask*/) {}
    virtual void SetUseFlag(int /*var*/, uint32_t /*flag*/) {}
};

// The stores of the frame that later parts of the runtime build. Each load step answers
// the code its store gives (0 success); the defaults stand in until then.
class IRuntimeStores {
public:
    virtual ~IRuntimeStores() = default;
    // Loading, in the order of the frame's load sequence.
    virtual bool LoadPictures() { return true; }
    virtual int LoadBitmaps() { return 0; }
    virtual int LoadDevices() { return 0; }
    virtual void CloseComm() {}  // ports closed, devices and ports deleted, drivers released
    virtual int LoadVarDB(int /*language*/) { return 0; }
    virtual int LoadVarIO() { return 0; }
    virtual int LoadUsers() { return 0; }
    virtual int LoadAlarmGroups() { return 0; }
    virtual int LoadAlarms() { return 0; }
    virtual bool OpenAlarmDB() { return true; }
    virtual bool LoadVarLogs() { return true; }
    virtual bool OpenDataRecDB() { return true; }
    virtual bool OpenEventDB() { return true; }
    virtual void AddEvent(int /*type*/, int /*user*/, double /*oleTime*/) {}
    virtual int LoadScripts() { return 0; }
    virtual int LoadAlarmSend() { return 0; }
    virtual void StartPorts() {}
    virtual void WriteStartValues() {}
    virtual void RunStartScript() {}
    virtual void LoadSchedule() {}
    // The tick.
    virtual void DrainPorts(int /*elapsedMs*/) {}
    virtual void TickAnimations(int /*elapsedMs*/) {}
    virtual void RunTimerScripts() {}
    virtual void RunCyclicScripts(int /*elapsedMs*/) {}
    virtual void PurgeExpired() {}
    virtual void RunDueSchedule(double /*oleTime*/) {}
    virtual void RecordDataGroups(int /*elapsedMs*/) {}
    virtual void CommitStores() {}
    virtual void RedrawPictures() {}
    virtual void ProcessAlarmDelays() {}
    virtual bool AlarmDelayTimerRunning() { return false; }
    // Users.
    virtual UString UserName(int /*user*/) { return {}; }
    virtual int LogOffMinutes(int /*user*/) { return 0; }
    virtual int CurrentUser() { return 0; }
    virtual void LogOff() {}
    virtual int LogOn() { return 0; }  // 1 when a user logged on
    virtual void ChangePassword() {}
    virtual void RefreshLanguageTexts() {}
    // Closing, after the picture windows.
    virtual void RunExitScript() {}
    virtual void CloseDataRecDB() {}
    virtual void CloseAlarmDB() {}
    virtual void CloseEventDB() {}
    virtual void SaveOnExit() {}
    virtual void FreeAll() {}
};

}  // namespace nd::rt

namespace nd::rt {

// Rectangles with right and bottom outside, as Windows has them.
struct RtRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    int64_t Area() const { return Empty() ? 0 : int64_t(right - left) * (bottom - top); }
    RtRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    RtRect Intersect(const RtRect& o) const;
    bool operator==(const RtRect&) const = default;
};

// One element of a picture window as the registrations see it.
struct RtElement {
    RtRect rect;  // live update rectangle, in the window's client coordinates
    bool input = false;
    bool hiddenByLink = false;  // an input element whose visibility link hides it
    bool animated = false;
    bool historyTrend = false;
    bool realtimeTrend = false;
    bool alarmWindow = false;
    bool eventWindow = false;
    std::vector<int> vars;       // variables its links read
    std::vector<int> trendVars;  // variables a real-time trend's pens read
};

class IPictureWindow {
public:
    virtual ~IPictureWindow() = default;
    virtual bool Shown() const = 0;
    virtual RtRect WindowRect() const = 0;  // in the frame's client coordinates
    virtual const std::vector<RtElement>& Elements() const = 0;
    virtual std::vector<int> ScriptVars() const { return {}; }  // open, cyclic and close scripts
    virtual bool HasCyclicScript() const { return false; }
    // The main tick's share of the cyclic script: runs it when its period is due.
    virtual void RunCyclicScript(int /*elapsedMs*/) {}
    // Redraws the dynamic elements that meet `region` and do not lie wholly inside
    // `inner`; both in the window's client coordinates.
    virtual void RedrawRegion(const RtRect& /*region*/, const RtRect& /*inner*/) {}
    // Draws an element in the look of a press state (1 focus, 2 and 4 pressed, 3 dragged).
    virtual void DrawPress(size_t /*element*/, int /*pressState*/) {}
    // Ends a press before a modal step: the window gets the pointer release of the press
    // or repeat being handled.
    virtual void ReleasePress() {}
};

// The open pictures (the picture list builds them).
class IPictureWindows {
public:
    virtual ~IPictureWindows() = default;
    virtual bool ShowPicture(const UString& name) = 0;  // false: not in the picture list
    virtual void CloseAll() = 0;                        // top first, close scripts run
    virtual void ApplyLanguage() {}
    virtual std::vector<IPictureWindow*> TopFirst() = 0;  // child windows in Z order
    virtual void ReleaseCapture() {}                      // the pointer, held by a press
};

class NoPictureWindows final : public IPictureWindows {
public:
    bool ShowPicture(const UString&) override { return false; }
    void CloseAll() override {}
    std::vector<IPictureWindow*> TopFirst() override { return {}; }
};

// True when some part of `r` lies outside every rectangle of `covered`.
bool PartlyUncovered(const RtRect& r, const std::vector<RtRect>& covered);

}  // namespace nd::rt
