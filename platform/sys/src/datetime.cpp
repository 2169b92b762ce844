/*
 * Converts between calendar dates, TDateTime day numbers, SYSTEMTIME fields, FILETIME ticks and
 * Unix seconds. Each conversion passes through a signed count of days since 1970-01-01.
 * DaysFromCivil and CivilFromDays map dates to and from that count, and the epoch constants shift
 * it to the 1899-12-30 origin of TDateTime or the 1601-01-01 origin of FILETIME. The time of day
 * is carried separately as milliseconds and becomes the fraction of a TDateTime. Local-time
 * conversions use localtime_r and mktime, so they follow the process's time zone.
 */
#include "nd/datetime.h"

#include <chrono>
#include <cmath>

namespace nd {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (after H. Hinnant's algorithm).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counting the year from March puts the leap day last, so January and February belong to the
    // previous year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Day of the March-based year: for 1970-01-01 the month index is 10, giving (1530+2)/5 = 306;
    // then year 1969 gives era 4, yoe 369, doe 135080, and 4*146097 + 135080 - 719468 = 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    // Moves the origin to 0000-03-01, undoing the final subtraction in DaysFromCivil; the era
    // division rounds down so negative counts also work.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so values 10 and 11 are January and February of the next civil
    // year, which the next line adds back.
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(int64_t(yoe) + era * 400 + (m <= 2));
}

constexpr int64_t kMsPerDay = 86400000;
// Constant-initialised, so other files' static objects may convert times before main.
constexpr int64_t kDelphiEpoch = DaysFromCivil(1899, 12, 30);
constexpr int64_t kFileTimeEpoch = DaysFromCivil(1601, 1, 1);
// Both bounds are compared with whole TDateTime days, so they count from the 1899-12-30 epoch
// rather than from 1970.
constexpr int64_t kMinDay = -693593;  // 0001-01-01 as a day count
constexpr int64_t kMaxDay = 2958465;  // 9999-12-31

// Adding 11 before the second modulo keeps the result in 0..6 (0 is Sunday) for negative days too:
// day 0 gives 4 and day -1 gives 3.
int DayOfWeek(int64_t unixDays) { return int(((unixDays % 7) + 11) % 7); }  // 1970-01-01 was a Thursday

SYSTEMTIME FromUnixDaysMs(int64_t days, int64_t ms) {
    int y, m, d;
    CivilFromDays(days, y, m, d);
    SYSTEMTIME st{};
    st.wYear = uint16_t(y);
    st.wMonth = uint16_t(m);
    st.wDay = uint16_t(d);
    st.wDayOfWeek = uint16_t(DayOfWeek(days));
    st.wHour = uint16_t(ms / 3600000);
    st.wMinute = uint16_t(ms / 60000 % 60);
    st.wSecond = uint16_t(ms / 1000 % 60);
    st.wMilliseconds = uint16_t(ms % 1000);
    return st;
}

bool ValidTime(int h, int mi, int s, int ms) {
    return h >= 0 && h < 24 && mi >= 0 && mi < 60 && s >= 0 && s < 60 && ms >= 0 && ms < 1000;
}

}  // namespace

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && day >= 1 && day <= DaysInMonth(year, month);
}

std::optional<TDateTime> EncodeDate(int year, int month, int day) {
    if (!IsValidDate(year, month, day)) return std::nullopt;
    return double(DaysFromCivil(year, unsigned(month), unsigned(day)) - kDelphiEpoch);
}

std::optional<TDateTime> EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                        int ms) {
    const auto date = EncodeDate(year, month, day);
    if (!date || !ValidTime(hour, minute, second, ms)) return std::nullopt;
    const double frac = double(((hour * 60 + minute) * 60 + second) * 1000 + ms) / double(kMsPerDay);
    // Below the epoch the fraction moves away from zero, so the whole part still names the day:
    // 1899-12-29 06:00 encodes as -1 - 0.25 = -1.25.
    return *date < 0 ? *date - frac : *date + frac;
}

std::optional<SYSTEMTIME> DateTimeToSystemTime(TDateTime t) {
    // One spare day on each side because rounding below can still move the day; the exact range is
    // checked after rounding.
    if (!std::isfinite(t) || t < double(kMinDay - 1) || t > double(kMaxDay + 1)) return std::nullopt;
    int64_t day = int64_t(std::trunc(t));
    int64_t ms = std::llround(std::fabs(t - double(day)) * double(kMsPerDay));
    // Rounding can reach a full day, e.g. 0.99999999999 gives 86400000 ms, so the time becomes
    // midnight of the next day, or of the previous day below zero.
    if (ms >= kMsPerDay) {
        day += t < 0 ? -1 : 1;
        ms = 0;
    }
    if (day < kMinDay || day > kMaxDay) return std::nullopt;
    return FromUnixDaysMs(day + kDelphiEpoch, ms);
}

std::optional<TDateTime> SystemTimeToDateTime(const SYSTEMTIME& st) {
    return EncodeDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

std::optional<SYSTEMTIME> FileTimeToSystemTime(FILETIME f) {
    const uint64_t ticks = FileTimeToU64(f);
    // FILETIME counts 100-ns ticks since 1601-01-01, so 10000 ticks make one millisecond.
    const int64_t totalMs = int64_t(ticks / 10000);
    const int64_t days = totalMs / kMsPerDay + kFileTimeEpoch;
    int y, m, d;
    CivilFromDays(days, y, m, d);
    if (y > 30827) return std::nullopt;
    return FromUnixDaysMs(days, totalMs % kMsPerDay);
}

std::optional<FILETIME> SystemTimeToFileTime(const SYSTEMTIME& st) {
    // FILETIME cannot express dates before 1601.
    if (st.wYear < 1601 || !IsValidDate(st.wYear, st.wMonth, st.wDay) ||
        !ValidTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds))
        return std::nullopt;
    const int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) - kFileTimeEpoch;
    const int64_t ms = days * kMsPerDay + ((st.wHour * 60 + st.wMinute) * 60 + st.wSecond) * 1000LL +
                       st.wMilliseconds;
    return U64ToFileTime(uint64_t(ms) * 10000);
}

FILETIME FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
    const int64_t epoch = -kFileTimeEpoch * 86400;  // seconds from 1601 to 1970
    // Nanoseconds below one tick are dropped: 150 ns gives one tick.
    return U64ToFileTime(uint64_t(seconds + epoch) * 10000000ULL + nanoseconds / 100);
}

int64_t UnixFromFileTime(FILETIME f) {
    return int64_t(FileTimeToU64(f) / 10000000ULL) + kFileTimeEpoch * 86400;
}

TDateTime UnixToLocalDateTime(int64_t seconds, uint32_t ms) {
    const time_t t = time_t(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    // A leap second is clamped to 59 because ValidTime refuses 60; if encoding still fails, 0.0 is
    // returned.
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec == 60 ? 59 : tm.tm_sec, int(ms % 1000))
        .value_or(0.0);
}

std::optional<int64_t> LocalDateTimeToUnix(TDateTime t) {
    const auto st = DateTimeToSystemTime(t);
    if (!st) return std::nullopt;
    std::tm tm{};
    tm.tm_year = st->wYear - 1900;
    tm.tm_mon = st->wMonth - 1;
    tm.tm_mday = st->wDay;
    tm.tm_hour = st->wHour;
    tm.tm_min = st->wMinute;
    tm.tm_sec = st->wSecond;
    // -1 lets mktime decide from the zone rules whether daylight saving applies; milliseconds are
    // not passed on.
    tm.tm_isdst = -1;
    const time_t r = mktime(&tm);
    // mktime reports failure as -1, which is also a real time on 1969-12-31, so a date on that day
    // is let through.
    if (r == time_t(-1) && !(st->wYear == 1969 && st->wMonth == 12 && st->wDay == 31)) return std::nullopt;
    return int64_t(r);
}

TDateTime NowDateTime() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return UnixToLocalDateTime(ms / 1000, uint32_t(ms % 1000));
}

// An out-of-range time gives an all-zero SYSTEMTIME.
SYSTEMTIME LocalSystemTime() { return DateTimeToSystemTime(NowDateTime()).value_or(SYSTEMTIME{}); }

}  // namespace nd
