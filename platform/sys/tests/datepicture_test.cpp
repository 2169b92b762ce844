/*
 * Checks FormatPicture, which expands the letters of a Windows-style picture against a SYSTEMTIME,
 * using month, day and AM/PM names from a DateNames table. PictureKind decides which letters
 * expand: a date picture leaves time letters as text, a time picture leaves date letters, and
 * DateTime expands both. Text in single quotes is copied literally, two quotes inside it give one
 * quote, and an unclosed quote runs to the end. Cases use English names or the ChineseNames table.
 */
#include "nd/datepicture.h"

#include <gtest/gtest.h>

namespace {

// Long and short month names are identical here. Day index 0 is Sunday, matching wDayOfWeek.
nd::DateNames ChineseNames() {
    nd::DateNames n;
    const char16_t* months[] = {u"一月", u"二月", u"三月", u"四月", u"五月", u"六月",
                                u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"};
    const char16_t* days[] = {u"星期日", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};
    const char16_t* shortDays[] = {u"周日", u"周一", u"周二", u"周三", u"周四", u"周五", u"周六"};
    for (int i = 0; i < 12; ++i) n.months[i] = n.monthsShort[i] = months[i];
    for (int i = 0; i < 7; ++i) {
        n.days[i] = days[i];
        n.daysShort[i] = shortDays[i];
    }
    n.am = u"上午";
    n.pm = u"下午";
    return n;
}

struct PictureCase {
    const char16_t* picture;
    nd::PictureKind kind;
    bool chinese;
    const char16_t* expected;
    // When true, the case formats kMidnight instead of kAfternoon.
    bool midnight = false;
};

// 2009-03-05 (a Thursday) 14:07:09 and the same date at 00:05:03.
const nd::SYSTEMTIME kAfternoon{2009, 3, 4, 5, 14, 7, 9, 0};
// Fields run year, month, day of week, day, hour, minute, second, milliseconds, so 4 is Thursday
// with Sunday as 0.
const nd::SYSTEMTIME kMidnight{2009, 3, 4, 5, 0, 5, 3, 0};

class Picture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Picture, Formats) {
    const PictureCase& c = GetParam();
    const nd::DateNames names = c.chinese ? ChineseNames() : nd::EnglishDateNames();
    EXPECT_EQ(nd::FormatPicture(c.picture, c.midnight ? kMidnight : kAfternoon, names, c.kind), c.expected);
}

using K = nd::PictureKind;
// A single "y" gives the year modulo 100 without padding, so 2009 gives "9"; "t" gives only the
// first letter of the AM/PM name.
INSTANTIATE_TEST_SUITE_P(Windows, Picture, ::testing::Values(
    PictureCase{u"yyyy-MM-dd", K::Date, false, u"2009-03-05"},
    PictureCase{u"d/M/yy", K::Date, false, u"5/3/09"},
    PictureCase{u"y", K::Date, false, u"9"},
    PictureCase{u"ddd, MMM d yyyy", K::Date, false, u"Thu, Mar 5 2009"},
    PictureCase{u"dddd MMMM", K::Date, false, u"Thursday March"},
    PictureCase{u"yyyy'年'M'月'd'日' dddd", K::Date, true, u"2009年3月5日 星期四"},
    PictureCase{u"'It''s' d", K::Date, false, u"It's 5"},
    PictureCase{u"'open quote d", K::Date, false, u"open quote d"},
    PictureCase{u"hh:mm:ss", K::Date, false, u"hh:mm:ss"},     // a date picture leaves time letters
    PictureCase{u"HH:mm:ss", K::Time, false, u"14:07:09"},
    PictureCase{u"H:m:s", K::Time, false, u"14:7:9"},
    PictureCase{u"h:mm tt", K::Time, false, u"2:07 PM"},
    PictureCase{u"hh t", K::Time, false, u"02 P"},
    PictureCase{u"tt h:mm", K::Time, true, u"下午 2:07"},
    PictureCase{u"h tt", K::Time, false, u"12 AM", true},  // midnight is 12 on the 12-hour clock
    PictureCase{u"MM/dd HH:mm", K::Time, false, u"MM/dd 14:07"},
    PictureCase{u"yyyy-MM-dd HH:mm:ss", K::DateTime, false, u"2009-03-05 14:07:09"}));

}  // namespace
