/*
 * Holds the runtime's variable table in four kinds, discrete, integer, real and string, with
 * optional alarm blocks attached by index, and applies every change by attribute code. Setters
 * check and store the new value or attribute, then run a fixed chain: Stored, the device write
 * through com_, retention, event logging, the alarm recheck, data recording, and finally the
 * script and picture hooks through AfterAttr. Getters read the same codes back and give 0 or an
 * empty string for codes a variable lacks. Variables are numbered from 1, index_ holds the entry
 * of variable n at n - 1, and name lookups use 0 for "not found".
 */
#include "nd/process/RealDB.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "nd/datetime.h"
#include "nd/numtext.h"
#include "nd/runtime/LanguageMgr.h"

namespace nd::rt {

namespace {

template <class T>
T Abs(T v) {
    // Used on the dead band, so a negative dead band acts as its magnitude.
    return v < 0 ? -v : v;
}

// |a - b| without overflow for 32-bit integers.
double Diff(int32_t a, int32_t b) { return std::fabs(double(a) - double(b)); }
// Both overloads return a double, so SetNumValue compares either type against the dead band in the
// same way.
double Diff(double a, double b) { return std::fabs(a - b); }

}  // namespace

CRealDB::CRealDB() { ResetAlarmTime(); }
CRealDB::~CRealDB() { FreeAll(); }

double CRealDB::Now() const {
    // An injected clock_ takes precedence over the system clock. A time that does not convert
    // reads as 0.
    const IClock& c = clock_ ? *clock_ : systemClock_;
    return SystemTimeToDateTime(c.LocalTime()).value_or(0);
}

double CRealDB::GetAlarmTime() const { return fixedTime_ ? storedTime_ : Now(); }

void CRealDB::FixAlarmTime(int flag) {
    // Only flag 1 freezes the alarm time at the current moment; any other value releases it.
    if (flag == 1) {
        storedTime_ = Now();
        fixedTime_ = 1;
    } else {
        fixedTime_ = 0;
    }
}

size_t CRealDB::TableSize(uint16_t kind) const {
    switch (kind) {
        case kDisc: return discs_.size();
        case kInt: return ints_.size();
        case kReal: return reals_.size();
        case kStr: return strs_.size();
        default: return 0;
    }
}

IntAlarmBlock* CRealDB::IntBlock(int n) {
    // A block is returned only when the variable carries kUseAlarm and its stored block index is
    // within the table.
    if (!Valid(n) || Kind(n) != kInt || !(Entry(n).useFlags & kUseAlarm)) return nullptr;
    const size_t b = Int(n).alarmBlock;
    return b < intAlarms_.size() ? &intAlarms_[b] : nullptr;
}
RealAlarmBlock* CRealDB::RealBlock(int n) {
    if (!Valid(n) || Kind(n) != kReal || !(Entry(n).useFlags & kUseAlarm)) return nullptr;
    const size_t b = Real(n).alarmBlock;
    return b < realAlarms_.size() ? &realAlarms_[b] : nullptr;
}
DiscAlarmBlock* CRealDB::DiscBlock(int n) {
    if (!Valid(n) || Kind(n) != kDisc || !(Entry(n).useFlags & kUseAlarm)) return nullptr;
    const size_t b = Disc(n).alarmBlock;
    return b < discAlarms_.size() ? &discAlarms_[b] : nullptr;
}

DiscAlarmBlock* CRealDB::AttachDiscAlarm(int n, const DiscAlarmBlock& b) {
    // The limit of 0xFFFF keeps the index within the 16-bit alarmBlock. push_back may move the
    // table, so pointers returned by earlier calls or by IntBlock and its siblings must not be
    // kept across an attach.
    if (Kind(n) != kDisc || discAlarms_.size() >= 0xFFFF) return nullptr;
    Disc(n).alarmBlock = uint16_t(discAlarms_.size());
    discAlarms_.push_back(b);
    // The flag is set directly in index_, not through SetUseFlags, so com_ is not told of this
    // change.
    index_[size_t(n - 1)].useFlags |= kUseAlarm;
    return &discAlarms_.back();
}
IntAlarmBlock* CRealDB::AttachIntAlarm(int n, const IntAlarmBlock& b) {
    if (Kind(n) != kInt || intAlarms_.size() >= 0xFFFF) return nullptr;
    Int(n).alarmBlock = uint16_t(intAlarms_.size());
    intAlarms_.push_back(b);
    index_[size_t(n - 1)].useFlags |= kUseAlarm;
    return &intAlarms_.back();
}
RealAlarmBlock* CRealDB::AttachRealAlarm(int n, const RealAlarmBlock& b) {
    if (Kind(n) != kReal || realAlarms_.size() >= 0xFFFF) return nullptr;
    Real(n).alarmBlock = uint16_t(realAlarms_.size());
    realAlarms_.push_back(b);
    index_[size_t(n - 1)].useFlags |= kUseAlarm;
    return &realAlarms_.back();
}

uint8_t* CRealDB::IoBits(int n) {
    if (!Valid(n)) return nullptr;
    switch (Kind(n)) {
        case kDisc: return &Disc(n).ioBits;
        case kInt: return &Int(n).ioBits;
        case kReal: return &Real(n).ioBits;
        case kStr: return &Str(n).ioBits;
        default: return nullptr;
    }
}

void CRealDB::SetUseFlags(int n, uint16_t flags) {
    if (!Valid(n)) return;
    VarIndexEntry& e = index_[size_t(n - 1)];
    e.useFlags = flags;
    // The change is mirrored to com_ so that port threads see the new use flags.
    if (com_ && e.ioDesc >= 0) com_->UseFlagsChanged(e.ioDesc, flags);
}

void CRealDB::ClearUseFlags(uint32_t mask) {
    for (int n = 1; n <= Count(); ++n)
        if (index_[size_t(n - 1)].useFlags & mask) SetUseFlags(n, uint16_t(index_[size_t(n - 1)].useFlags & ~mask));
}

void CRealDB::SetUseFlag(int var, uint32_t flag) {
    if (Valid(var) && (Entry(var).useFlags & flag) != flag) SetUseFlags(var, uint16_t(Entry(var).useFlags | flag));
}

bool CRealDB::ReadOnly(int n) {
    const VarIndexEntry& e = Entry(n);
    // Only an IO-bound variable whose descriptor has access 1 is read-only. Refusing a write shows
    // a message through hooks_.
    if (!(e.useFlags & kUseIO) || !com_ || e.ioDesc < 0 || com_->DescAccess(e.ioDesc) != 1) return false;
    hooks_->ShowMessage(CrtFormat(u"'%s'是只读变量，禁止赋值！", e.name));
    return true;
}

// After a stored attribute other than the value: change scripts, then the pictures.
void CRealDB::AfterAttr(int n, int code) {
    const uint16_t f = Entry(n).useFlags;
    // The flags are read once, so a script hook that changes them does not affect the picture
    // check.
    if (f & kUseScripts) hooks_->OnVarChanged(n, code);
    if (f & kUsePicture) hooks_->NotifyVarChanged(n);
}

// ---- integer and real values ----

template <class T>
void CRealDB::SetNumValue(VarRecNum<T>& r, int n, T v, int source) {
    if (ReadOnly(n)) return;
    // System variables ignore writes whose source is 0.
    if (r.sys && source == 0) return;
    // Only variables above the system range are clamped to their range; a value equal to a bound
    // is kept as that bound.
    if (n > kSysVarCount) {
        if (v <= r.minValue) v = r.minValue;
        else if (v >= r.maxValue) v = r.maxValue;
    }
    const T old = r.value;
    const bool force = r.ioBits & kForceWrite;
    // The change must reach the dead band's magnitude. With old 10 and dead band 5, a new value of
    // 13 moves only 3, so it is dropped unless force-write is set.
    bool changed = v != old && Diff(v, old) >= double(Abs(r.deadBand));
    if (!changed) {
        if (!force) return;
        // With force-write set, any differing value runs the full chain, even inside the dead
        // band.
        if (v != old) {
            changed = true;
        } else {
            // A forced write of the same value is stored and sent to the device again, without
            // logging, alarms or hooks.
            r.value = v;
            Stored(n);
            if (com_ && (Entry(n).useFlags & kUseIO)) com_->WriteVar(n);
            return;
        }
    }
    r.value = v;
    Stored(n);
    ValueMoved(r, n, old);
}

// The chain of a changed value, in its fixed order.
template <class T>
void CRealDB::ValueMoved(VarRecNum<T>& r, int n, T old) {
    const uint16_t f = Entry(n).useFlags;
    // The device write comes first so that the driver sees the value before the alarm and script
    // hooks run.
    if (com_ && (f & kUseIO)) com_->WriteVar(n);
    if (r.keep & kKeepValue) SaveRetainedValue(n);
    if (r.keep & kKeepLogEvents) hooks_->LogValueChange(n, double(r.value), double(old), 3);
    if (f & kUseAlarm) {
        if constexpr (std::is_same_v<T, int32_t>) {
            // lastValueTime is stamped before the recheck, and only for blocks with alarm flags
            // set. The recheck receives the previous value.
            if (IntAlarmBlock* b = IntBlock(n); b && b->alarmFlags) {
                b->lastValueTime = Now();
                hooks_->RecheckIntAlarms(n, *b, old);
            }
        } else {
            if (RealAlarmBlock* b = RealBlock(n); b && b->alarmFlags) {
                b->lastValueTime = Now();
                hooks_->RecheckRealAlarms(n, *b, old);
            }
        }
    }
    // Recording needs both the kUseDataRec flag and a link.
    if ((f & kUseDataRec) && r.dataRecLink) hooks_->RecordOnChange(r.dataRecLink, double(r.value));
    AfterAttr(n, 3);
}

// Codes 4, 5, 27, 28, 29, 30; true when handled (stored or refused).
template <class T>
bool CRealDB::SetRangeAttr(VarRecNum<T>& r, int n, int code, T v) {
    T* field = nullptr;
    switch (code) {
        case 4:
            // The minimum must stay strictly below the maximum, and the same holds for the raw
            // pair. With a range of 0..100, a minimum of 100 is refused, though still reported as
            // handled.
            if (v == r.minValue || !(v < r.maxValue)) return true;
            field = &r.minValue;
            break;
        case 5:
            if (v == r.maxValue || !(v > r.minValue)) return true;
            field = &r.maxValue;
            break;
        case 27:
            if (v == r.minRaw || !(v < r.maxRaw)) return true;
            field = &r.minRaw;
            break;
        case 28:
            if (v == r.maxRaw || !(v > r.minRaw)) return true;
            field = &r.maxRaw;
            break;
        case 29:
        case 30: {
            uint8_t& u = code == 29 ? r.readUpdate : r.writeUpdate;
            const uint8_t b = v != 0;
            // The update flags are stored as 0 or 1; writing the same state does nothing.
            if (u == b) return true;
            const uint8_t was = u;
            u = b;
            if (r.keep & kKeepLogEvents) hooks_->LogValueChange(n, b, was, code);
            AfterAttr(n, code);
            return true;
        }
        default: return false;
    }
    const T oldAttr = *field;
    *field = v;
    const T oldValue = r.value;
    // Narrowing the range pulls the value inside it. With a value of 80, a new maximum of 50 sets
    // the value to 50 and runs ValueMoved with 80 as the old value.
    if ((code == 4 || code == 27) && r.value < v) r.value = v;
    if ((code == 5 || code == 28) && r.value > v) r.value = v;
    if (r.keep & kKeepLogEvents) hooks_->LogValueChange(n, double(v), double(oldAttr), code);
    // A range that moves the value moves it like any other write: device, alarms, recording.
    if (r.value != oldValue) {
        Stored(n);
        ValueMoved(r, n, oldValue);
    }
    AfterAttr(n, code);
    return true;
}

template <class T>
bool CRealDB::SetAlarmAttr(VarRecNum<T>& r, NumAlarmBlock<T>& b, int n, int code, T v, double dv) {
    const uint16_t fl = b.alarmFlags;
    auto limit = [&](T& field, uint16_t bit) {
        // A limit is changed only when its alarm bit is enabled and the new value differs.
        if (v == field || !(fl & bit)) return;
        T x = v;
        // The limit is first clamped into the variable's range.
        if (x < r.minValue) x = r.minValue;
        else if (x > r.maxValue) x = r.maxValue;
        // The order LL < L < H < HH against every other enabled limit; the clamped value too.
        struct L {
            uint16_t bit;
            T val;
            int rank;
        };
        const L all[] = {{kAlmLL, b.LL, 0}, {kAlmL, b.L, 1}, {kAlmH, b.H, 2}, {kAlmHH, b.HH, 3}};
        const int mine = bit == kAlmLL ? 0 : bit == kAlmL ? 1 : bit == kAlmH ? 2 : 3;
        for (const L& o : all) {
            if (o.rank == mine || !(fl & o.bit)) continue;
            // The order of enabled limits must stay strict. With L = 10 and H = 90, setting H to 5
            // fails because 5 is not above 10, so the change is dropped silently.
            if (o.rank < mine && !(x > o.val)) return;
            if (o.rank > mine && !(x < o.val)) return;
        }
        // If clamping lands on the old value, nothing is announced.
        if (x == field) return;
        const T was = field;
        field = x;
        AfterAlarmAttr(r, b, n, code, double(x), double(was));
    };
    auto plain = [&](auto& field, auto nv) {
        if (nv == field) return;
        const double was = double(field);
        field = nv;
        AfterAlarmAttr(r, b, n, code, double(nv), was);
    };
    switch (code) {
        case 8: limit(b.HH, kAlmHH); return true;
        case 10: limit(b.H, kAlmH); return true;
        case 12: limit(b.L, kAlmL); return true;
        case 14: limit(b.LL, kAlmLL); return true;
        case 20: {
            // The deviation target is kept only while a deviation alarm is enabled, and it is
            // clamped to the range like the limits.
            if (!(fl & (kAlmDevH | kAlmDevL))) return true;
            T x = v;
            if (x < r.minValue) x = r.minValue;
            else if (x > r.maxValue) x = r.maxValue;
            plain(b.devTarget, x);
            return true;
        }
        case 16:
        case 18:
        case 21: {
            const uint16_t bit = code == 16 ? kAlmDevH : code == 18 ? kAlmDevL : kAlmRoc;
            // Percentages must lie in [0, 1000) and have their alarm bit enabled; anything else is
            // dropped.
            if (!(dv >= 0 && dv < 1000) || !(fl & bit)) return true;
            double& field = code == 16 ? b.devH : code == 18 ? b.devL : b.roc;
            if constexpr (std::is_same_v<T, double>) {
                if (code != 21) {
                    double x = dv;
                    // For reals, devH may not fall below devL, nor devL rise above devH. Both are
                    // clamped to the other value rather than refused, and the change is announced
                    // even when unchanged.
                    if (code == 16 && (fl & kAlmDevL) && x <= b.devL) x = b.devL;
                    if (code == 18 && (fl & kAlmDevH) && x >= b.devH) x = b.devH;
                    const double was = field;
                    field = x;
                    AfterAlarmAttr(r, b, n, code, x, was);
                    return true;
                }
            }
            plain(field, dv);
            return true;
        }
        case 23:
            if (fl & (kAlmDevH | kAlmDevL)) plain(b.devDeadZone, dv);
            return true;
        case 24:
            // Unlike the percentage dead zone, this dead zone is in the variable's own type.
            if (fl & (kAlmLL | kAlmL | kAlmH | kAlmHH)) plain(b.deadZone, v);
            return true;
        case 26: {
            // The priority is clamped to 1..999, so 0 gives 1 and 5000 gives 999.
            const int64_t p = std::clamp<int64_t>(int64_t(dv), 1, 999);
            plain(b.priority, uint16_t(p));
            return true;
        }
        case 31: plain(b.enable, uint8_t(int64_t(dv) & 0xFF)); return true;
        case 32:
            // The delay exists only for integer blocks; for reals code 32 is accepted and ignored
            // here.
            if constexpr (std::is_same_v<T, int32_t>) plain(b.delay, int32_t(v));
            return true;
        default: return false;
    }
}

template <class T>
void CRealDB::AfterAlarmAttr(VarRecNum<T>& r, NumAlarmBlock<T>& b, int n, int code, double now, double old) {
    if (r.keep & kKeepLogEvents) hooks_->LogValueChange(n, now, old, code);
    if (b.alarmFlags) {
        b.lastValueTime = Now();
        // The recheck receives the current value as the old one, since the value itself did not
        // move.
        if constexpr (std::is_same_v<T, int32_t>) hooks_->RecheckIntAlarms(n, b, r.value);
        else hooks_->RecheckRealAlarms(n, b, r.value);
    }
    AfterAttr(n, code);
}

void CRealDB::SetIntValue(int n, int code, int32_t v, int source) {
    if (!Valid(n)) return;
    switch (Kind(n)) {
        case kInt: {
            VarRecInt& r = Int(n);
            if (code == 3) return SetNumValue(r, n, v, source);
            if (SetRangeAttr(r, n, code, v)) return;
            // Percentage codes are handled through SetRealValue, because their values are
            // fractional.
            if (IntAlarmBlock* b = IntBlock(n); b && code != 16 && code != 18 && code != 21 && code != 23)
                SetAlarmAttr(r, *b, n, code, v, double(v));
            return;
        }
        case kReal:
            // For a real variable the integer path carries only the priority (26) and the delay
            // (32), both clamped or compared as integers.
            if (RealAlarmBlock* b = RealBlock(n)) {
                if (code == 26) {
                    const uint16_t p = uint16_t(std::clamp<int64_t>(v, 1, 999));
                    if (p != b->priority) b->priority = p, AfterAttr(n, code);
                } else if (code == 32 && v != b->delay) {
                    b->delay = v;
                    AfterAttr(n, code);
                }
            }
            return;
        case kDisc:
            if (DiscAlarmBlock* b = DiscBlock(n); b && code == 26) {
                const uint16_t p = uint16_t(std::clamp<int64_t>(v, 1, 999));
                if (p != b->priority) b->priority = p, AfterAttr(n, code);
            }
            return;
        default: return;
    }
}

void CRealDB::SetRealValue(int n, int code, double v, int source) {
    // NaN is refused before any kind is looked at.
    if (!Valid(n) || std::isnan(v)) return;
    switch (Kind(n)) {
        case kReal: {
            VarRecReal& r = Real(n);
            if (code == 3) return SetNumValue(r, n, v, source);
            if (SetRangeAttr(r, n, code, v)) return;
            if (RealAlarmBlock* b = RealBlock(n); b && code != 26 && code != 32) SetAlarmAttr(r, *b, n, code, v, v);
            return;
        }
        case kInt:
            if (IntAlarmBlock* b = IntBlock(n); b && (code == 16 || code == 18 || code == 21 || code == 23))
                SetAlarmAttr(Int(n), *b, n, code, int32_t(0), v);
            return;
        default: return;
    }
}

// ---- strings ----

void CRealDB::SetText(VarRecString& r, UStringView text) {
    // At most kTextUnits - 1 units are kept, and the rest of the buffer is zero-filled, so the
    // text is always terminated and holds no stale tail.
    const size_t len = std::min(text.size(), kTextUnits - 1);
    std::copy_n(text.data(), len, r.text);
    std::fill(r.text + len, r.text + kTextUnits, u'\0');
}

void CRealDB::SetStringValue(int n, int code, const char16_t* text, int source) {
    if (!Valid(n) || Kind(n) != kStr || code != 3 || !text) return;
    if (ReadOnly(n)) return;
    VarRecString& r = Str(n);
    const UStringView t(text);
    if (r.sys && source == 0) return;
    // Variable 10 accepts only a known language code.
    if (n == 10 && !CLanguageMgr::IsLangCode(t)) return;
    const bool force = r.ioBits & kForceWrite;
    // Without force-write, a text that would need truncation or that equals the current text is
    // refused. With force-write it is stored, truncated if needed.
    if (!force && (t.size() >= kTextUnits || t == UStringView(r.text))) return;
    SetText(r, t);
    // setAtRunTime keeps RefreshLanguageTexts from replacing this text on a language change.
    r.setAtRunTime = 1;
    Stored(n);
    const uint16_t f = Entry(n).useFlags;
    if (com_ && (f & kUseIO)) com_->WriteVar(n);
    if (r.keep & kKeepValue) SaveRetainedValue(n);
    AfterAttr(n, 3);
    // The language switches only after the change hooks have run.
    if (n == 10) hooks_->SetLanguage(UStringView(r.text));
}

// ---- discretes and flags of every kind ----

void CRealDB::SetDiscreteValue(int n, int code, int32_t v, int source) {
    if (!Valid(n)) return;
    // Any nonzero v counts as 1.
    const uint8_t b = v != 0;
    const uint16_t kind = Kind(n);
    if (code == 3) {
        if (kind != kDisc || ReadOnly(n)) return;
        VarRecDiscrete& r = Disc(n);
        if (r.sys && source == 0) return;
        const uint8_t old = r.value;
        const uint16_t f = Entry(n).useFlags;
        // An unchanged value is resent to the device only under force-write, with no log or hooks.
        if (b == old) {
            if (!(r.ioBits & kForceWrite)) return;
            Stored(n);
            if (com_ && (f & kUseIO)) com_->WriteVar(n);
            return;
        }
        r.value = b;
        Stored(n);
        if (com_ && (f & kUseIO)) com_->WriteVar(n);
        if (r.keep & kKeepValue) SaveRetainedValue(n);
        if (r.keep & kKeepLogEvents) hooks_->LogValueChange(n, b, old, 3);
        if (DiscAlarmBlock* blk = DiscBlock(n); blk && blk->alarmFlags) {
            blk->lastValueTime = Now();
            hooks_->CheckDiscreteAlarm(n, *blk, b);
        }
        if (r.dataRecLink) hooks_->RecordOnChange(r.dataRecLink, b);
        // System variables 11 to 14 also switch data recording, alarm recording, hot keys and
        // alarmSwitch_.
        switch (n) {
            case 11: hooks_->SetDataRecording(b); break;
            case 12: hooks_->SetAlarmRecording(b); break;
            case 13: hooks_->SetHotKeys(b); break;
            case 14: alarmSwitch_ = b; break;
            default: break;
        }
        AfterAttr(n, 3);
        return;
    }
    auto flag = [&](uint8_t& field) {
        // Stores the normalized flag and announces it only on a real change.
        if (field == b) return;
        field = b;
        AfterAttr(n, code);
    };
    switch (code) {
        case 29:
        case 30: {
            uint8_t* u = nullptr;
            switch (kind) {
                case kDisc: u = code == 29 ? &Disc(n).readUpdate : &Disc(n).writeUpdate; break;
                case kInt: u = code == 29 ? &Int(n).readUpdate : &Int(n).writeUpdate; break;
                case kReal: u = code == 29 ? &Real(n).readUpdate : &Real(n).writeUpdate; break;
                case kStr: u = code == 29 ? &Str(n).readUpdate : &Str(n).writeUpdate; break;
                default: return;
            }
            flag(*u);
            return;
        }
        case 53:
        case 54:
        case 55: {
            const VarIndexEntry& e = Entry(n);
            uint8_t* bits = IoBits(n);
            // The IO bits apply only to IO-bound variables.
            if (!(e.useFlags & kUseIO) || !bits) return;
            const uint8_t bit = code == 53 ? kIODisable : code == 54 ? kForceRead : kForceWrite;
            if (bool(*bits & bit) == bool(b)) return;
            *bits = uint8_t(b ? *bits | bit : *bits & ~bit);
            // Setting the disable bit disables the descriptor, and clearing it enables the
            // descriptor again.
            if (code == 53 && com_ && e.ioDesc >= 0) com_->SetDescEnabled(e.ioDesc, !b);
            AfterAttr(n, code);
            return;
        }
        case 31:
        case 7: {
            AlarmBlockHead* head = nullptr;
            uint8_t* enable = nullptr;
            bool intBlock = false;
            // The alarm block is looked up as discrete, then integer, then real; each lookup also
            // checks the variable's kind.
            if (auto* d = DiscBlock(n)) head = d, enable = &d->enable;
            else if (auto* i = IntBlock(n)) head = i, enable = &i->enable, intBlock = true;
            else if (auto* rb = RealBlock(n)) head = rb, enable = &rb->enable;
            if (!head) return;
            if (code == 31) {
                flag(*enable);
            } else if (intBlock || head->isAlarm != b) {
                head->isAlarm = b;
                AfterAttr(n, code);
            }
            return;
        }
        default: return;
    }
}

// ---- readers ----

namespace {

// The attributes integer and real variables share, in the variable's own type.
template <class T>
std::optional<T> NumAttr(const VarRecNum<T>& r, const NumAlarmBlock<T>* b, int code) {
    switch (code) {
        // The value and range codes work without an alarm block; limit codes need one.
        case 3: return r.value;
        case 4: return r.minValue;
        case 5: return r.maxValue;
        case 27: return r.minRaw;
        case 28: return r.maxRaw;
        default: break;
    }
    if (!b) return std::nullopt;
    switch (code) {
        case 8: return b->HH;
        case 10: return b->H;
        case 12: return b->L;
        case 14: return b->LL;
        case 20: return b->devTarget;
        case 24: return b->deadZone;
        default: return std::nullopt;
    }
}

// The percentages of a block, real for both kinds.
template <class T>
std::optional<double> PercentAttr(const NumAlarmBlock<T>* b, int code) {
    if (!b) return std::nullopt;
    switch (code) {
        case 16: return b->devH;
        case 18: return b->devL;
        case 21: return b->roc;
        case 23: return b->devDeadZone;
        default: return std::nullopt;
    }
}

}  // namespace

int32_t CRealDB::GetIntAttr(int n, int code) const {
    if (!Valid(n)) return 0;
    switch (Kind(n)) {
        case kInt: {
            const IntAlarmBlock* b = IntBlock(n);
            // Codes that NumAttr does not know fall through to the priority and the delay, and
            // otherwise to 0.
            if (const auto v = NumAttr(Int(n), b, code)) return *v;
            if (b && code == 26) return b->priority;
            if (b && code == 32) return b->delay;
            return 0;
        }
        case kReal:
            if (const RealAlarmBlock* b = RealBlock(n)) return code == 26 ? b->priority : code == 32 ? b->delay : 0;
            return 0;
        case kDisc:
            if (const DiscAlarmBlock* b = DiscBlock(n)) return code == 26 ? b->priority : 0;
            return 0;
        default: return 0;
    }
}

double CRealDB::GetRealAttr(int n, int code) const {
    if (!Valid(n)) return 0;
    if (Kind(n) == kReal) {
        const RealAlarmBlock* b = RealBlock(n);
        // A code missing from NumAttr falls back to the percentages, then to 0.
        return NumAttr(Real(n), b, code).value_or(PercentAttr(b, code).value_or(0));
    }
    // Only the percentages are real for an integer variable; every other kind reads as 0.
    return Kind(n) == kInt ? PercentAttr(IntBlock(n), code).value_or(0) : 0;
}

int32_t CRealDB::GetBoolAttr(int n, int code) const {
    if (!Valid(n)) return 0;
    const uint16_t kind = Kind(n);
    switch (code) {
        case 3: return kind == kDisc ? Disc(n).value : 0;
        case 29:
        case 30: {
            const bool rd = code == 29;
            switch (kind) {
                case kDisc: return rd ? Disc(n).readUpdate : Disc(n).writeUpdate;
                case kInt: return rd ? Int(n).readUpdate : Int(n).writeUpdate;
                case kReal: return rd ? Real(n).readUpdate : Real(n).writeUpdate;
                case kStr: return rd ? Str(n).readUpdate : Str(n).writeUpdate;
                default: return 0;
            }
        }
        // The IO bits come from IoBitsOf, so a variable without IO bits reads as 0 for each of
        // them.
        case 53: return (IoBitsOf(n) & kIODisable) != 0;
        case 54: return (IoBitsOf(n) & kForceRead) != 0;
        case 55: return (IoBitsOf(n) & kForceWrite) != 0;
        default: break;
    }
    const AlarmBlockHead* head = nullptr;
    uint8_t enable = 0;
    if (const auto* d = DiscBlock(n)) head = d, enable = d->enable;
    else if (const auto* i = IntBlock(n)) head = i, enable = i->enable;
    else if (const auto* r = RealBlock(n)) head = r, enable = r->enable;
    if (!head) return 0;
    switch (code) {
        // Unacknowledged, in-alarm and enable are answered for any kind that has a block.
        case 6: return head->unack != 0;
        case 7: return head->isAlarm != 0;
        case 31: return enable != 0;
        default: break;
    }
    // A discrete block has no limit bits to report.
    if (kind == kDisc) return 0;
    switch (code) {
        case 9: return (head->activeBits & kAlmHH) != 0;
        case 11: return (head->activeBits & kAlmH) != 0;
        case 13: return (head->activeBits & kAlmL) != 0;
        case 15: return (head->activeBits & kAlmLL) != 0;
        case 17: return (head->activeBits & kAlmDevH) != 0;
        case 19: return (head->activeBits & kAlmDevL) != 0;
        case 22: return (head->activeBits & kAlmRoc) != 0;
        default: return 0;
    }
}

UString CRealDB::LangText(uint32_t id) const { return lang_ ? lang_->GetText(id) : UString(); }

UString CRealDB::GetCommentText(int n) const {
    if (!Valid(n)) return {};
    switch (Kind(n)) {
        case kDisc: return LangText(Disc(n).commentId);
        case kInt: return LangText(Int(n).commentId);
        case kReal: return LangText(Real(n).commentId);
        case kStr: return LangText(Str(n).commentId);
        default: return {};
    }
}

UString CRealDB::GetStringAttr(int n, int code) const {
    if (!Valid(n)) return {};
    switch (code) {
        case 1: return Entry(n).name;
        case 2: return GetCommentText(n);
        case 3: return Kind(n) == kStr ? UString(Str(n).text) : UString();
        case 25: {
            const AlarmBlockHead* head = DiscBlock(n);
            if (!head) head = IntBlock(n);
            if (!head) head = RealBlock(n);
            // The group name comes from hooks_, looked up by the block's groupId.
            return head ? hooks_->AlarmGroupName(head->groupId) : UString();
        }
        default: return {};
    }
}

const char16_t* CRealDB::GetVarName(int n) const { return Valid(n) ? Entry(n).name : nullptr; }

uint32_t CRealDB::GetVarKindFlags(int n) const {
    // The kind fills the low 16 bits and the use flags the high 16; kind 2 with flags 0x0003 gives
    // 0x00030002.
    return Valid(n) ? uint32_t(Entry(n).kind) | (uint32_t(Entry(n).useFlags) << 16) : 0;
}

int CRealDB::FindVarByName(UStringView name) const {
    // An empty name gives 0 without a lookup; variable numbers start at 1.
    if (name.empty()) return 0;
    const auto it = byName_.find(std::u16string_view(name.data(), name.size()));
    return it == byName_.end() ? 0 : it->second;
}

bool CRealDB::ParseVarPath(UStringView path, int& n) const {
    n = 0;
    // Paths longer than 255 units are refused.
    if (path.empty() || path.size() > 255) return false;
    const size_t slash = path.rfind(u'\\');
    UStringView last = slash == UStringView::npos ? path : path.substr(slash + 1);
    // Only the text after the last backslash, up to its first '.', is looked up; "a\b\Tank1.Value"
    // searches for "Tank1".
    last = last.substr(0, last.find(u'.'));
    n = FindVarByName(last);
    return n != 0;
}

bool CRealDB::LookupVarForScript(UStringView path, int& n, int& type) const {
    type = 0;
    if (!ParseVarPath(path, n)) return false;
    // The table is indexed by the variable's kind; kinds above 4 give type 0.
    static const int kType[] = {0, 4, 8, 2, 1};
    type = Kind(n) <= 4 ? kType[Kind(n)] : 0;
    return true;
}

void CRealDB::SetVarAck(int n, int flag) {
    AlarmBlockHead* head = DiscBlock(n);
    if (!head) head = IntBlock(n);
    if (!head) head = RealBlock(n);
    if (!head) return;
    // Any nonzero flag counts as 1, so a repeated ack with a different nonzero value does nothing.
    const uint16_t f = flag != 0;
    if (head->unack == f) return;
    head->unack = f;
    const uint16_t use = Entry(n).useFlags;
    // Pictures are told before scripts here, the reverse of the order in AfterAttr.
    if (use & kUsePicture) hooks_->NotifyVarChanged(n);
    if (use & kUseScripts) hooks_->OnVarChanged(n, 6);
}

void CRealDB::RefreshLanguageTexts() {
    // System variables are skipped.
    for (int n = kSysVarCount + 1; n <= Count(); ++n) {
        const uint16_t use = Entry(n).useFlags;
        auto notify = [&] {
            if (use & kUsePicture) hooks_->NotifyVarChanged(n);
        };
        switch (Kind(n)) {
            case kDisc: if (Disc(n).commentId) notify(); break;
            case kInt: if (Int(n).commentId) notify(); break;
            case kReal: if (Real(n).commentId) notify(); break;
            case kStr: {
                VarRecString& r = Str(n);
                // Texts set at run time or kept by retention stay as they are. Any other string is
                // reloaded from its textId in the new language and always repainted.
                if (r.setAtRunTime || (r.keep & (kKeepText | kKeepValue))) {
                    if (r.commentId) notify();
                } else {
                    SetText(r, LangText(r.textId));
                    notify();
                }
                break;
            }
            default: break;
        }
    }
}

}  // namespace nd::rt
