/*
 * Runs the project once the shell has started. LoadProject brings the stores up in a fixed order,
 * and a failure after the devices were opened closes them again. OnTimer drives the periodic tick,
 * alarm delays and automatic log-off. Close shuts everything down and may then power off or
 * restart. RebuildRegistrations works out, window by window from the top, which elements can still
 * be seen and registers them, and RedrawUncovered later uses the overlaps it kept. The flags
 * closing_, userCommand_ and storageShown_ guard against re-entry.
 */
#include "nd/runtime/RuntimeCore.h"

#include <algorithm>

#include "nd/numtext.h"

namespace nd::rt {

// An empty result is normalized to the default rectangle, so results compare equal however they
// failed to overlap.
RtRect RtRect::Intersect(const RtRect& o) const {
    RtRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    return r.Empty() ? RtRect{} : r;
}

namespace {

// At the first rectangle from index from that overlaps r, r is split into up to four bands around
// the overlap, and each band is tried only against the later rectangles. Example: r = (0,0,10,10)
// under (0,0,10,5) leaves the bottom band (0,5,10,10), which no later rectangle covers, so the
// answer is true.
bool Uncovered(const RtRect& r, const std::vector<RtRect>& covered, size_t from) {
    if (r.Empty()) return false;
    for (size_t i = from; i < covered.size(); ++i) {
        const RtRect c = r.Intersect(covered[i]);
        if (c.Empty()) continue;
        // What is left of r beside c: up to four bands, each tried against the rest.
        const RtRect parts[4] = {{r.left, r.top, r.right, c.top},
                                 {r.left, c.bottom, r.right, r.bottom},
                                 {r.left, c.top, c.left, c.bottom},
                                 {c.right, c.top, r.right, c.bottom}};
        for (const RtRect& p : parts)
            if (Uncovered(p, covered, i + 1)) return true;
        return false;
    }
    return true;
}

bool SameSecond(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}
bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

}  // namespace

bool PartlyUncovered(const RtRect& r, const std::vector<RtRect>& covered) { return Uncovered(r, covered, 0); }

// ---- RuntimeCore ----

RuntimeCore::RuntimeCore(RuntimeEnv env, RtFolders folders, RtOptions options)
    : env_(std::move(env)), folders_(std::move(folders)), opt_(std::move(options)) {
    lang_.SetProjectDir(folders_.project);
    startUnix_ = env_.clock.UnixSeconds();
}

void RuntimeCore::Box(int stringId) { env_.ui.Message(kAppCaption, env_.res.String(stringId), BoxIcon::Error); }

void RuntimeCore::BoxWithFile(int stringId, const char16_t* file) {
    // The resource text serves as the printf-style format, and file fills its %s.
    env_.ui.Message(kAppCaption, CrtFormat(env_.res.String(stringId).c_str(), file), BoxIcon::Error);
}

// A step after the devices ended loading: what the devices step opened is closed again,
// so no port or driver thread outlives the failed start.
bool RuntimeCore::FailAfterComm() {
    if (commLoaded_) env_.stores.CloseComm();
    commLoaded_ = false;
    return false;
}

bool RuntimeCore::LoadProject() {
    IRuntimeStores& s = env_.stores;
    if (!s.LoadPictures()) return false;
    s.LoadBitmaps();
    // A non-zero device code also closes whatever communication it opened. Codes 1 to 6, 8, 10 and
    // 11 show messages 400 to 410, and any other code fails without a message.
    if (const int code = s.LoadDevices(); code != 0) {
        s.CloseComm();
        static const std::map<int, int> kText = {{1, 400}, {2, 401}, {3, 402},  {4, 403},
                                                 {5, 404}, {6, 405}, {8, 407}, {10, 409}, {11, 410}};
        if (const auto it = kText.find(code); it != kText.end()) Box(it->second);
        return false;
    }
    // From here on each failure returns through FailAfterComm, so the devices opened above are
    // closed.
    commLoaded_ = true;
    switch (const int r = lang_.SelectLanguage(opt_.RunDefLang)) {
        case 0: break;
        case kResNoMemory: Box(kResNoMemory); return FailAfterComm();
        case kResFileFormat: BoxWithFile(kResFileFormat, u"MultiLang.Dat"); return FailAfterComm();
        default: (void)r; ErrorBox(); return FailAfterComm();
    }
    lang_.LoadDateFormats();
    if (const int r = s.LoadVarDB(opt_.RunDefLang); r != 0) {
        // Codes 10 to 13 are themselves string numbers of the resource table.
        if (r >= 10 && r <= 13) Box(r);
        else ErrorBox();
        return FailAfterComm();
    }
    s.LoadVarIO();
    if (const int r = s.LoadUsers(); r != 0) {
        if (r == 10 || r == 6300) Box(r);
        else ErrorBox();
        return FailAfterComm();
    }
    if (const int r = s.LoadAlarmGroups(); r != 0) {
        if (r == 10) Box(r);
        else if (r >= 6000 && r <= 6002) BoxWithFile(r, u"AlmGroup.dat");
        else ErrorBox();
        return FailAfterComm();
    }
    if (const int r = s.LoadAlarms(); r != 0) {
        if (r >= 10 && r <= 13) Box(r);
        else ErrorBox();
        return FailAfterComm();
    }
    if (s.AlarmDelayTimerRunning()) env_.timers.StartTimer(kTimerAlarmDelay, 100);
    // When a history database cannot be opened, the user is asked whether to run without it, and
    // answering no stops the start. The data and event databases below follow the same rule.
    if (!s.OpenAlarmDB() && !env_.ui.AskYesNo(kAppCaption, env_.res.String(16))) return FailAfterComm();
    if (!s.LoadVarLogs()) {
        env_.ui.Message(kAppCaption, u"加载数据采集失败！", BoxIcon::None);
        return FailAfterComm();
    }
    if (!s.OpenDataRecDB() && !env_.ui.AskYesNo(kAppCaption, env_.res.String(17))) return FailAfterComm();
    if (s.OpenEventDB()) {
        // Event 8 records the start. A time the converter rejects is recorded as 0.
        s.AddEvent(8, 0, SystemTimeToDateTime(env_.clock.LocalTime()).value_or(0));
    } else if (!env_.ui.AskYesNo(kAppCaption, env_.res.String(18))) {
        return FailAfterComm();
    }
    if (const int r = s.LoadScripts(); r != 0) {
        if (r == 1) Box(100);
        else ErrorBox();
        return FailAfterComm();
    }
    s.LoadAlarmSend();
    nlt_.Load(folders_.project);
    // A TimeBase of 0 starts no tick timer, so Tick never runs.
    if (opt_.TimeBase != 0) env_.timers.StartTimer(kTimerTick, opt_.TimeBase);
    s.StartPorts();
    s.WriteStartValues();
    s.RunStartScript();
    s.LoadSchedule();
    return true;
}

void RuntimeCore::OpenStartPictures() {
    for (const UString& name : ReadStartPictures(folders_.project + "project.ndeprj")) env_.pictures.ShowPicture(name);
}

void RuntimeCore::OnTimer(int id) {
    switch (id) {
        case kTimerTick: Tick(); break;
        case kTimerAlarmDelay: env_.stores.ProcessAlarmDelays(); break;
        case kTimerLogOff: AutoLogOff(); break;
        default: break;
    }
}

// Each tick counts up system variable 17 and passes the time base as elapsed milliseconds to the
// stores and scripts. The clock variables are written only for the parts that changed since the
// last tick. On the first tick prev_ is set to now, so nothing is written until the second
// changes.
void RuntimeCore::Tick() {
    if (closing_) return;
    IRuntimeStores& s = env_.stores;
    const int tb = opt_.TimeBase;
    env_.db.SetSysInt(17, ++ticks_);
    s.DrainPorts(tb);
    s.TickAnimations(tb);
    s.RunTimerScripts();
    s.RunCyclicScripts(tb);
    RunPictureCyclicScripts(tb);
    const SYSTEMTIME now = env_.clock.LocalTime();
    if (!havePrev_) {
        prev_ = now;
        havePrev_ = true;
    }
    if (!SameSecond(now, prev_)) {
        env_.db.SetSysInt(6, now.wSecond);
        env_.db.SetSysInt(16, env_.clock.UnixSeconds() - startUnix_);
        // The day and hour are compared too, so 10:05 on one day and 10:05 on the next still count
        // as a changed minute.
        const bool minuteChanged = !SameDay(now, prev_) || now.wHour != prev_.wHour || now.wMinute != prev_.wMinute;
        if (minuteChanged) env_.db.SetSysInt(5, now.wMinute);
        if (!SameDay(now, prev_) || now.wHour != prev_.wHour) env_.db.SetSysInt(4, now.wHour);
        UString timeText;
        FormatTimeText(timeText, now, fmtLongTime);
        env_.db.SetSysText(8, timeText);
        const bool dayChanged = !SameDay(now, prev_);
        if (dayChanged) {
            env_.db.SetSysInt(3, now.wDay);
            // The year is compared too, because the same month number can come back in a new year.
            if (now.wMonth != prev_.wMonth || now.wYear != prev_.wYear) env_.db.SetSysInt(2, now.wMonth);
            if (now.wYear != prev_.wYear) env_.db.SetSysInt(1, now.wYear);
            UString dateText;
            FormatDateText(dateText, now, fmtLongDate);
            env_.db.SetSysText(7, dateText);
            s.PurgeExpired();
        }
        // prev_ moves on before the schedule is reloaded and run. The reload comes first, so on a
        // new day the new schedule is the one checked.
        prev_ = now;
        if (dayChanged) s.LoadSchedule();
        if (minuteChanged) s.RunDueSchedule(SystemTimeToDateTime(now).value_or(0));
    }
    s.RecordDataGroups(tb);
    s.CommitStores();
    s.RedrawPictures();
}

void RuntimeCore::RunPictureCyclicScripts(int elapsedMs) {
    // A script may hide or close windows, which rebuilds the list: only windows still in it run.
    const std::vector<IPictureWindow*> due = regs_.cyclic;
    for (IPictureWindow* w : due)
        if (std::find(regs_.cyclic.begin(), regs_.cyclic.end(), w) != regs_.cyclic.end()) w->RunCyclicScript(elapsedMs);
}

void RuntimeCore::OnUserCommand(int id) {
    // Blocks a second command while one is still running.
    if (userCommand_) return;
    userCommand_ = true;
    IRuntimeStores& s = env_.stores;
    const int before = s.CurrentUser();
    switch (id) {
        case 10: s.ChangePassword(); break;
        case 11:
            // Only a log-on answering 1 reports a user change, while a log-off always reports one.
            if (s.LogOn() == 1) OnUserChanged(before, s.CurrentUser());
            break;
        case 12:
            s.LogOff();
            OnUserChanged(before, s.CurrentUser());
            break;
        default: break;
    }
    userCommand_ = false;
}

void RuntimeCore::RunOperatorWrite(int code, const std::function<void()>& write) {
    // actionCode_ is visible to whatever write runs and is reset to 0 after it returns.
    actionCode_ = code;
    write();
    actionCode_ = 0;
}

void RuntimeCore::OnUserChanged(int previous, int next) {
    IRuntimeStores& s = env_.stores;
    env_.db.SetSysText(9, s.UserName(s.CurrentUser()));
    const double now = SystemTimeToDateTime(env_.clock.LocalTime()).value_or(0);
    // Event 2 logs off a non-zero previous user only when the user changes. Event 1 logs on any
    // non-zero new user, so logging the same user on again records only event 1. Example: a
    // log-off time of 30 minutes starts a 1,800,000 ms timer.
    if (previous != next && previous != 0) s.AddEvent(2, previous, now);
    if (next != 0) s.AddEvent(1, next, now);
    if (env_.timers.TimerRunning(kTimerLogOff)) env_.timers.StopTimer(kTimerLogOff);
    // Minutes × 60000 in 64 bits: a long log-off time must not wrap into a short one.
    if (const int64_t minutes = s.LogOffMinutes(next); minutes > 0)
        env_.timers.StartTimer(kTimerLogOff, minutes * 60000);
}

void RuntimeCore::AutoLogOff() {
    IRuntimeStores& s = env_.stores;
    const int before = s.CurrentUser();
    s.LogOff();
    // The timer is stopped before OnUserChanged, which restarts it only when the user now signed
    // on has a log-off time.
    env_.timers.StopTimer(kTimerLogOff);
    OnUserChanged(before, s.CurrentUser());
}

void RuntimeCore::OnStorageFull(int kind) {
    // Only one warning box shows at a time across all kinds. Each kind then stays quiet for
    // kStorageWarnGapMs, counted from when its last box closed. Kinds 0 to 2 show strings 90 to
    // 92.
    if (kind < 0 || kind > 2 || storageShown_) return;
    const size_t k = size_t(kind);
    if (storageEver_[k] && env_.clock.TickMs() - storageWarned_[k] < kStorageWarnGapMs) return;
    storageShown_ = true;
    env_.ui.Message(kAppCaption, env_.res.String(90 + kind), BoxIcon::None);
    storageShown_ = false;
    storageEver_[k] = true;
    storageWarned_[k] = env_.clock.TickMs();
}

void RuntimeCore::SetLanguage(UStringView code) {
    const int n = CLanguageMgr::GetLangNumber(code);
    if (n >= kLangCount) return;
    // Texts and pictures are refreshed even when SelectLanguage changed nothing.
    lang_.SelectLanguage(n);
    env_.stores.RefreshLanguageTexts();
    env_.pictures.ApplyLanguage();
}

// Size and Move depend only on ForbidTaskSwitch, Restore only on the maximize box, and Close on
// ForbidExitRuntime. Other gives the default answer.
SysCommandAnswer RuntimeCore::OnSysCommand(SysCommand c, bool hasMaximizeBox) const {
    switch (c) {
        case SysCommand::Size:
        case SysCommand::Move: return {false, !opt_.ForbidTaskSwitch};
        case SysCommand::Minimize:
        case SysCommand::Maximize:
        case SysCommand::NextWindow:
        case SysCommand::PrevWindow:
        case SysCommand::TaskList: return {true, true};
        case SysCommand::Restore: return {hasMaximizeBox, hasMaximizeBox};
        case SysCommand::Close: return {opt_.ForbidExitRuntime, !opt_.ForbidExitRuntime};
        case SysCommand::Other: break;
    }
    return {};
}

// After clearing use flags 0x01 and 0x02, each shown window that is still partly visible in the
// client area is handled in turn. It registers its visible elements for input, animation and
// history trends, flags with 0x01 the variables they and its scripts use, and records its largest
// overlap with a window handled before it. The walk stops once the client area is wholly covered.
// Real-time trends, alarm windows and event windows are registered for every window, shown or not,
// and cyclic scripts for every shown one.
bool RuntimeCore::RebuildRegistrations(const RtRect& client) {
    env_.db.ClearUseFlags(0x01 | 0x02);
    regs_.Clear();
    const auto windows = env_.pictures.TopFirst();
    std::vector<RtRect> covered;
    std::vector<RtRect> registered;  // window rectangles of the open-window list
    for (IPictureWindow* w : windows) {
        if (!w->Shown()) continue;
        const RtRect wr = w->WindowRect();
        if (!PartlyUncovered(wr.Intersect(client), covered)) continue;
        const auto& els = w->Elements();
        // A set, so each variable is flagged once per window.
        std::set<int> seen;
        for (size_t i = 0; i < els.size(); ++i) {
            const RtElement& e = els[i];
            // The element's own rectangle, in frame coordinates and within its window,
            // against everything above it: one seen only in its middle still counts.
            const RtRect r = e.rect.Offset(wr.left, wr.top).Intersect(wr).Intersect(client);
            if (!PartlyUncovered(r, covered)) continue;
            if (e.input && !e.hiddenByLink) regs_.inputs.push_back({w, i});
            if (e.animated) regs_.animated.push_back({w, i});
            if (e.historyTrend) regs_.historyTrends.push_back({w, i});
            for (int v : e.vars) seen.insert(v);
        }
        for (int v : seen) env_.db.SetUseFlag(v, 0x01);
        for (int v : w->ScriptVars()) env_.db.SetUseFlag(v, 0x01);
        RtRect overlap;
        for (const RtRect& o : registered) {
            const RtRect x = wr.Intersect(o);
            // Only the largest overlap is kept, converted to the window's client coordinates
            // below. Example: a window at (100,100,300,300) and an earlier one at (200,0,400,250)
            // give (200,100,300,250), stored as (100,0,200,150).
            if (x.Area() > overlap.Area()) overlap = x;
        }
        regs_.openWindows.push_back({w, overlap.Empty() ? RtRect{} : overlap.Offset(-wr.left, -wr.top)});
        registered.push_back(wr);
        covered.push_back(wr);
        if (!PartlyUncovered(client, covered)) break;
    }
    for (IPictureWindow* w : windows) {
        const auto& els = w->Elements();
        for (size_t i = 0; i < els.size(); ++i) {
            if (els[i].realtimeTrend) {
                regs_.realtimeTrends.push_back({w, i});
                for (int v : els[i].trendVars) env_.db.SetUseFlag(v, 0x02);
            }
            if (els[i].alarmWindow) regs_.alarmWindows.push_back({w, i});
            if (els[i].eventWindow) regs_.eventWindows.push_back({w, i});
        }
        if (w->Shown() && w->HasCyclicScript()) regs_.cyclic.push_back(w);
    }
    // The element being pressed may have gone under another window or with its window;
    // a window no longer listed is not touched.
    if (press_.state != 0) {
        const auto& in = regs_.inputs;
        if (std::find(in.begin(), in.end(), Registrations::Entry{press_.window, press_.element}) != in.end())
            press_.window->DrawPress(press_.element, press_.state);
        else
            EndPress();
    }
    rebuildPending_ = false;
    return true;
}

void RuntimeCore::EndPress() {
    // Only press states 2 to 4 have a capture to release.
    if (press_.state >= 2 && press_.state <= 4) env_.pictures.ReleaseCapture();
    if (env_.timers.TimerRunning(kTimerRepeat)) env_.timers.StopTimer(kTimerRepeat);
    actionCode_ = 0;  // a slider's drag ends with its press
    press_ = {};
}

void RuntimeCore::RedrawUncovered(const RtRect& former) {
    for (const Registrations::Open& o : regs_.openWindows) {
        const RtRect wr = o.window->WindowRect();
        // The overlap is kept in the window's client coordinates: so is the comparison.
        const RtRect region = former.Offset(-wr.left, -wr.top);
        // Windows the former rectangle misses are skipped, and so are windows whose kept overlap
        // contains the whole region. The others redraw the region with their overlap passed along.
        if (region.Intersect({0, 0, wr.right - wr.left, wr.bottom - wr.top}).Empty()) continue;
        if (!o.overlap.Empty() && region.Intersect(o.overlap) == region) continue;
        o.window->RedrawRegion(region, o.overlap);
    }
}

void RuntimeCore::ExitRuntime(int mode) {
    // A held press is released first. Clearing ForbidExitRuntime keeps a following Close from
    // being refused. Mode -1 keeps the exit mode set earlier.
    if (press_.state != 0 && press_.window) press_.window->ReleasePress();
    opt_.ForbidExitRuntime = false;
    if (mode != -1) exitMode_ = mode;
}

bool RuntimeCore::Close(bool sessionEnding) {
    // Refused while already closing, and while exit is forbidden unless the session itself is
    // ending.
    if (closing_ || (opt_.ForbidExitRuntime && !sessionEnding)) return false;
    closing_ = true;
    IRuntimeStores& s = env_.stores;
    if (env_.hideFrame) env_.hideFrame();
    env_.timers.StopTimer(kTimerTick);
    if (s.AlarmDelayTimerRunning()) env_.timers.StopTimer(kTimerAlarmDelay);
    // Pictures close and the exit script runs before communication and the databases close. Event
    // 16 is written while the event database is still open, and only then is data saved and freed.
    env_.pictures.CloseAll();
    s.RunExitScript();
    s.CloseComm();
    s.CloseDataRecDB();
    s.CloseAlarmDB();
    s.AddEvent(16, s.CurrentUser(), SystemTimeToDateTime(env_.clock.LocalTime()).value_or(0));
    s.CloseEventDB();
    s.SaveOnExit();
    s.FreeAll();
    std::string why;
    bool ok = true;
    // Exit mode 1 powers off and mode 2 restarts. A failure is logged at level 5 with the reason
    // text.
    if (exitMode_ == 1) ok = env_.power.PowerOff(&why);
    else if (exitMode_ == 2) ok = env_.power.Restart(&why);
    if (!ok && env_.log)
        env_.log(CrtFormat(exitMode_ == 1 ? u"关机失败: %S" : u"重新启动失败: %S", why.c_str()), 5);
    return true;
}

}  // namespace nd::rt
