/*
 * Converts between proleptic Gregorian dates and day counts from 1899-12-30 using integer era
 * arithmetic, and derives weekdays, month steps and the local clock from it. EncodeDate,
 * DecodeDate, IncMonth and Now all go through the two civil conversions shifted by kEpochShift,
 * with the day's fraction carried separately as the time of day.
 */
#include "nd/schedule/SchdDateTime.h"

#include <sys/time.h>
#include <algorithm>
#include <cmath>
#include <ctime>

namespace nd::schdtime {

namespace {

// 1899-12-30 counted from 1970-01-01.
constexpr long kEpochShift = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date.
long DaysFromCivil(long y, unsigned m, unsigned d) {
    // Counts years from March so the leap day ends a year; January 2000 becomes month index 10 of
    // 1999.
    y -= m <= 2;
    // Floors the division for negative years; each 400-year era holds 146097 days.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + long(doe) - 719468;
}

Ymd CivilFromDays(long z) {
    // Re-bases the count from 1970-01-01 to 0000-03-01, the start of era 0.
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long y = long(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // Months 1 and 2 belong to the next civil year, undoing the March-based count.
    return Ymd{int(y + (m <= 2)), int(m), int(d)};
}

}  // namespace

bool InRange(double t) { return std::isfinite(t) && t >= kMinDate && t < kMaxDate; }

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInAMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<double> EncodeDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return std::nullopt;
    return double(DaysFromCivil(year, unsigned(month), unsigned(day)) + kEpochShift);
}

double DateOf(double t) { return std::floor(t); }
double TimeOf(double t) { return t - std::floor(t); }

Ymd DecodeDate(double t) { return CivilFromDays(long(std::floor(t)) - kEpochShift); }

int DayOfWeek(double t) {
    // Day 0 was a Saturday.
    const long d = long(std::floor(t));
    // The double modulo keeps negative day counts in 0..6; day 1 gives (1+6)%7 = 0, Sunday.
    return int(((d + 6) % 7 + 7) % 7);
}

double IncMonth(double t, int months) {
    const Ymd ymd = DecodeDate(t);
    long m = long(ymd.year) * 12 + (ymd.month - 1) + months;
    // Floor division, so a negative month count still leaves a remainder of 0..11.
    const long y = m >= 0 ? m / 12 : (m - 11) / 12;
    m -= y * 12;
    // Clamps the day: 31 January plus one month gives 28 or 29 February.
    const int day = std::min(ymd.day, DaysInAMonth(int(y), int(m + 1)));
    return double(DaysFromCivil(y, unsigned(m + 1), unsigned(day)) + kEpochShift) + TimeOf(t);
}

double Now() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const time_t secs = tv.tv_sec;
    tm local{};
    localtime_r(&secs, &local);
    const double date =
        double(DaysFromCivil(local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday)) + kEpochShift);
    // tv_usec adds the fraction of a second that the broken-down local time lacks.
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + tv.tv_usec / 1e6;
    return date + seconds / 86400.0;
}

}  // namespace nd::schdtime
