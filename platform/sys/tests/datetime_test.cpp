/*
 * Checks date values counted in days, where day 0 is 1899-12-30 and the fraction is the time of
 * day. It also checks FILETIME conversions counting 100-ns ticks from 1601, and local conversions
 * that follow the TZ variable. Each DayCount case encodes a date, compares it with the expected
 * value, and decodes that value back, weekday included.
 */
#include "nd/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

struct DateCase {
    int y, mo, d, h, mi, s, ms;
    double value;
    // Sunday is 0, as in SYSTEMTIME's wDayOfWeek.
    int dayOfWeek;
};

class DayCount : public ::testing::TestWithParam<DateCase> {};

TEST_P(DayCount, EncodesAndDecodes) {
    const DateCase& c = GetParam();
    auto v = nd::EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
    ASSERT_TRUE(v.has_value());
    EXPECT_NEAR(*v, c.value, 1e-9);
    auto st = nd::DateTimeToSystemTime(c.value);
    ASSERT_TRUE(st.has_value());
    EXPECT_EQ(st->wYear, c.y);
    EXPECT_EQ(st->wMonth, c.mo);
    EXPECT_EQ(st->wDay, c.d);
    EXPECT_EQ(st->wHour, c.h);
    EXPECT_EQ(st->wMinute, c.mi);
    EXPECT_EQ(st->wSecond, c.s);
    EXPECT_EQ(st->wMilliseconds, c.ms);
    EXPECT_EQ(st->wDayOfWeek, c.dayOfWeek);
}

// In -1.25 the whole part is 1899-12-29 and the 0.25 counts forward, giving 06:00. 1970-01-01 is
// 25569 days after day 0, and 0001-01-01 is 693593 days before it.
INSTANTIATE_TEST_SUITE_P(Dates, DayCount, ::testing::Values(
    DateCase{1899, 12, 30, 0, 0, 0, 0, 0.0, 6},
    DateCase{1899, 12, 30, 12, 0, 0, 0, 0.5, 6},
    DateCase{1899, 12, 29, 6, 0, 0, 0, -1.25, 5},  // the fraction counts forward before day 0
    DateCase{1900, 1, 1, 0, 0, 0, 0, 2.0, 1},
    DateCase{1970, 1, 1, 0, 0, 0, 0, 25569.0, 4},
    DateCase{2000, 2, 29, 18, 30, 15, 250, 36585.0 + (18 * 3600 + 30 * 60 + 15.25) / 86400.0, 2},
    DateCase{9999, 12, 31, 23, 59, 59, 999, 2958465.0 + 86399.999 / 86400.0, 5},
    DateCase{1, 1, 1, 0, 0, 0, 0, -693593.0, 1}));

TEST(DayCountLimits, InvalidDatesAndValuesAreRefused) {
    EXPECT_FALSE(nd::EncodeDate(2023, 2, 29));
    // 1900 is divisible by 100 but not by 400, so it is not a leap year; 2000 is.
    EXPECT_FALSE(nd::EncodeDate(1900, 2, 29));
    EXPECT_TRUE(nd::EncodeDate(2000, 2, 29));
    EXPECT_FALSE(nd::EncodeDate(0, 1, 1));
    EXPECT_FALSE(nd::EncodeDate(10000, 1, 1));
    EXPECT_FALSE(nd::EncodeDateTime(2000, 1, 1, 24, 0, 0));
    EXPECT_FALSE(nd::DateTimeToSystemTime(std::nan("")));
    // 1e12 days lies far beyond 9999-12-31, whose value is just under 2958466.
    EXPECT_FALSE(nd::DateTimeToSystemTime(1e12));
    // A value a hair below midnight rounds to the next day, not to 24:00.
    auto st = nd::DateTimeToSystemTime(1.0 - 1e-12);
    // 1.0 - 1e-12 is a trillionth of a day before 1899-12-31 00:00, so it must come back as the
    // 31st at hour 0.
    ASSERT_TRUE(st);
    EXPECT_EQ(st->wDay, 31);
    EXPECT_EQ(st->wHour, 0);
}

TEST(FileTime, EpochsAndRoundTrip) {
    // 11644473600 seconds lie between 1601-01-01 and 1970-01-01; at 10^7 ticks per second that
    // gives this constant.
    EXPECT_EQ(nd::FileTimeToU64(nd::FileTimeFromUnix(0)), 116444736000000000ULL);
    // The 999999999 nanoseconds are dropped, not rounded up to the next second.
    EXPECT_EQ(nd::UnixFromFileTime(nd::FileTimeFromUnix(1700000000, 999999999)), 1700000000);
    nd::SYSTEMTIME st{2024, 3, 0, 17, 8, 9, 10, 11};
    auto ft = nd::SystemTimeToFileTime(st);
    ASSERT_TRUE(ft);
    auto back = nd::FileTimeToSystemTime(*ft);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->wYear, 2024);
    EXPECT_EQ(back->wDay, 17);
    EXPECT_EQ(back->wDayOfWeek, 0);  // a Sunday
    EXPECT_EQ(back->wMilliseconds, 11);
    // 1601-01-01 00:00 is tick 0; any earlier date has no FILETIME and is refused.
    EXPECT_EQ(nd::FileTimeToU64(*nd::SystemTimeToFileTime({1601, 1, 0, 1, 0, 0, 0, 0})), 0u);
    EXPECT_FALSE(nd::SystemTimeToFileTime({1600, 12, 0, 31, 0, 0, 0, 0}));
}

TEST(LocalTime, FollowsTheTimeZone) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", "CST-8", 1);
    ::tzset();
    // The POSIX zone "CST-8" lies 8 hours east of UTC, so Unix time 0 is 08:00 local, that is
    // 25569 + 8/24.
    EXPECT_NEAR(nd::UnixToLocalDateTime(0), 25569.0 + 8.0 / 24.0, 1e-9);
    EXPECT_EQ(nd::LocalDateTimeToUnix(25569.0 + 8.0 / 24.0), 0);
    if (old) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
}

}  // namespace

namespace {
// Converted while static objects are built, before main: the epochs must already be set.
const uint64_t kFileTimeOfUnixEpochAtLoad = nd::FileTimeToU64(nd::FileTimeFromUnix(0));
}  // namespace

TEST(DateTime, ConversionsWorkDuringStaticInitialisation) {
    // The value was computed before main ran, yet it must match the constant checked in
    // FileTime.EpochsAndRoundTrip.
    EXPECT_EQ(kFileTimeOfUnixEpochAtLoad, 116444736000000000ULL);
}
