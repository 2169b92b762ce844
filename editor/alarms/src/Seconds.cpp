/*
 * Converts between seconds and a count in seconds, minutes, hours or days, whose unit indexes the
 * table of unit lengths.
 */
#include "nd/alarms/Seconds.h"

#include "nd/shell/convert.h"

namespace nd::alarms {

namespace {
constexpr int32_t kUnitSeconds[] = {1, 60, 3600, 86400};
}

SecondsWithUnit ShowSecondsWithUnit(int32_t seconds) {
    // Takes the largest unit of which ten fit: 7200 gives 120 in minutes.
    for (int u = suDays; u > suSeconds; --u)
        if (seconds >= kUnitSeconds[u] * 10) return {seconds / kUnitSeconds[u], u};
    return {seconds, suSeconds};
}

int32_t ReadSecondsWithUnit(UStringView text, int unit) {
    const int32_t n = shell::StrToIntChecked(text);
    const int64_t s = int64_t(n) * kUnitSeconds[unit >= suSeconds && unit <= suDays ? unit : suSeconds];
    if (s > INT32_MAX || s < INT32_MIN) throw shell::ConvertError(UString(text) + u"不是合法整数");
    return int32_t(s);
}

}  // namespace nd::alarms
