// Recording stand-ins for the runtime core's surroundings.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "nd/runtime/RuntimeCore.h"
#include "nd/runtime/SysVarRecorder.h"

namespace rtt {

using namespace nd::rt;
using nd::UString;

// Records every message and question in call order. Questions are stored with BoxIcon::None and
// question set.
struct Ui final : IRtMessages {
    struct Shown {
        UString caption, text;
        BoxIcon icon;
        bool question;
    };
    std::vector<Shown> shown;
    std::deque<bool> answers;  // Yes/No, in order; an unexpected question answers No
    void Message(const UString& c, const UString& t, BoxIcon i) override { shown.push_back({c, t, i, false}); }
    bool AskYesNo(const UString& c, const UString& t) override {
        shown.push_back({c, t, BoxIcon::None, true});
        // With no answer queued, the question counts as No.
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

// running maps each live timer id to its last interval, so starting an id again replaces that
// interval. log keeps every start and stop as text in order, including a stop for an unknown id.
struct Timers final : ITimerHost {
    std::map<int, int64_t> running;
    std::vector<std::string> log;
    void StartTimer(int id, int64_t ms) override {
        running[id] = ms;
        log.push_back("start " + std::to_string(id) + " " + std::to_string(ms));
    }
    void StopTimer(int id) override {
        running.erase(id);
        log.push_back("stop " + std::to_string(id));
    }
    bool TimerRunning(int id) const override { return running.count(id) != 0; }
};

struct Clock final : IClock {
    // Wall time, Unix milliseconds and tick count are separate values; tests set them directly or
    // move all three through Advance.
    nd::SYSTEMTIME now{2026, 3, 0, 14, 10, 0, 0, 0};
    int64_t unixMs = 1000000000;
    uint64_t tick = 5000;
    nd::SYSTEMTIME LocalTime() const override { return now; }
    // Integer division, so the initial 1000000000 ms reads as 1000000 seconds.
    int64_t UnixSeconds() const override { return unixMs / 1000; }
    uint64_t TickMs() const override { return tick; }
    // Moves the wall clock by ms (whole days and seconds through the day count).
    void Advance(int64_t ms) {
        // One day is 86400000 ms, so Advance(3600000) adds 1/24 to the day count.
        const double t = *nd::SystemTimeToDateTime(now) + double(ms) / 86400000.0;
        now = *nd::DateTimeToSystemTime(t);
        tick += uint64_t(ms);
        unixMs += ms;
    }
};

// Every request is noted. With ok false the request fails and, when given a place for it, reports
// "refused".
struct Power final : IPowerControl {
    std::vector<std::string> asked;
    bool ok = true;
    bool PowerOff(std::string* e) override {
        asked.push_back("off");
        if (!ok && e) *e = "refused";
        return ok;
    }
    bool Restart(std::string* e) override {
        asked.push_back("restart");
        if (!ok && e) *e = "refused";
        return ok;
    }
};

// Every call noted by name; results by step name.
struct Stores final : IRuntimeStores {
    std::vector<std::string> calls;
    std::map<std::string, int> result;  // step name -> code (absent: success)
    // The current user id, 0 for none; LogOff clears it and a successful LogOn sets it to
    // logOnUser.
    int user = 0;
    // Read through operator[], so a user with no entry reads 0 minutes and gains an entry.
    std::map<int, int> logOffMinutes;
    int logOnUser = 0;
    struct Event {
        int type, user;
    };
    std::vector<Event> events;

    // Notes the call, then returns the code set for that name, or the default ok when none is set.
    int R(const char* name, int ok = 0) {
        calls.push_back(name);
        const auto it = result.find(name);
        return it == result.end() ? ok : it->second;
    }
    void N(const char* name) { calls.push_back(name); }
    // Boolean steps default to 1, so they succeed unless the test sets their name to 0. Int steps
    // default to 0.
    bool LoadPictures() override { return R("pictures", 1) != 0; }
    int LoadBitmaps() override { return R("bitmaps"); }
    int LoadDevices() override { return R("devices"); }
    void CloseComm() override { N("closecomm"); }
    int LoadVarDB(int) override { return R("vardb"); }
    int LoadVarIO() override { return R("vario"); }
    int LoadUsers() override { return R("users"); }
    int LoadAlarmGroups() override { return R("almgroups"); }
    int LoadAlarms() override { return R("alarms"); }
    bool alarmDelays = false;  // the alarms loaded use delays
    bool AlarmDelayTimerRunning() override { return alarmDelays; }
    bool OpenAlarmDB() override { return R("alarmdb", 1) != 0; }
    bool LoadVarLogs() override { return R("varlogs", 1) != 0; }
    bool OpenDataRecDB() override { return R("datarecdb", 1) != 0; }
    bool OpenEventDB() override { return R("eventdb", 1) != 0; }
    // Only the type and user are kept; the time argument is dropped.
    void AddEvent(int type, int u, double) override {
        N("event");
        events.push_back({type, u});
    }
    int LoadScripts() override { return R("scripts"); }
    int LoadAlarmSend() override { return R("alarmsend"); }
    void StartPorts() override { N("startports"); }
    void WriteStartValues() override { N("startvalues"); }
    void RunStartScript() override { N("startscript"); }
    void LoadSchedule() override { N("schedule"); }
    void DrainPorts(int) override { N("drain"); }
    void TickAnimations(int) override { N("animate"); }
    void RunTimerScripts() override { N("timerscripts"); }
    void RunCyclicScripts(int) override { N("cyclic"); }
    void PurgeExpired() override { N("purge"); }
    void RunDueSchedule(double) override { N("due"); }
    void RecordDataGroups(int) override { N("record"); }
    void CommitStores() override { N("commit"); }
    void RedrawPictures() override { N("redraw"); }
    // User 0 has an empty name, and any other n is "user<n>".
    UString UserName(int u) override { return u ? u"user" + nd::FromUtf8(std::to_string(u)) : UString(); }
    int LogOffMinutes(int u) override { return logOffMinutes[u]; }
    int CurrentUser() override { return user; }
    void LogOff() override {
        N("logoff");
        user = 0;
    }
    int LogOn() override {
        N("logon");
        // With logOnUser 0 the log-on fails and the current user stays as it was.
        if (!logOnUser) return 0;
        user = logOnUser;
        return 1;
    }
    void RunExitScript() override { N("exitscript"); }
    void CloseDataRecDB() override { N("closedatarec"); }
    void CloseAlarmDB() override { N("closealarm"); }
    void CloseEventDB() override { N("closeevent"); }
    void SaveOnExit() override { N("saveonexit"); }
    void FreeAll() override { N("freeall"); }
};

struct Pictures final : IPictureWindows {
    std::vector<UString> shown;
    // Filled by the tests; TopFirst hands the pointers back in the order given.
    std::vector<IPictureWindow*> windows;
    int closed = 0;
    int captureReleased = 0;
    void ReleaseCapture() override { ++captureReleased; }
    // Every picture request succeeds and is recorded by name.
    bool ShowPicture(const UString& n) override {
        shown.push_back(n);
        return true;
    }
    void CloseAll() override { ++closed; }
    std::vector<IPictureWindow*> TopFirst() override { return windows; }
};

// One core with everything recorded, over a project folder.
struct Rig {
    ResLibrary res;
    Ui ui;
    Timers timers;
    Clock clock;
    Stores stores;
    SysVarDB db;
    Pictures pictures;
    Power power;
    std::vector<std::pair<UString, int>> logged;
    std::vector<std::string> order;  // hide, pictures and stores in one sequence
    RtFolders folders;
    RtOptions options;
    // Declared last, so it is destroyed first, before the members passed to it.
    std::unique_ptr<RuntimeCore> core;

    // The string table comes from ND_BIN_DIR. By default the project folder does not exist.
    explicit Rig(std::string projectDir = "/nonexistent/", RtOptions o = {}) {
        res.Load(ND_BIN_DIR);
        folders.project = std::move(projectDir);
        options = o;
        Make();
    }
    // Builds a core over the same recorders with the current folders and options. Calling it again
    // after changing them replaces the old core.
    void Make() {
        // Log lines go to logged with their level. The hide callback writes "hide" into
        // stores.calls, so it lines up with the store steps.
        core = std::make_unique<RuntimeCore>(
            RuntimeEnv{res, ui, timers, clock, stores, db, pictures, power,
                       [this](nd::UStringView t, int l) { logged.emplace_back(UString(t), l); },
                       [this] { stores.calls.push_back("hide"); }},
            folders, options);
    }
};

}  // namespace rtt
