/*
 * Turns variable changes into alarm records. LoadAlarms reads the definitions from Alarm.Dat,
 * attaches an alarm block to each matching database variable and keeps a list of those variables
 * per kind. The checks compare each new value with the block's limit, deviation and rate settings,
 * and the block holds the current level. A transition either acts at once or waits in one of two
 * pending lists that ProcessAlarmDelays counts down. Each raise, recovery and acknowledgement goes
 * through the sinks to the store, the dispatcher and the SMS sender, and updates the variable's
 * alarm and acknowledgement state.
 */
#include "nd/process/AlarmEngine.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "nd/datetime.h"
#include "nd/files.h"
#include "nd/numtext.h"

namespace nd::rt {

namespace {

// Alarm.Dat holds four int32 counts (all records, then real, integer and discrete) followed by
// 256-byte records.
constexpr size_t kHeadBytes = 16, kRecordBytes = 256;
// These bits in a block's alarmFlags switch on the delay, the limit dead zone and the deviation
// dead zone.
constexpr uint16_t kDelayFlag = 0x1000, kDeadFlag = 0x2000, kDevDeadFlag = 0x4000;
// Indexed by level: limit levels 1 to 4 are LL, L, H and HH, and deviation levels 1 and 2 are high
// and low; index 0 has no bit.
constexpr uint16_t kLimitBits[5] = {0, kAlmLL, kAlmL, kAlmH, kAlmHH};
constexpr uint16_t kDevBits[3] = {0, kAlmDevH, kAlmDevL};

// Reads by copy, because record offsets need not be aligned for T.
template <class T>
T Field(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Truncation toward zero that no double can push out of range.
int32_t ToInt(double d) {
    // NaN fails d == d and gives 0; 3.9 gives 3, -3.9 gives -3, and 1e10 clamps to INT32_MAX.
    if (!(d == d)) return 0;
    if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(d);
}

// Gives a double the block's value type: integer blocks go through ToInt, and real blocks take the
// value unchanged.
template <class T>
T As(double v) {
    if constexpr (std::is_same_v<T, int32_t>) return ToInt(v);
    else return v;
}

// The threshold of a limit level, read from the block at the moment a delayed entry fires.
template <class T>
double LevelLimit(const NumAlarmBlock<T>& b, int level) {
    switch (level) {
        case 1: return double(b.LL);
        case 2: return double(b.L);
        case 3: return double(b.H);
        case 4: return double(b.HH);
        default: return 0;
    }
}

// Deviation level 1 is the high band and level 2 the low one, matching kDevBits.
template <class T>
double DevLimit(const NumAlarmBlock<T>& b, int level) {
    return level == 1 ? b.devH : level == 2 ? b.devL : 0;
}

}  // namespace

// The SMS sender formats fields through this engine and sends through sinks_.smsSend, which is
// read at each call; when it is unset, nothing is sent.
CAlarmEngine::CAlarmEngine(CRealDB& db, CAlarmGroupTree& groups) : db_(db), groups_(groups), send_(groups) {
    send_.SetFormatter([this](const AlarmRecord& r, int column) { return FormatAlarmField(r, column); });
    send_.SetSender([this](UStringView d, UStringView t, UStringView text) {
        if (sinks_.smsSend) sinks_.smsSend(d, t, text);
    });
}

// The copy into dir_ and the group tree's copy come before the move into the sender.
void CAlarmEngine::SetProjectDir(std::string dir) {
    dir_ = dir;
    groups_.SetProjectDir(dir);
    send_.SetProjectDir(std::move(dir));
}

// An injected clock wins over the system clock. The result is a date-time counted in days
// (CheckRate scales differences by 86400), and 0 when the local time does not convert.
double CAlarmEngine::Now() const {
    const IClock& c = clock_ ? *clock_ : systemClock_;
    return SystemTimeToDateTime(c.LocalTime()).value_or(0);
}

void CAlarmEngine::Log(const UString& text) const {
    if (sinks_.log) sinks_.log(text, 2);
}

// ---- loading

int CAlarmEngine::LoadAlarms() {
    // A missing file loads nothing and keeps the lists as they were. 12 means the file could not
    // be read, and LoadFromBytes gives 13 for a malformed one.
    const std::string path = JoinPath(dir_, "Alarm.Dat");
    if (!ResolveExisting(path)) return 0;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return 12;
    return LoadFromBytes(bytes);
}

int CAlarmEngine::LoadFromBytes(const std::vector<uint8_t>& bytes) {
    // The lists are cleared before any check, so a file rejected with 13 leaves no alarm variables
    // tracked here.
    realVars_.clear(), intVars_.clear(), discVars_.clear();
    pendLimit_.clear(), pendDev_.clear();
    delaysInUse_ = false;
    if (bytes.size() < kHeadBytes) return 13;
    // A negative count in any header field rejects the file.
    int32_t head[4];
    for (int i = 0; i < 4; ++i) head[i] = Field<int32_t>(bytes.data() + 4 * i);
    for (int32_t c : head)
        if (c < 0) return 13;
    // Every record is there before any block is attached, so a short file leaves no blocks.
    if ((bytes.size() - kHeadBytes) / kRecordBytes < size_t(head[0])) return 13;
    // The header's count of each kind bounds its table: extra records of a kind are not taken.
    const size_t room[4] = {0, size_t(head[3]), size_t(head[2]), size_t(head[1])};
    // Indexed by the record's type, kDisc through kReal, as room is; slot 0 is never used.
    std::vector<int>* lists[4] = {nullptr, &discVars_, &intVars_, &realVars_};
    for (int32_t i = 0; i < head[0]; ++i) {
        const uint8_t* r = bytes.data() + kHeadBytes + kRecordBytes * size_t(i);
        // The name is 32 UTF-16 units, cut at the first zero or at 32 when there is none.
        char16_t name[32];
        std::memcpy(name, r, sizeof name);
        size_t len = 0;
        while (len < 32 && name[len]) ++len;
        const UStringView varName(name, len);
        const int16_t type = Field<int16_t>(r + 64);
        const uint16_t flags = Field<uint16_t>(r + 66);
        const uint16_t group = uint16_t(Field<int16_t>(r + 68));
        const uint16_t pri = uint16_t(Field<int16_t>(r + 70));
        // A record is skipped without a log line when its type is unknown, its name is not in the
        // database, or its type differs from the variable's kind.
        if (type < kDisc || type > kReal) continue;
        const int n = db_.FindVarByName(varName);
        if (!n || db_.Kind(n) != uint16_t(type)) continue;
        std::vector<int>& list = *lists[type];
        // With head[2] = 2, for example, a third integer record is logged and skipped even though
        // head[0] counts it.
        if (list.size() >= room[type]) {
            Log(CrtFormat(u"报警变量\"%s\"超出文件头中该类报警的个数，已跳过", UString(varName).c_str()));
            continue;
        }
        bool attached = false;
        if (type == kDisc) {
            DiscAlarmBlock b;
            b.alarmFlags = flags, b.groupId = group, b.priority = pri;
            // Discrete records carry four message ids after the common fields; numeric records
            // carry limits, deviation, rate and delay fields, then seven ids.
            for (int k = 0; k < 4; ++k) b.msg[k] = Field<uint32_t>(r + 72 + 4 * k);
            b.enable = 1;
            attached = db_.AttachDiscAlarm(n, b) != nullptr;
        } else {
            // Works for both integer and real blocks. Limits, the dead zone and the deviation
            // target take the block's type through As, while the deviation percentages, the rate
            // and their dead zone stay doubles.
            auto fill = [&](auto& b) {
                using T = std::remove_reference_t<decltype(b.LL)>;
                b.groupId = group, b.alarmFlags = flags, b.priority = pri;
                b.LL = As<T>(Field<double>(r + 72)), b.L = As<T>(Field<double>(r + 80));
                b.H = As<T>(Field<double>(r + 88)), b.HH = As<T>(Field<double>(r + 96));
                b.deadZone = As<T>(Field<double>(r + 104)), b.devTarget = As<T>(Field<double>(r + 112));
                b.devL = Field<double>(r + 120), b.devH = Field<double>(r + 128);
                b.devDeadZone = Field<double>(r + 136), b.roc = Field<double>(r + 144);
                b.rateUnit = Field<int32_t>(r + 152);
                b.delay = Field<int32_t>(r + 156);
                for (int k = 0; k < 7; ++k) b.msg[k] = Field<uint32_t>(r + 160 + 4 * k);
                b.enable = 1;
            };
            if (type == kInt) {
                IntAlarmBlock b;
                fill(b);
                attached = db_.AttachIntAlarm(n, b) != nullptr;
            } else {
                RealAlarmBlock b;
                fill(b);
                attached = db_.AttachRealAlarm(n, b) != nullptr;
            }
        }
        // A variable is listed, and counts toward its kind's room, only once its block is
        // attached.
        if (!attached) continue;
        list.push_back(n);
        // Set when any loaded alarm asks for a delay.
        if (flags & kDelayFlag) delaysInUse_ = true;
    }
    return 0;
}

// ---- records

void CAlarmEngine::Emit(AlarmRecord r) {
    // Each record the engine emits carries the current user, or 0 when there is none, and goes to
    // the store, then the dispatcher, then the SMS sender.
    r.op = uint16_t(sinks_.currentUser ? sinks_.currentUser() : 0);
    if (sinks_.addAlarm) sinks_.addAlarm(r);
    if (sinks_.dispatch) sinks_.dispatch(r);
    send_.SendAlarmSms(r);
}

// Mirrors into the variable, through SetDiscreteValue, whether any alarm bit of its block is
// active.
void CAlarmEngine::UpdateIsAlarm(int n, const AlarmBlockHead& b) { db_.SetDiscreteValue(n, 7, b.activeBits != 0, 0); }

// Each raise sets this system variable to 1; nothing in this file resets it.
void CAlarmEngine::RaiseSummary() { db_.SetDiscreteValue(15, 3, 1, 1); }

// ---- numeric checks

void CAlarmEngine::RecheckIntAlarms(int n, IntAlarmBlock& b, int32_t old) { Check(n, b, double(old)); }
void CAlarmEngine::RecheckRealAlarms(int n, RealAlarmBlock& b, double old) { Check(n, b, old); }

template <class T>
void CAlarmEngine::Check(int n, NumAlarmBlock<T>& b, double old) {
    // An invalid variable is not checked. The block's own value time, when set, wins over the
    // clock.
    if (!db_.Valid(n)) return;
    const double v = db_.Kind(n) == kInt ? double(db_.Int(n).value) : db_.Real(n).value;
    const double now = b.lastValueTime ? b.lastValueTime : Now();
    // The three checks run in this order on the same value and old value, and each keeps its own
    // level and state.
    CheckLimits(n, b, v, old, now);
    CheckDeviation(n, b, v, old, now);
    CheckRate(n, b, v, old, now);
}

// Keeps at most one pending entry per variable. An existing entry is kept, counter and all, while
// the new outcome matches it, so repeated checks do not restart its delay. For a recovery, it is
// replaced when it was a transition to a level or started from another level; otherwise it is
// replaced when it aims at a different level.
void CAlarmEngine::Delay(std::vector<PendingAlarm>& list, const PendingAlarm& p, bool recovery) {
    for (PendingAlarm& e : list) {
        if (e.var != p.var) continue;
        const bool differs = recovery ? (e.newLevel != 0 || e.oldLevel != p.oldLevel) : e.newLevel != p.newLevel;
        if (differs) e = p;
        return;
    }
    list.push_back(p);
}

// Called when a check neither raises nor recovers, so a pending entry whose condition has gone
// never fires.
void CAlarmEngine::Drop(std::vector<PendingAlarm>& list, int n) {
    std::erase_if(list, [n](const PendingAlarm& p) { return p.var == n; });
}

template <class T>
void CAlarmEngine::CheckLimits(int n, NumAlarmBlock<T>& b, double v, double old, double now) {
    const uint16_t f = b.alarmFlags;
    const double dz = (f & kDeadFlag) ? double(b.deadZone) : 0;
    const int S = b.limitLevel;
    const double LL = double(b.LL), L = double(b.L), H = double(b.H), HH = double(b.HH);
    const bool llOn = f & kAlmLL, lOn = f & kAlmL, hOn = f & kAlmH, hhOn = f & kAlmHH;
    // Low limits are tested before high ones, and the current level is skipped. Entering L while
    // LL is on and v is at or below LL gives 0, which keeps LL. With LL 10, L 20, dead zone 2 and
    // level 1: v 9 gives 0 and v 11 gives 2. From level 2, v 7 gives 1 and v 9 gives 0.
    int nl = 0;
    if (llOn && S != 1 && v <= LL - dz) nl = 1;
    else if (lOn && S != 2 && v <= L - dz) nl = llOn && v <= LL ? 0 : 2;
    else if (hhOn && S != 4 && v >= HH + dz) nl = 4;
    else if (hOn && S != 3 && v >= H + dz) nl = hhOn && v >= HH ? 0 : 3;
    // A recovery needs no new level and the value back past the current limit by the dead zone.
    // With H 80, dead zone 2 and level 3, v 79 stays raised and v 77 recovers.
    const bool recovery = !nl && ((S == 1 && llOn && v > LL + dz) || (S == 2 && lOn && v > L + dz) ||
                                  (S == 3 && hOn && v < H - dz) || (S == 4 && hhOn && v < HH - dz));
    // For the limit band, limits are indexed by level, there is no target, and a recovery moves
    // the start time.
    Band<T> band{pendLimit_, kLimitBits, b.limitLevel, b.limitStart, b.valLimitRaise, 0, true, {0, LL, L, H, HH}};
    Act(n, b, band, nl, recovery, v, old, now);
}

template <class T>
void CAlarmEngine::CheckDeviation(int n, NumAlarmBlock<T>& b, double v, double old, double now) {
    const uint16_t f = b.alarmFlags;
    const bool hiOn = f & kAlmDevH, loOn = f & kAlmDevL;
    if (!hiOn && !loOn) return;
    double ddz = (f & kDevDeadFlag) ? b.devDeadZone : 0;
    // Integer blocks use only the whole part of the deviation dead zone.
    if constexpr (std::is_same_v<T, int32_t>) ddz = std::trunc(ddz);
    // Deviations are percentages of the target, and x is 100 times the value. With target 50, devH
    // 10 and no dead zone, level 1 is raised at v 55 and above.
    const double T0 = double(b.devTarget), x = v * 100;
    const int S = b.devLevel;
    int nl = 0;
    if (hiOn && S != 1 && x >= (100 + b.devH + ddz) * T0) nl = 1;
    else if (loOn && S != 2 && x <= (100 - b.devL - ddz) * T0) nl = 2;
    const bool recovery = !nl && ((S == 1 && hiOn && x < (100 + b.devH - ddz) * T0) ||
                                  (S == 2 && loOn && x > (100 - b.devL + ddz) * T0));
    // A deviation recovery leaves the start time as it was.
    Band<T> band{pendDev_, kDevBits, b.devLevel, b.devStart, b.valDevRaise, T0, false, {0, b.devH, b.devL, 0, 0}};
    Act(n, b, band, nl, recovery, v, old, now);
}

// A transition to level nl, or the recovery of the current level, at once or through the
// band's delay list.
template <class T>
void CAlarmEngine::Act(int n, NumAlarmBlock<T>& b, Band<T>& band, int nl, bool recovery, double v, double old,
                       double now) {
    const int S = band.level;
    // With delays on, the outcome waits in the band's pending list for ProcessList. oldValue is
    // the value at the last raise, and limit is the new level's, or the current level's for a
    // recovery.
    if ((b.alarmFlags & kDelayFlag) && b.delay > 0) {
        if (!nl && !recovery) return Drop(band.pending, n);
        PendingAlarm p;
        p.var = n, p.priority = b.priority, p.group = b.groupId;
        p.oldValue = double(band.valRaise), p.value = v;
        p.limit = band.limits[nl ? nl : S], p.devTarget = band.target;
        p.newLevel = uint16_t(nl), p.oldLevel = uint16_t(S);
        p.delay = uint32_t(b.delay), p.alarmTime = band.start, p.recTime = now;
        return Delay(band.pending, p, recovery);
    }
    // The record is built before the state changes, so its alarm time is when the level was
    // entered.
    auto recover = [&](int level) {
        const AlarmRecord r{kAlarmRecover, uint16_t(n), b.priority, b.groupId, 0, band.bits[level], band.start, now,
                            v, double(band.valRaise), band.limits[level], band.target};
        b.activeBits = uint16_t(b.activeBits & ~band.bits[level]);
        if (band.recoveryMovesStart) band.start = now;
        band.level = 0;
        UpdateIsAlarm(n, b);
        Emit(r);
    };
    if (recovery) return recover(S);
    if (!nl) return;
    // A transition between two levels first recovers the old one; a disabled block still recovers
    // but raises nothing.
    if (S) recover(S);
    if (!Enabled(b.enable)) return;
    band.valRaise = As<T>(v);
    band.start = now;
    band.level = int16_t(nl);
    b.activeBits = uint16_t(b.activeBits | band.bits[nl]);
    // A raise marks the variable unacknowledged, refreshes its alarm state and the summary, then
    // emits with the old value passed in.
    db_.SetVarAck(n, 1);
    UpdateIsAlarm(n, b);
    RaiseSummary();
    Emit({kAlarmRaise, uint16_t(n), b.priority, b.groupId, 0, band.bits[nl], now, now, v, old, band.limits[nl],
          band.target});
}

// The variable's maximum minus its minimum, the base of the rate percentage.
double CAlarmEngine::RangeOf(int n) const {
    if (db_.Kind(n) == kInt) return double(db_.Int(n).maxValue) - double(db_.Int(n).minValue);
    return db_.Real(n).maxValue - db_.Real(n).minValue;
}

template <class T>
void CAlarmEngine::CheckRate(int n, NumAlarmBlock<T>& b, double v, double old, double now) {
    if (!(b.alarmFlags & kAlmRoc)) return;
    // The rate stays -1 on the first check, when there is no reference time, so nothing is raised
    // then; that call only records the reference time.
    double rate = -1;
    if (b.rateRef != 0) {
        // Seconds since the previous check, rounded and at least 1. The rate is the percent of the
        // range per second, minute or hour, truncated. With range 100, a change of 5 in 10 s and
        // the per-minute unit: 5*100*60/(10*100) = 30.
        const double secs = std::max(1.0, std::round((now - b.rateRef) * 86400.0));
        const double m = b.rateUnit == 1 ? 60 : b.rateUnit == 2 ? 3600 : 1;
        const double range = RangeOf(n);
        // A variable without a range has no rate to speak of: the alarm stays quiet.
        rate = range == 0 || !std::isfinite(range) ? 0 : std::trunc(std::fabs((v - old) * 100 * m / (secs * range)));
    }
    // State 1 recovers once the rate falls under roc, and state 0 raises once it reaches roc.
    // Every check moves rateRef to now, so the rate is measured against the previous check.
    if (b.rateState == 1 && rate < b.roc) {
        const AlarmRecord r{kAlarmRecover, uint16_t(n), b.priority, b.groupId, 0, kAlmRoc, b.rateRef, now,
                            v, double(b.valRateRaise), b.roc, 0};
        b.activeBits = uint16_t(b.activeBits & ~kAlmRoc);
        b.rateState = 0;
        UpdateIsAlarm(n, b);
        Emit(r);
    } else if (b.rateState == 0 && rate >= b.roc) {
        b.activeBits = uint16_t(b.activeBits | kAlmRoc);
        b.rateState = 1;
        b.valRateRaise = As<T>(v);
        db_.SetVarAck(n, 1);
        UpdateIsAlarm(n, b);
        RaiseSummary();
        Emit({kAlarmRaise, uint16_t(n), b.priority, b.groupId, 0, kAlmRoc, now, now, v, old, b.roc, 0});
    }
    b.rateRef = now;
}

// ---- delays

void CAlarmEngine::ProcessAlarmDelays() {
    // Limits are processed before deviations on each call.
    ProcessList(pendLimit_, false);
    ProcessList(pendDev_, true);
}

void CAlarmEngine::ProcessList(std::vector<PendingAlarm>& list, bool deviation) {
    // i advances only past kept entries; after an erase, the next entry moves into slot i.
    for (size_t i = 0; i < list.size();) {
        PendingAlarm& e = list[i];
        ++e.counter;
        // counter counts calls, and an entry fires once counter / 10 reaches delay: delay 3 fires
        // on the 30th call.
        if (e.counter / 10 < e.delay) {
            ++i;
            continue;
        }
        // Out of the list before acting: the records' receivers may change values again.
        const PendingAlarm p = e;
        list.erase(list.begin() + std::ptrdiff_t(i));
        // An entry whose variable has neither block is removed without effect.
        if (IntAlarmBlock* b = db_.IntBlock(p.var)) ApplyPending(p, *b, deviation);
        else if (RealAlarmBlock* rb = db_.RealBlock(p.var)) ApplyPending(p, *rb, deviation);
    }
}

template <class T>
void CAlarmEngine::ApplyPending(const PendingAlarm& p, NumAlarmBlock<T>& b, bool deviation) {
    const uint16_t* bits = deviation ? kDevBits : kLimitBits;
    const int maxLevel = deviation ? 2 : 4;
    // Levels beyond the bit tables are ignored.
    if (p.newLevel > maxLevel || p.oldLevel > maxLevel) return;
    int16_t& level = deviation ? b.devLevel : b.limitLevel;
    double& start = deviation ? b.devStart : b.limitStart;
    const double target = deviation ? p.devTarget : 0;
    // The old level is recovered when the entry leaves it, for another level or for none; the
    // limit is read from the block as it is now.
    if (p.oldLevel != 0 && (p.oldLevel != p.newLevel || p.newLevel == 0)) {
        const double limit = deviation ? DevLimit(b, p.oldLevel) : LevelLimit(b, p.oldLevel);
        const AlarmRecord r{kAlarmRecover, uint16_t(p.var), p.priority, p.group, 0, bits[p.oldLevel], p.alarmTime,
                            p.recTime, p.value, p.oldValue, limit, target};
        b.activeBits = uint16_t(b.activeBits & ~bits[p.oldLevel]);
        level = 0;
        start = p.recTime;
        UpdateIsAlarm(p.var, b);
        Emit(r);
    }
    // A raise needs a new level and an enabled block, and its record gives recTime as both alarm
    // and record time.
    if (p.newLevel == 0 || !Enabled(b.enable)) return;
    b.activeBits = uint16_t(b.activeBits | bits[p.newLevel]);
    level = int16_t(p.newLevel);
    start = p.recTime;
    (deviation ? b.valDevRaise : b.valLimitRaise) = As<T>(p.value);
    UpdateIsAlarm(p.var, b);
    db_.SetVarAck(p.var, 1);
    RaiseSummary();
    Emit({kAlarmRaise, uint16_t(p.var), p.priority, p.group, 0, bits[p.newLevel], p.recTime, p.recTime, p.value,
          p.oldValue, p.limit, target});
}

// ---- discrete

void CAlarmEngine::CheckDiscreteAlarm(int n, DiscAlarmBlock& b, int value) {
    // The low three bits choose the kind: 1 alarms on value 1, 2 on value 0, 4 on every change;
    // other kinds do nothing.
    const int k = b.alarmFlags & 7;
    if (k != 1 && k != 2 && k != 4) return;
    const double now = b.lastValueTime ? b.lastValueTime : Now();
    const double v = value ? 1 : 0;
    // A raise replaces activeBits with its own type, so a discrete block holds one active alarm.
    auto raise = [&](uint16_t type, double oldValue) {
        b.inAlarm = 1;
        b.raiseTime = now;
        b.activeBits = type;
        db_.SetVarAck(n, 1);
        RaiseSummary();
        Emit({kAlarmRaise, uint16_t(n), b.priority, b.groupId, 0, type, now, now, v, oldValue, 0, 0});
    };
    // The recovery record's old value is the opposite of the new one, and its alarm time is the
    // raise time.
    auto recover = [&](uint16_t type) {
        const AlarmRecord r{kAlarmRecover, uint16_t(n), b.priority, b.groupId, 0, type, b.raiseTime, now, v, 1 - v, 0, 0};
        b.activeBits = 0;
        b.inAlarm = 0;
        Emit(r);
    };
    // A change alarm recovers the previous change alarm if it is still active, then raises a new
    // one when the database's alarm switch is on; a zero enable skips both.
    if (k == 4) {
        if (!b.enable) return;
        if (b.activeBits == kAlmChange) recover(kAlmChange);
        if (db_.AlarmSwitch()) raise(kAlmChange, 1 - v);
        return;
    }
    // True when the value is the alarming one: k 1 with v 1, or k 2 with v 0.
    const bool raises = (k == 1) == (v == 1);
    if (raises) {
        if (Enabled(b.enable)) raise(uint16_t(k), 0);
    } else if (b.inAlarm == 1) {
        recover(uint16_t(k));
    }
}

// ---- acknowledgement

int CAlarmEngine::AckVarAlarms(int n) {
    // Without the list of standing alarms nothing is acknowledged; 1 is returned in every case.
    if (!sinks_.currentAlarms) return 1;
    // The store replaces each acknowledged raise; a copy of the list keeps the scan finite
    // whatever the store does.
    const std::vector<AlarmRecord> current = sinks_.currentAlarms();
    for (const AlarmRecord& raised : current) {
        if (raised.eventType != kAlarmRaise || raised.var != n) continue;
        // Each standing raise of n becomes an acknowledgement with the same alarm time, the
        // current user and now as record time. These records bypass Emit and go straight to the
        // sinks.
        AlarmRecord r = raised;
        r.op = uint16_t(sinks_.currentUser ? sinks_.currentUser() : 0);
        r.recTime = Now();
        r.eventType = kAlarmAck;
        if (sinks_.addAlarm) sinks_.addAlarm(r);
        if (sinks_.dispatch) sinks_.dispatch(r);
        db_.SetVarAck(n, 0);
        send_.SendAlarmSms(r);
    }
    return 1;
}

int CAlarmEngine::AckGroupAlarms(UStringView name) {
    // An unknown group name gives 0.
    const int g = groups_.FindByName(name);
    if (g < 0) return 0;
    // Only variables whose block is still unacknowledged (unack 1) and whose group the tree places
    // under g are acknowledged: real ones first, then integer, then discrete.
    auto ack = [&](const std::vector<int>& vars, auto block) {
        for (int n : vars)
            if (const AlarmBlockHead* h = block(n); h && h->unack == 1 && groups_.Contains(g, h->groupId))
                AckVarAlarms(n);
    };
    ack(realVars_, [this](int n) -> const AlarmBlockHead* { return db_.RealBlock(n); });
    ack(intVars_, [this](int n) -> const AlarmBlockHead* { return db_.IntBlock(n); });
    ack(discVars_, [this](int n) -> const AlarmBlockHead* { return db_.DiscBlock(n); });
    return 1;
}

}  // namespace nd::rt
