// Values read from devices into the database, completed writes, and the raw form of a
// variable for writing.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "nd/ndriver.h"
#include "nd/process/Convert.h"
#include "nd/process/RealDB.h"
#include "nd/runtime/NltMgr.h"

namespace nd::rt {

namespace {

// A type code that DeviceIsText treats as text, while the numeric conversions read its bits as a
// 32-bit pattern.
constexpr uint16_t kTypeAny = 4096;

// These reinterpret bits rather than convert values; a float uses only the low 32 bits.
float F32(uint64_t bits) { return std::bit_cast<float>(uint32_t(bits)); }
double F64(uint64_t bits) { return std::bit_cast<double>(bits); }
uint64_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }

// NaN gives 0, and values beyond about ±9.2e18 saturate, because converting a double outside the
// int64 range is undefined.
int64_t Trunc64(double r) {
    if (!(r == r)) return 0;
    if (r >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (r <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return int64_t(r);
}

// Linear scaling from one range onto another; a range of zero width leaves x as it is.
std::optional<double> Scale(double x, double fromLo, double fromHi, double toLo, double toHi) {
    // Example: with raw 0..4000 onto 0..100, x = 1000 gives 0 + 100 * 1000 / 4000 = 25. An
    // infinite or NaN span also yields nullopt.
    const double span = fromHi - fromLo;
    if (span == 0 || !std::isfinite(span)) return std::nullopt;
    return toLo + (toHi - toLo) * (x - fromLo) / span;
}

}  // namespace

// Values in range truncate toward zero, so -3.7 gives -3. NaN gives 0.
int32_t SaturateInt32(double d) {
    if (!(d == d)) return 0;
    if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(d);
}

bool DeviceIsText(uint16_t t) { return t == ND_STRING || t == kTypeAny; }

// Takes the low bits for the type's width and sign-extends the signed types, so ND_INT16 with
// 0xFFFF gives -1. The BCD types are read as plain binary.
double DeviceToReal(uint16_t t, uint64_t b) {
    switch (t) {
        case ND_BIT: return double(uint32_t(b));
        case ND_INT8: return double(int8_t(uint8_t(b)));
        case ND_UINT8: return double(uint8_t(b));
        case ND_INT16: return double(int16_t(uint16_t(b)));
        case ND_UINT16:
        case ND_BCD16: return double(uint16_t(b));
        case ND_INT32: return double(int32_t(uint32_t(b)));
        case ND_UINT32:
        case ND_BCD32: return double(uint32_t(b));
        case ND_FLOAT32: return double(F32(b));
        case ND_FLOAT64: return F64(b);
        case kTypeAny: return double(F32(b));
        default: return 0;
    }
}

// Floats saturate instead of wrapping, while 32-bit patterns wrap: ND_UINT32 with 0xFFFFFFFF gives
// -1.
int32_t DeviceToInt(uint16_t t, uint64_t b) {
    switch (t) {
        case ND_BIT: return int32_t(uint32_t(b));
        case ND_INT8: return int8_t(uint8_t(b));
        case ND_UINT8: return uint8_t(b);
        case ND_INT16: return int16_t(uint16_t(b));
        case ND_UINT16:
        case ND_BCD16: return uint16_t(b);
        case ND_INT32:
        case ND_UINT32:
        case ND_BCD32:
        case kTypeAny: return int32_t(uint32_t(b));
        case ND_FLOAT32: return SaturateInt32(F32(b));
        case ND_FLOAT64: return SaturateInt32(F64(b));
        default: return 0;
    }
}

// Only the bits within the type's width count, so ND_INT8 with 0x100 gives 0. A NaN float compares
// unequal to zero and gives 1.
int32_t DeviceToDiscrete(uint16_t t, uint64_t b) {
    switch (t) {
        case ND_BIT: return uint32_t(b) != 0;
        case ND_INT8:
        case ND_UINT8: return uint8_t(b) != 0;
        case ND_INT16:
        case ND_UINT16:
        case ND_BCD16: return uint16_t(b) != 0;
        case ND_INT32:
        case ND_UINT32:
        case ND_BCD32:
        case kTypeAny: return uint32_t(b) != 0;
        case ND_FLOAT32: return F32(b) != 0;
        case ND_FLOAT64: return F64(b) != 0;
        default: return 0;
    }
}

// Text gives 0, since NewNode copies strings separately. Reals are truncated and then masked:
// 300.7 for ND_UINT8 becomes 300 & 0xFF = 44, and -1 for ND_INT16 becomes 0xFFFF.
uint64_t ValueToDevice(uint16_t t, const IoValue& v) {
    if (v.kind == kStr) return 0;
    const bool real = v.kind == kReal;
    const int64_t whole = real ? Trunc64(v.r) : v.i;
    switch (t) {
        case ND_BIT: return real ? v.r != 0 : v.i != 0;
        case ND_INT8:
        case ND_UINT8: return uint64_t(whole) & 0xFF;
        case ND_INT16:
        case ND_UINT16:
        case ND_BCD16: return uint64_t(whole) & 0xFFFF;
        case ND_INT32:
        case ND_UINT32:
        case ND_BCD32: return uint64_t(whole) & 0xFFFFFFFFu;
        case ND_FLOAT32: return Bits(float(real ? v.r : double(v.i)));
        case ND_FLOAT64: return Bits(real ? v.r : double(v.i));
        case kTypeAny: return real ? Bits(float(v.r)) : uint64_t(uint32_t(v.i));
        default: return 0;
    }
}

void CRealDB::StoreDeviceValue(int n, uint16_t dataType, uint16_t area, uint64_t bits) {
    // System variables and invalid numbers are never stored from a device.
    if (n <= kSysVarCount || !Valid(n)) return;
    const uint16_t use = Entry(n).useFlags;
    // A device's status posted by its port: the plain number, no scaling.
    if (area == 0) dataType = ND_INT32;
    // Scripts receive code 3 only for a real change and code 29 on every call of notify. Pictures
    // are notified either way.
    auto notify = [&](bool changed) {
        if (use & kUseScripts) {
            if (changed) hooks_->OnVarChanged(n, 3);
            hooks_->OnVarChanged(n, 29);
        }
        if (use & kUsePicture) hooks_->NotifyVarChanged(n);
    };
    // An equal value (or one inside the dead band) only marks the first update.
    auto same = [&](uint8_t& readUpdate) {
        // Once readUpdate is set, repeats of the same value notify nothing until something clears
        // it.
        if (readUpdate) return;
        readUpdate = 1;
        notify(false);
    };
    // A new value: stored, kept, alarm-checked, recorded, then scripts and pictures.
    auto take = [&](auto& r, auto v, auto* block, auto check) {
        const auto old = r.value;
        r.value = v;
        r.readUpdate = 1;
        // The value is stored before retention and the alarm check so that both see it; the check
        // receives the old value for comparison.
        Stored(n);
        if (r.keep & kKeepValue) SaveRetainedValue(n);
        // Alarms are checked only when the variable's block has alarm flags and the global alarm
        // switch is on; lastValueTime is stamped first.
        if (block && block->alarmFlags && alarmSwitch_) {
            block->lastValueTime = GetAlarmTime();
            check(*block, old);
        }
        // A non-zero link is the group and member number that CLogGroups::Read assigned for
        // change-mode logging.
        if (r.dataRecLink) hooks_->RecordOnChange(r.dataRecLink, double(v));
        notify(true);
    };
    auto convert = [&](const auto& r, double& x) -> bool {
        if (area == 0) return true;
        // conv 1 maps the raw range onto the engineering range, conv of 100 or more names a
        // nonlinear table, and any other value leaves x unchanged.
        if (r.conv == 1) {
            if (auto s = Scale(x, r.minRaw, r.maxRaw, r.minValue, r.maxValue)) x = *s;
        } else if (r.conv >= 100) {
            const auto e = nlt_ ? nlt_->RawToEng(r.conv, x) : std::nullopt;
            if (!e) return false;  // no such table: the value is not taken
            x = *e;
        }
        return true;
    };
    switch (Kind(n)) {
        case kDisc: {
            VarRecDiscrete& r = Disc(n);
            const uint8_t d = uint8_t(DeviceToDiscrete(dataType, bits));
            if (d == r.value) return same(r.readUpdate);
            return take(r, d, DiscBlock(n),
                        [&](DiscAlarmBlock& b, uint8_t) { hooks_->CheckDiscreteAlarm(n, b, d); });
        }
        case kInt: {
            VarRecInt& r = Int(n);
            double x = double(DeviceToInt(dataType, bits));
            if (!convert(r, x)) return;
            // The upper bound max(min, max) keeps std::clamp valid if the range is inverted. With
            // a range of 0..100, x = 250 stores 100.
            const int32_t v = std::clamp(SaturateInt32(x), r.minValue, std::max(r.minValue, r.maxValue));
            // With deadBand 5 and a stored 100, a reading of 104 is treated as the same value and
            // 105 is stored. A negative dead band acts like its magnitude.
            if (v == r.value || std::fabs(double(v) - double(r.value)) < std::fabs(double(r.deadBand)))
                return same(r.readUpdate);
            return take(r, v, IntBlock(n), [&](IntAlarmBlock& b, int32_t old) { hooks_->RecheckIntAlarms(n, b, old); });
        }
        case kReal: {
            VarRecReal& r = Real(n);
            double x = DeviceToReal(dataType, bits);
            // A missing table or a NaN result leaves the old value untouched, without even marking
            // the update.
            if (!convert(r, x) || std::isnan(x)) return;
            if (x < r.minValue) x = r.minValue;
            else if (x > r.maxValue) x = r.maxValue;
            if (x == r.value || std::fabs(x - r.value) < std::fabs(r.deadBand)) return same(r.readUpdate);
            return take(r, x, RealBlock(n), [&](RealAlarmBlock& b, double old) { hooks_->RecheckRealAlarms(n, b, old); });
        }
        case kStr: {
            VarRecString& r = Str(n);
            // For text, bits carries a pointer to a char16_t string posted by CComThread. The
            // drain frees that string after this call, so the text is copied through SetText.
            const auto* text = reinterpret_cast<const char16_t*>(uintptr_t(bits));
            if (!DeviceIsText(dataType) || !text) return;
            UStringView t(text);
            // Truncation leaves room for the terminator in r.text.
            if (t.size() > kTextUnits - 1) t = t.substr(0, kTextUnits - 1);
            if (t == UStringView(r.text)) return same(r.readUpdate);
            SetText(r, t);
            r.readUpdate = 1;
            Stored(n);
            if (r.keep & kKeepValue) SaveRetainedValue(n);
            notify(true);
            return;
        }
        default: return;
    }
}

// Once writeUpdate is set, later completions do nothing until it is cleared. Scripts receive code
// 30.
void CRealDB::StoreWriteDone(int n) {
    if (n <= kSysVarCount || !Valid(n)) return;
    uint8_t* flag = nullptr;
    switch (Kind(n)) {
        case kDisc: flag = &Disc(n).writeUpdate; break;
        case kInt: flag = &Int(n).writeUpdate; break;
        case kReal: flag = &Real(n).writeUpdate; break;
        case kStr: flag = &Str(n).writeUpdate; break;
        default: return;
    }
    if (*flag) return;
    *flag = 1;
    const uint16_t use = Entry(n).useFlags;
    if (use & kUseScripts) hooks_->OnVarChanged(n, 30);
    if (use & kUsePicture) hooks_->NotifyVarChanged(n);
}

// Converts a variable back to raw device form, the inverse of StoreDeviceValue's scaling. System
// and invalid variables return a default IoValue, not nullopt; nullopt comes only when a nonlinear
// table gives no result. A zero-width linear range falls back to the engineering value.
std::optional<IoValue> CRealDB::GetIoValue(int n) const {
    IoValue v;
    if (n <= kSysVarCount || !Valid(n)) return v;
    v.kind = Kind(n);
    auto toRaw = [&](const auto& r) -> std::optional<double> {
        const double x = double(r.value);
        if (r.conv == 1) return Scale(x, r.minValue, r.maxValue, r.minRaw, r.maxRaw).value_or(x);
        if (r.conv >= 100) return nlt_ ? nlt_->EngToRaw(r.conv, x) : std::nullopt;
        return x;
    };
    switch (v.kind) {
        case kDisc: v.i = Disc(n).value; break;
        case kInt: {
            const auto raw = toRaw(Int(n));
            if (!raw) return std::nullopt;
            // Both forms are filled; ValueToDevice reads v.i for kind kInt.
            v.i = SaturateInt32(*raw);
            v.r = *raw;
            break;
        }
        case kReal: {
            const auto raw = toRaw(Real(n));
            if (!raw) return std::nullopt;
            v.r = *raw;
            break;
        }
        case kStr: v.text = Str(n).text; break;
        default: break;
    }
    return v;
}

}  // namespace nd::rt
