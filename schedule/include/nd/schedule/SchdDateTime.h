// TDateTime arithmetic for the schedule: days since 1899-12-30 00:00, local time,
// the fraction being the time of day. Only non-negative day counts up to the end of
// year 9999 are used. Kept here under their own names until the shared date helpers
// replace them.
#pragma once

#include <optional>

namespace nd::schdtime {

// 0001-01-01 is far before any schedule; 2958466 is 10000-01-01.
inline constexpr double kMinDate = 0.0;
inline constexpr double kMaxDate = 2958466.0;

struct Ymd {
    int year;
    int month;  // 1..12
    int day;    // 1..31
};

bool InRange(double t);  // finite and inside [kMinDate, kMaxDate)
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
// The date of a day, or none when that day does not exist.
std::optional<double> EncodeDate(int year, int month, int day);
Ymd DecodeDate(double t);
double DateOf(double t);  // the day, 00:00
double TimeOf(double t);  // the fraction
int DayOfWeek(double t);  // 0 Sunday .. 6 Saturday
// The same day and time n months later, the day clamped to the target month's last day.
double IncMonth(double t, int months);
inline double IncYear(double t, int years) { return IncMonth(t, 12 * years); }
// The local clock as a day count.
double Now();

}  // namespace nd::schdtime
