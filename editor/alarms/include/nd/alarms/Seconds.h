// A time in seconds shown as a whole number of seconds, minutes, hours or days, as the
// data-record dialog and the trend dialog show their intervals.
#pragma once

#include <cstdint>

#include "nd/ustring.h"

namespace nd::alarms {

enum SecondsUnit : int { suSeconds = 0, suMinutes = 1, suHours = 2, suDays = 3 };

struct SecondsWithUnit {
    int32_t Value = 0;
    int Unit = suSeconds;
};

// 864000 s and more as days, 36000 s and more as hours, 600 s and more as minutes,
// below as seconds; integer division.
SecondsWithUnit ShowSecondsWithUnit(int32_t seconds);
// The decimal integer of the text times the unit's seconds (unit index 0 to 3, any
// other as seconds); raises shell::ConvertError (text + "不是合法整数") for a text that
// is not one, and for a product beyond 32 bits.
int32_t ReadSecondsWithUnit(UStringView text, int unit);

}  // namespace nd::alarms
