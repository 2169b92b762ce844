// Day-count times (TDateTime): doubles, days since 1899-12-30, local time. FILETIME:
// 100 ns units since 1601-01-01 UTC. SYSTEMTIME: the broken-down form; wDayOfWeek counts
// from Sunday = 0.
//
// One rule on both sides of 1899-12-30: the date of t is floor(t), its time of day
// t - floor(t), so 1899-12-29 06:00 is -0.75 and -1.25 is 1899-12-28 18:00 (not the OLE
// reading, date trunc(t) and time |t - trunc(t)|). Why: a day count stays one line on
// which adding hours or days, as schedules do, never jumps at day 0.
#pragma once

#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>

namespace nd {

using TDateTime = double;

struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);

struct FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};
static_assert(sizeof(FILETIME) == 8);

// Days between 1899-12-30 and 1970-01-01.
constexpr double kUnixEpochDays = 25569.0;

struct Ymd {
    int year;
    int month;  // 1..12
    int day;    // 1..31
};

bool IsLeapYear(int year);
bool IsValidDate(int year, int month, int day);
int DaysInMonth(int year, int month);

// Nothing for a date or time out of range (years 1 to 9999).
std::optional<TDateTime> EncodeDate(int year, int month, int day);
std::optional<TDateTime> EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                        int ms = 0);

// Rounded to the millisecond. Nothing for a value outside years 1 to 9999 or NaN.
std::optional<SYSTEMTIME> DateTimeToSystemTime(TDateTime t);
std::optional<TDateTime> SystemTimeToDateTime(const SYSTEMTIME& st);

// The calendar of a finite day count, by the rule above (no range check: the proleptic
// Gregorian calendar goes on).
inline TDateTime DateOf(TDateTime t) { return std::floor(t); }
inline TDateTime TimeOf(TDateTime t) { return t - std::floor(t); }
Ymd DecodeDate(TDateTime t);
int DayOfWeek(TDateTime t);  // 0 Sunday .. 6 Saturday
// The same day and time n months later, the day clamped to the target month's last day.
TDateTime IncMonth(TDateTime t, int months);
inline TDateTime IncYear(TDateTime t, int years) { return IncMonth(t, 12 * years); }

inline uint64_t FileTimeToU64(FILETIME f) { return (uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime; }
inline FILETIME U64ToFileTime(uint64_t v) { return FILETIME{uint32_t(v), uint32_t(v >> 32)}; }

// FILETIME and SYSTEMTIME are both UTC here.
std::optional<SYSTEMTIME> FileTimeToSystemTime(FILETIME f);
std::optional<FILETIME> SystemTimeToFileTime(const SYSTEMTIME& st);

FILETIME FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds = 0);
int64_t UnixFromFileTime(FILETIME f);  // whole seconds, rounded down

// Local day-count time of a Unix time, and back (through the C library's time zone).
TDateTime UnixToLocalDateTime(int64_t seconds, uint32_t ms = 0);
std::optional<int64_t> LocalDateTimeToUnix(TDateTime t);  // whole seconds

TDateTime NowDateTime();
SYSTEMTIME LocalSystemTime();

}  // namespace nd
