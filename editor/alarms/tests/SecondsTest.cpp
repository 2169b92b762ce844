/*
 * Tests the conversion between a count of seconds and a whole value with a unit. Showing moves to
 * the next unit once the value reaches 10 of it, and truncates. Reading multiplies the integer by
 * the unit's seconds and throws ConvertError for empty, fractional, non-numeric or too-long text.
 */
#include <gtest/gtest.h>

#include "nd/alarms/Seconds.h"
#include "nd/shell/convert.h"

using namespace nd;
using namespace nd::alarms;

namespace {

struct UnitCase {
    int32_t Seconds;
    int32_t Value;
    int Unit;
};

TEST(Seconds, ShownInWholeUnits) {
    // The thresholds are 600 s for 10 minutes, 36000 s for 10 hours and 864000 s for 10 days.
    // Below each one the smaller unit is kept, so 35999 s shows as 599 minutes after truncation.
    const UnitCase cases[] = {
        {0, 0, suSeconds},       {30, 30, suSeconds},    {599, 599, suSeconds},  {600, 10, suMinutes},
        {7200, 120, suMinutes},  {35999, 599, suMinutes}, {36000, 10, suHours},  {86400, 24, suHours},
        {863999, 239, suHours},  {864000, 10, suDays},   {86313600, 999, suDays},
    };
    for (const UnitCase& c : cases) {
        const SecondsWithUnit s = ShowSecondsWithUnit(c.Seconds);
        EXPECT_EQ(s.Value, c.Value) << c.Seconds;
        EXPECT_EQ(s.Unit, c.Unit) << c.Seconds;
    }
}

TEST(Seconds, ReadTimesTheUnit) {
    EXPECT_EQ(ReadSecondsWithUnit(u"30", suSeconds), 30);
    EXPECT_EQ(ReadSecondsWithUnit(u"120", suMinutes), 7200);
    EXPECT_EQ(ReadSecondsWithUnit(u"24", suHours), 86400);
    EXPECT_EQ(ReadSecondsWithUnit(u"999", suDays), 86313600);
    for (const char16_t* bad : {u"", u"1.5", u"abc", u"99999999"}) {
        try {
            ReadSecondsWithUnit(bad, suDays);
            ADD_FAILURE() << ToUtf8(bad);
        } catch (const shell::ConvertError& e) {
            EXPECT_NE(std::string(e.what()).find("不是合法整数"), std::string::npos);
        }
    }
}

}  // namespace
