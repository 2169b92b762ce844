/*
 * Loads the application scripts from AppScript.dat: start, exit, timers, variable-change handlers,
 * hot keys, condition events and named user scripts. Each is compiled, and the variables it uses
 * get a use flag. OnTimer drives timers and the keep-true and keep-false events from tick time,
 * and OnVarChanged runs change handlers and edge events. OnHotKey and RunNamedScript dispatch on
 * demand. enabled_ gates timer, event, change and hot-key scripts but not the start, exit or named
 * ones. The second part implements RuntimeScriptHost: setting the system clock, opening a file,
 * and forwarding some builtin functions to callbacks.
 */
#include "nd/process/AppScript.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "nd/files.h"
#include "nd/process.h"
#include "nd/process/AppScriptStores.h"
#include "nd/mfc_archive.h"
#include "nd/numtext.h"
#include "nd/process/RealDB.h"
#include "nd/script/builtin_functions.h"

namespace nd::rt {

namespace {

// Variable whose discrete attribute 3 is read into enabled_ before loading and set to 1 after a
// successful load.
constexpr int kEnableVar = 13;

// Suffix is 1-based: i = 0 gives "TimerScript1".
UString Numbered(const char16_t* what, size_t i) { return what + IntToText(int64_t(i + 1)); }

}  // namespace

UString ReadLinkText(CArchive& ar) {
    UString text = ar.ReadExprString();
    int32_t tokens = 0;
    ar >> tokens;
    // Only link text without precompiled tokens is accepted; a nonzero count throws, which Read
    // turns into failure.
    if (tokens != 0) throw CArchiveException(CArchiveException::generic, "precompiled tokens");
    return text;
}

ScriptToken* CompileAndMarkScript(CRealDB& db, const UString& text, int trigger, const UString& owner) {
    if (text.empty()) return nullptr;
    ScriptToken* t = CompileScript(text.c_str(), owner);
    // Trigger 9 to 11 marks kUsePicture, 15 marks kUseScripts, and every other trigger marks
    // kUseSysScript.
    const uint16_t flag = (trigger >= 9 && trigger <= 11) ? kUsePicture : trigger == 15 ? kUseScripts : kUseSysScript;
    std::vector<uint16_t> vars;
    CollectScriptVars(t, vars);
    for (uint16_t n : vars)
        if (n < 60000 && db.Valid(n)) db.SetUseFlags(n, uint16_t(db.Entry(n).useFlags | flag));
    return t;
}

ScriptToken* CScript::Compile(const UString& text, int trigger, const UString& owner) {
    return CompileAndMarkScript(db_, text, trigger, owner);
}

int CScript::Load(const std::string& projectDir) {
    // Clears the system-script marks first so variables that no script uses any more lose them.
    db_.ClearUseFlags(kUseSysScript);
    const auto path = ResolveExisting(projectDir + "AppScript.dat");
    if (!path) return 0;
    if (db_.Valid(kEnableVar)) enabled_ = db_.GetBoolAttr(kEnableVar, 3);
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(*path, bytes)) return 1;
    if (!Read(bytes)) return 1;
    // Only a successful read reaches here, turning scripts on and mirroring that into the
    // variable.
    enabled_ = 1;
    if (db_.Valid(kEnableVar)) db_.SetDiscreteValue(kEnableVar, 3, 1, 1);
    // Resets tick state so the first OnTimer counts zero elapsed time.
    lastTick_ = 0;
    ticked_ = false;
    return 0;
}

bool CScript::Read(const std::vector<uint8_t>& bytes) {
    try {
        CArchive ar(bytes);
        int32_t n[5];
        // Five counts, in the order of the loops below: timers, variable changes, hot keys, events
        // and users; any negative count fails.
        for (int32_t& c : n) {
            ar >> c;
            if (c < 0) return false;
        }
        start_.Reset(Compile(ReadLinkText(ar), 1, u"StartScript"));
        exit_.Reset(Compile(ReadLinkText(ar), 3, u"ExitScript"));
        for (int32_t i = 0; i < n[0]; ++i) {
            Timer t;
            ar >> t.period;
            t.script.Reset(Compile(ReadLinkText(ar), 2, Numbered(u"TimerScript", size_t(i))));
            timers_.push_back(std::move(t));
        }
        for (int32_t i = 0; i < n[1]; ++i) {
            VarChange v;
            const UString name = ReadLinkText(ar);
            // The name is compiled as an expression only to learn which variable and attribute it
            // names; a plain variable defaults to attribute 3.
            ScriptToken* target = CompileScript(name.c_str(), u"DataChange " + name);
            if (target[0].kind == tokVariable || target[0].kind == tokAttribute) {
                v.var = target[0].Word(0);
                v.attr = target[0].kind == tokAttribute ? target[0].Word(1) : 3;
                db_.SetUseFlags(v.var, uint16_t(db_.Entry(v.var).useFlags | kUseScripts));
            }
            FreeScript(target);
            v.script.Reset(Compile(ReadLinkText(ar), 5, u"DataChange " + name));
            varChanges_.push_back(std::move(v));
        }
        for (int32_t i = 0; i < n[2]; ++i) {
            HotKey h;
            ar >> h.key >> h.group;
            h.script.Reset(Compile(ReadLinkText(ar), 4, Numbered(u"HotKeyScript", size_t(i))));
            hotKeys_.push_back(std::move(h));
        }
        for (int32_t i = 0; i < n[3]; ++i) {
            Event e;
            ar >> e.kind >> e.period;
            const UString owner = Numbered(u"EventScript", size_t(i));
            e.condition.Reset(Compile(ReadLinkText(ar), 15, owner));
            // The condition's variables are kept so that OnVarChanged re-evaluates only events
            // that read the changed variable.
            CollectScriptVars(e.condition.Tokens(), e.vars);
            e.script.Reset(Compile(ReadLinkText(ar), 5, owner));
            events_.push_back(std::move(e));
        }
        for (int32_t i = 0; i < n[4]; ++i) {
            User u;
            u.name = ar.ReadCString();
            u.script.Reset(Compile(ReadLinkText(ar), 14, u.name));
            users_.push_back(std::move(u));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void CScript::RunStartScript() {
    if (start_.Compiled()) RunScript(start_.Tokens(), 1);
}

void CScript::RunExitScript() {
    if (exit_.Compiled()) RunScript(exit_.Tokens(), 3);
}

// Gives 1 for a nonzero numeric result and 0 otherwise; a text result sets isText and gives 0.
int CScript::Truth(const ScriptToken* condition, bool& isText) {
    ScriptValue* v = EvalExpr(condition);
    isText = v->type == svString;
    const int truth = !isText && v->Number() != 0;
    FreeScriptValue(v);
    return truth;
}

void CScript::OnTimer() {
    const uint64_t now = clock_.TickMs();
    // Milliseconds since the previous call, capped at INT32_MAX; the first call after Load counts
    // 0.
    const int32_t elapsed = ticked_ ? int32_t(std::min<uint64_t>(now - lastTick_, INT32_MAX)) : 0;
    lastTick_ = now;
    ticked_ = true;
    for (Timer& t : timers_) {
        t.elapsed = int32_t(std::min<int64_t>(int64_t(t.elapsed) + elapsed, INT32_MAX));
        // Fires once the total reaches the period: with period 1000 and 400 ms ticks it fires at
        // 1200, and the extra 200 is dropped by the reset.
        if (t.elapsed < t.period) continue;
        t.elapsed = 0;
        // Timers keep counting while scripts are disabled; only the run is skipped.
        if (t.script.Compiled() && enabled_) RunScript(t.script.Tokens(), 2);
    }
    for (Event& e : events_) {
        if (e.kind != trgKeepTrue && e.kind != trgKeepFalse) continue;
        bool isText;
        const int truth = Truth(e.condition.Tokens(), isText);
        if (isText) continue;
        // A change of truth restarts the count without running anything.
        if (truth != e.lastTruth) {
            e.lastTruth = truth;
            e.elapsed = 0;
            continue;
        }
        if ((e.kind == trgKeepTrue) != (truth != 0)) continue;
        e.elapsed = int32_t(std::min<int64_t>(int64_t(e.elapsed) + elapsed, INT32_MAX));
        // Must exceed the period: with period 1000 and 500 ms ticks, the totals after a change are
        // 500, 1000 and then 1500, which fires.
        if (e.elapsed <= e.period) continue;
        e.elapsed = 0;
        if (enabled_) RunScript(e.script.Tokens(), 5);
    }
}

void CScript::OnVarChanged(int var, int attr) {
    for (VarChange& v : varChanges_) {
        // busy stops a handler from re-entering when its own script changes the same variable;
        // only the first matching handler runs.
        if (v.var == 0 || v.var != var || v.attr != attr || v.busy) continue;
        v.busy = 1;
        if (enabled_) RunScript(v.script.Tokens(), 5);
        v.busy = 0;
        break;
    }
    for (Event& e : events_) {
        if (e.kind != trgTrue && e.kind != trgFalse && e.kind != trgChange) continue;
        if (std::find(e.vars.begin(), e.vars.end(), uint16_t(var)) == e.vars.end()) continue;
        bool isText;
        const int truth = Truth(e.condition.Tokens(), isText);
        // Only transitions count; text results are ignored and leave lastTruth unchanged.
        if (isText || truth == e.lastTruth) continue;
        e.lastTruth = truth;
        if (e.busy) {
            e.busy = 0;  // the record's own script changed it
            continue;
        }
        e.busy = 1;
        // trgChange runs on every transition, trgTrue when the condition becomes nonzero, and
        // trgFalse when it becomes zero.
        const bool run = e.kind == trgChange || (e.kind == trgTrue) == (truth != 0);
        if (enabled_ && run) RunScript(e.script.Tokens(), 5);
        e.busy = 0;
    }
}

// Runs the first user script with that name, whether or not scripts are enabled.
void CScript::RunNamedScript(const UString& name) {
    for (User& u : users_)
        if (u.name == name) {
            RunScript(u.script.Tokens(), 14);
            return;
        }
}

bool CScript::OnHotKey(uint16_t keyCode, bool shift, bool ctrl, bool alt, const std::function<bool(uint16_t)>& access) {
    if (!enabled_) return false;
    // The low 13 bits of the code plus the modifier flags must equal the stored key, so Ctrl+F1
    // does not trigger an entry stored as F1.
    const uint16_t key = uint16_t((keyCode & 0x1FFF) | (shift ? hkShift : 0) | (ctrl ? hkCtrl : 0) | (alt ? hkAlt : 0));
    for (HotKey& h : hotKeys_) {
        if (h.key != key) continue;
        // The first matching key consumes the press and returns true even when access refuses its
        // group.
        if (!access || access(h.group)) RunScript(h.script.Tokens(), 4);
        return true;
    }
    return false;
}

void CScript::Clear() {
    start_.Reset(nullptr);
    exit_.Reset(nullptr);
    timers_.clear();
    hotKeys_.clear();
    varChanges_.clear();
    events_.clear();
    users_.clear();
    enabled_ = 0;
}

}  // namespace nd::rt

// ---- the runtime's script host ----

namespace nd::rt {

// mktime reads the fields as local time and lets it decide DST; invalid fields give EINVAL,
// otherwise the result is 0 or clock_settime's errno.
int RuntimeScriptHost::SetLocalTime(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d;
    tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == std::time_t(-1)) return EINVAL;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);  // the milliseconds are kept
    const timespec to{t, now.tv_nsec};
    return clock_settime(CLOCK_REALTIME, &to) == 0 ? 0 : errno;
}

bool RuntimeScriptHost::StartApp(const UString& file) {
    // One argument to the opener: the text never passes through a shell.
    return StartDetachedProgram({"xdg-open", ToUtf8(file)}).has_value();
}

void RuntimeScriptHost::Forward(int row, const std::vector<UString>& texts, const std::vector<double>& numbers) {
    // Both lookups are done once; each name starts three consecutive rows, and the offset 0 to 2
    // is passed on.
    static const int show = script::FindBuiltinFunction(u"ShowPicture", 11);
    static const int clearAlarms = script::FindBuiltinFunction(u"AlarmRecClear", 13);
    if (row >= show && row <= show + 2) {
        if (picture && !texts.empty()) picture(row - show, texts[0]);
    } else if (row >= clearAlarms && row <= clearAlarms + 2) {
        // A count of days beyond any store's age deletes everything anyway.
        if (histories && !numbers.empty() && numbers[0] >= 0)
            histories->ClearRecords(row - clearAlarms, int(std::min(numbers[0], 1e6)));
    }
}

}  // namespace nd::rt
