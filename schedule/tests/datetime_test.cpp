// The day-count calendar against dates whose day numbers are known.
#include <gtest/gtest.h>

#include "nd/datetime.h"
#include "schd_test_util.h"

using namespace nd;

namespace {

// The table fixes day 0 as 1899-12-30 and numbers weekdays from 0, which the table's Saturday as 6
// and Monday as 1 imply. The cases span both ends of the range, including year 1 at a negative day
// number.
TEST(SchdDateTime, DayNumbersAndWeekdays) {
    const struct {
        int y, m, d;
        double days;
        int weekday;
    } cases[] = {
        {1899, 12, 30, 0, 6},   {1900, 1, 1, 2, 1},         {1900, 3, 1, 61, 4},   {2000, 2, 29, 36585, 2},
        {2011, 6, 1, 40695, 3}, {9999, 12, 31, 2958465, 5}, {1, 1, 1, -693593, 1},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(EncodeDate(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        // Adding 0.75 (18:00) checks that a time of day, even on a negative day number, changes
        // neither the decoded date nor the weekday.
        const Ymd back = DecodeDate(c.days + 0.75);
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.m);
        EXPECT_EQ(back.day, c.d);
        EXPECT_EQ(DayOfWeek(c.days + 0.75), c.weekday);
    }
    // 1900 has no 29 February, April has 30 days, and year 10000 lies past the supported range.
    EXPECT_FALSE(EncodeDate(1900, 2, 29));
    EXPECT_FALSE(EncodeDate(2011, 4, 31));
    EXPECT_FALSE(EncodeDate(2011, 13, 1));
    EXPECT_FALSE(EncodeDate(10000, 1, 1));
}

// When the target month is shorter, the day is clamped to its last day, the time of day is kept,
// and negative counts go back.
TEST(SchdDateTime, IncMonthClampsTheDay) {
    const struct {
        const char* from;
        int months;
        const char* to;
    } cases[] = {
        {"2011-01-31 08:30", 1, "2011-02-28 08:30"},  {"2012-01-31 08:30", 1, "2012-02-29 08:30"},
        {"2011-03-31 00:00", -1, "2011-02-28 00:00"}, {"2011-11-15 12:00", 3, "2012-02-15 12:00"},
        {"2024-02-29 06:00", 12, "2025-02-28 06:00"}, {"2011-05-31 23:59", 13, "2012-06-30 23:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(schdtest::T(IncMonth(schdtest::D(c.from), c.months)), c.to) << c.from;
}

}  // namespace
