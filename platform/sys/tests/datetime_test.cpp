#include "nd/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

struct DateCase {
    int y, mo, d, h, mi, s, ms;
    double value;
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

INSTANTIATE_TEST_SUITE_P(Dates, DayCount, ::testing::Values(
    DateCase{1899, 12, 30, 0, 0, 0, 0, 0.0, 6},
    DateCase{1899, 12, 30, 12, 0, 0, 0, 0.5, 6},
    DateCase{1899, 12, 29, 6, 0, 0, 0, -0.75, 5},  // one line: the fraction counts from floor(t)
    DateCase{1900, 1, 1, 0, 0, 0, 0, 2.0, 1},
    DateCase{1970, 1, 1, 0, 0, 0, 0, 25569.0, 4},
    DateCase{2000, 2, 29, 18, 30, 15, 250, 36585.0 + (18 * 3600 + 30 * 60 + 15.25) / 86400.0, 2},
    DateCase{9999, 12, 31, 23, 59, 59, 999, 2958465.0 + 86399.999 / 86400.0, 5},
    DateCase{1, 1, 1, 0, 0, 0, 0, -693593.0, 1}));

// Days before 1899-12-30 by the one rule (date floor(t), time t - floor(t)), the same
// from every helper: the broken-down form, the calendar helpers and the encoder.
TEST(DayCountRule, DaysBeforeDayZeroFollowOneRule) {
    const struct {
        double t;
        int y, mo, d, h, mi;
        int dayOfWeek;
        bool rounded = false;  // only the broken-down form rounds to the millisecond
    } cases[] = {
        {-1.0, 1899, 12, 29, 0, 0, 5},
        {-0.25, 1899, 12, 29, 18, 0, 5},
        {-0.75, 1899, 12, 29, 6, 0, 5},
        {-1.25, 1899, 12, 28, 18, 0, 4},
        {-1e-12, 1899, 12, 30, 0, 0, 6, true},  // a hair below day 0 rounds up to it
        {-2.0 / 1440, 1899, 12, 29, 23, 58, 5},
        {-693593.0, 1, 1, 1, 0, 0, 1},
        {-693592.25, 1, 1, 1, 18, 0, 1},
        {-693592.0, 1, 1, 2, 0, 0, 2},
    };
    for (const auto& c : cases) {
        const auto st = nd::DateTimeToSystemTime(c.t);
        ASSERT_TRUE(st) << c.t;
        EXPECT_EQ(st->wYear, c.y) << c.t;
        EXPECT_EQ(st->wMonth, c.mo) << c.t;
        EXPECT_EQ(st->wDay, c.d) << c.t;
        EXPECT_EQ(st->wHour, c.h) << c.t;
        EXPECT_EQ(st->wMinute, c.mi) << c.t;
        EXPECT_EQ(st->wDayOfWeek, c.dayOfWeek) << c.t;
        if (!c.rounded) {
            const nd::Ymd ymd = nd::DecodeDate(c.t);
            EXPECT_EQ(ymd.year * 10000 + ymd.month * 100 + ymd.day, c.y * 10000 + c.mo * 100 + c.d) << c.t;
            EXPECT_EQ(nd::DayOfWeek(c.t), c.dayOfWeek) << c.t;
            EXPECT_NEAR(nd::TimeOf(c.t), (c.h * 60 + c.mi) / 1440.0, 1e-9) << c.t;
            EXPECT_EQ(nd::DateOf(c.t), *nd::EncodeDate(c.y, c.mo, c.d)) << c.t;
        }
        EXPECT_NEAR(nd::EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, 0).value_or(1e9), c.t, 1e-9) << c.t;
    }
    EXPECT_FALSE(nd::DateTimeToSystemTime(-693593.25)) << "0000-12-31 is before year 1";
}

TEST(DayCountRule, IncMonthClampsTheDay) {
    const struct {
        int y, mo, d, months;
        int toY, toMo, toD;
    } cases[] = {
        {2011, 1, 31, 1, 2011, 2, 28}, {2012, 1, 31, 1, 2012, 2, 29}, {2011, 3, 31, -1, 2011, 2, 28},
        {2011, 11, 15, 3, 2012, 2, 15}, {1900, 1, 31, -1, 1899, 12, 31}, {1, 3, 31, -2, 1, 1, 31},
    };
    for (const auto& c : cases) {
        const double from = *nd::EncodeDate(c.y, c.mo, c.d) + 0.25;
        EXPECT_EQ(nd::IncMonth(from, c.months), *nd::EncodeDate(c.toY, c.toMo, c.toD) + 0.25) << c.y << "-" << c.mo;
    }
    EXPECT_EQ(nd::IncYear(*nd::EncodeDate(2024, 2, 29), 1), *nd::EncodeDate(2025, 2, 28));
}

TEST(DayCountLimits, InvalidDatesAndValuesAreRefused) {
    EXPECT_FALSE(nd::EncodeDate(2023, 2, 29));
    EXPECT_FALSE(nd::EncodeDate(1900, 2, 29));
    EXPECT_TRUE(nd::EncodeDate(2000, 2, 29));
    EXPECT_FALSE(nd::EncodeDate(0, 1, 1));
    EXPECT_FALSE(nd::EncodeDate(10000, 1, 1));
    EXPECT_FALSE(nd::EncodeDateTime(2000, 1, 1, 24, 0, 0));
    EXPECT_FALSE(nd::DateTimeToSystemTime(std::nan("")));
    EXPECT_FALSE(nd::DateTimeToSystemTime(1e12));
    // A value a hair below midnight rounds to the next day, not to 24:00.
    auto st = nd::DateTimeToSystemTime(1.0 - 1e-12);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->wDay, 31);
    EXPECT_EQ(st->wHour, 0);
}

TEST(FileTime, EpochsAndRoundTrip) {
    EXPECT_EQ(nd::FileTimeToU64(nd::FileTimeFromUnix(0)), 116444736000000000ULL);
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
    EXPECT_EQ(nd::FileTimeToU64(*nd::SystemTimeToFileTime({1601, 1, 0, 1, 0, 0, 0, 0})), 0u);
    EXPECT_FALSE(nd::SystemTimeToFileTime({1600, 12, 0, 31, 0, 0, 0, 0}));
}

TEST(LocalTime, FollowsTheTimeZone) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", "CST-8", 1);
    ::tzset();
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
    EXPECT_EQ(kFileTimeOfUnixEpochAtLoad, 116444736000000000ULL);
}
