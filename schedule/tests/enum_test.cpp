// Occurrence generation: one table of schedules, windows and the occurrences they
// must give, in the order the enumeration reports them ("entry index @ time").
#include <gtest/gtest.h>

#include "schd_test_util.h"

using namespace schdtest;

namespace {

struct HolidaySpec {
    std::string start;
    double days;
};

// Each case is one schedule setup, a window given as text, and the expected "entry@time" strings
// in the order the callback reports them.
struct EnumCase {
    const char* name;
    std::vector<ItemSpec> items;
    std::vector<HolidaySpec> holidays;
    std::string from, to;
    std::vector<std::string> expected;
    double fromOffset = 0;  // added to from, in days
};

std::ostream& operator<<(std::ostream& os, const EnumCase& c) { return os << c.name; }

// Each occurrence is recorded as its entry's position in Items plus its time. The callback index
// must count up from 0 in call order, and the script pointer must never be null.
std::vector<std::string> Enumerate(nd::TNdSchdMgr& mgr, double from, double to) {
    std::vector<std::string> got;
    int expectedIndex = 0;
    mgr.EnumItem(from, to, [&](int32_t index, double t, const char16_t* script, nd::TSchdItem* e) {
        EXPECT_EQ(index, expectedIndex++);
        EXPECT_NE(script, nullptr);
        size_t which = 0;
        while (which < mgr.Items.size() && mgr.Items[which].get() != e) ++which;
        got.push_back(std::to_string(which) + "@" + T(t));
    });
    return got;
}

class EnumTable : public ::testing::TestWithParam<EnumCase> {};

// Each case gets its own manager, so items and holidays never carry over between cases.
TEST_P(EnumTable, GivesTheExpectedOccurrences) {
    const EnumCase& c = GetParam();
    nd::TNdSchdMgr mgr;
    for (const auto& entry : c.items) AddItem(mgr, entry);
    for (const auto& h : c.holidays) AddHoliday(mgr, h.start, h.days);
    EXPECT_EQ(Enumerate(mgr, D(c.from) + c.fromOffset, D(c.to)), c.expected);
}

// ItemSpec is positional: type, start, end (empty for none), ParamX, ParamY, ParamW, UseHoliday,
// script. The results show two orders: weekly entries report weekday by weekday (all Mondays
// before the Fridays), and separate entries come in list order, not time order. Rules that pick a
// day kind (types 4 and 6) report midnight rather than the start's time. Invalid parameters at the
// end produce no occurrences rather than an error.
const EnumCase kCases[] = {
    {"DailyEveryTwoDays", {{1, "2011-06-01 08:30", "", 2}}, {}, "2011-06-04", "2011-06-06", {"0@2011-06-05 08:30"}},
    {"DailyStartInsideWindowIsFirst",
     {{1, "2011-06-04 10:00", "", 1}},
     {},
     "2011-06-04",
     "2011-06-06",
     {"0@2011-06-04 10:00", "0@2011-06-05 10:00"}},
    {"DailyWindowAMillionthAfterOccurrence",
     {{1, "2011-06-01 08:30", "", 1}},
     {},
     "2011-06-02 08:30",
     "2011-06-04",
     {"0@2011-06-02 08:30", "0@2011-06-03 08:30"},
     0.5e-6},
    {"DailyZeroIntervalCountsAsOne",
     {{1, "2011-06-01 08:00", "", 0}},
     {},
     "2011-06-01",
     "2011-06-03",
     {"0@2011-06-01 08:00", "0@2011-06-02 08:00"}},
    // 2011-06-01 is a Wednesday; set Monday (bit 1) and Friday (bit 5).
    {"WeeklyWeekdayByWeekday",
     {{2, "2011-06-01 10:00", "", 1, 0x22}},
     {},
     "2011-06-01",
     "2011-06-15",
     {"0@2011-06-06 10:00", "0@2011-06-13 10:00", "0@2011-06-03 10:00", "0@2011-06-10 10:00"}},
    {"WeeklyStartDayCountsWhenChosen",
     {{2, "2011-06-01 10:00", "", 2, 0x08}},
     {},
     "2011-06-01",
     "2011-06-30",
     {"0@2011-06-01 10:00", "0@2011-06-15 10:00", "0@2011-06-29 10:00"}},
    {"WeeklyHolidayDropped",
     {{2, "2011-06-01 10:00", "", 1, 0x22, 0, 1}},
     {{"2011-06-06", 1}},
     "2011-06-01",
     "2011-06-15",
     {"0@2011-06-13 10:00", "0@2011-06-03 10:00", "0@2011-06-10 10:00"}},
    {"WeeklyEmptySetGivesNothing", {{2, "2011-06-01 10:00", "", 1, 0}}, {}, "2011-06-01", "2011-07-01", {}},
    {"MonthlyKindMondayKeepsHoliday",
     {{4, "2011-06-01 09:00", "", 1, 0, 1, 1}},
     {{"2011-06-06", 1}},
     "2011-06-01",
     "2011-07-01",
     {"0@2011-06-06 00:00"}},
    // 2011-08-01 is a Monday and a holiday: the first workday is the 2nd.
    {"MonthlyFirstWorkdaySkipsHoliday",
     {{4, "2011-08-01 09:00", "", 1, 0, 7, 1}},
     {{"2011-08-01", 1}},
     "2011-08-01",
     "2011-09-01",
     {"0@2011-08-02 00:00"}},
    {"MonthlyLastFridayEveryThirdMonth",
     {{4, "2011-01-15 09:00", "", 3, 4, 5}},
     {},
     "2011-01-01",
     "2012-01-01",
     {"0@2011-01-28 00:00", "0@2011-04-29 00:00", "0@2011-07-29 00:00", "0@2011-10-28 00:00"}},
    // January 2027's first Monday is the 4th, February's the 1st: no month is passed over.
    {"MonthlyKindDoesNotSkipEarlierDay",
     {{4, "2027-01-01 09:00", "", 1, 0, 1}},
     {},
     "2027-01-01",
     "2027-03-01",
     {"0@2027-01-04 00:00", "0@2027-02-01 00:00"}},
    {"MonthlyKindNothingBeforeStartMonth",
     {{4, "2011-03-15 09:00", "", 1, 0, 1}},
     {},
     "2011-01-01",
     "2011-04-01",
     {"0@2011-03-07 00:00"}},
    {"MonthlyKindNoMatchingDay",
     {{4, "2011-08-01 09:00", "", 1, 0, 7, 1}},
     {{"2011-08-01", 31}},
     "2011-08-01",
     "2011-09-01",
     {}},
    {"MonthlyDay31ClampsIn30DayMonth",
     {{3, "2011-03-31 08:00", "", 1, 31}},
     {},
     "2011-04-01",
     "2011-06-01",
     {"0@2011-04-30 08:00", "0@2011-05-31 08:00"}},
    {"MonthlyStartAlignedToDay",
     {{3, "2011-01-10 08:00", "", 1, 20}},
     {},
     "2011-01-01",
     "2011-02-01",
     {"0@2011-01-20 08:00"}},
    {"MonthlyDay31FromAprilStart",
     {{3, "2011-04-10 08:00", "", 1, 31}},
     {},
     "2011-04-01",
     "2011-06-01",
     {"0@2011-04-30 08:00", "0@2011-05-31 08:00"}},
    {"YearlyDateOnItsDay",
     {{5, "2009-03-01 08:00", "", 6, 15}},
     {},
     "2011-06-15",
     "2011-06-16",
     {"0@2011-06-15 08:00"}},
    {"YearlyDateBeforeItsDay", {{5, "2009-03-01 08:00", "", 6, 15}}, {}, "2011-06-10", "2011-06-11", {}},
    {"YearlyDateAfterItsDay", {{5, "2009-03-01 08:00", "", 6, 15}}, {}, "2011-06-20", "2011-06-21", {}},
    // Aligned to 19 February 2004, before the stored start: a day window finds it too.
    {"YearlyUnalignedStartAfterWindow",
     {{5, "2004-12-12 23:08", "", 2, 19}},
     {},
     "2004-02-19",
     "2004-02-20",
     {"0@2004-02-19 23:08"}},
    {"YearlyFeb29OnlyInLeapYears",
     {{5, "2021-01-01 08:00", "", 2, 29}},
     {},
     "2021-01-01",
     "2029-01-01",
     {"0@2024-02-29 08:00", "0@2028-02-29 08:00"}},
    // 2012-05-01 is a Tuesday and a holiday.
    {"YearlyFirstWorkdayOfMay",
     {{6, "2012-01-01 09:00", "", 5, 0, 7, 1}},
     {{"2012-05-01", 1}},
     "2012-01-01",
     "2013-01-01",
     {"0@2012-05-02 00:00"}},
    {"EndBeforeWindowGivesNothing",
     {{1, "2011-06-01 08:00", "2011-06-02 12:00", 1}},
     {},
     "2011-06-03",
     "2011-06-06",
     {}},
    {"NothingAfterTheEnd",
     {{1, "2011-06-01 08:00", "2011-06-03 12:00", 1}},
     {},
     "2011-06-01",
     "2011-06-06",
     {"0@2011-06-01 08:00", "0@2011-06-02 08:00", "0@2011-06-03 08:00"}},
    {"OccurrenceAtTheEndKept",
     {{1, "2011-06-01 08:00", "2011-06-03 08:00", 1}},
     {},
     "2011-06-03",
     "2011-06-06",
     {"0@2011-06-03 08:00"}},
    {"NoEndRunsFarAhead", {{1, "2011-06-01 08:00", "", 1}}, {}, "2150-01-01", "2150-01-02", {"0@2150-01-01 08:00"}},
    // Day 99999 is 2173-10-13.
    {"NoEndMeansDay99999", {{1, "2011-06-01 08:00", "", 1}}, {}, "2173-10-14", "2173-10-16", {}},
    {"OnceInsideWindow", {{0, "2011-06-01 08:00", ""}}, {}, "2011-06-01", "2011-06-02", {"0@2011-06-01 08:00"}},
    {"OnceAtWindowEndExcluded", {{0, "2011-06-02 00:00", ""}}, {}, "2011-06-01", "2011-06-02", {}},
    {"EntriesInListOrderNotSorted",
     {{1, "2011-06-01 12:00", "", 1}, {0, "2011-06-01 06:00", ""}},
     {},
     "2011-06-01",
     "2011-06-02",
     {"0@2011-06-01 12:00", "1@2011-06-01 06:00"}},
    // Values no editor writes, as a damaged or hand-made file may hold them.
    {"NegativeDailyIntervalIgnored", {{1, "2011-06-01 08:00", "", -1}}, {}, "2011-06-01", "2011-06-10", {}},
    {"NegativeWeeklyIntervalIgnored", {{2, "2011-06-01 08:00", "", -2, 0x7F}}, {}, "2011-06-01", "2011-06-10", {}},
    {"NegativeMonthlyIntervalIgnored", {{3, "2011-06-01 08:00", "", -1, 1}}, {}, "2011-06-01", "2012-06-10", {}},
    {"MonthDayOutOfRangeIgnored", {{3, "2011-06-01 08:00", "", 1, 32}}, {}, "2011-06-01", "2012-06-10", {}},
    {"WhichOutOfRangeIgnored", {{4, "2011-06-01 08:00", "", 1, 5, 1}}, {}, "2011-06-01", "2012-06-10", {}},
    {"KindOutOfRangeIgnored", {{6, "2011-06-01 08:00", "", 6, 0, 9}}, {}, "2011-06-01", "2012-06-10", {}},
    {"MonthOutOfRangeIgnored", {{5, "2011-06-01 08:00", "", 13, 1}}, {}, "2011-06-01", "2012-06-10", {}},
    {"DayNoYearHasIgnored", {{5, "2011-06-01 08:00", "", 2, 30}}, {}, "2011-06-01", "2020-06-10", {}},
    {"UnknownTypeIgnored", {{7, "2011-06-01 08:00", "", 1, 1, 1}}, {}, "2011-06-01", "2011-06-10", {}},
};

// Each case's name field becomes its test name.
INSTANTIATE_TEST_SUITE_P(Occurrences, EnumTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A daily entry from 1900 to 9999 would give about three million occurrences. The count stops at
// kMaxOccurrencesPerItem per entry, and the one-off second entry still gets its single occurrence.
TEST(EnumItem, OccurrencesPerEntryAreCapped) {
    nd::TNdSchdMgr mgr;
    AddItem(mgr, {1, "1900-01-01 08:00", "", 1});
    AddItem(mgr, {0, "2011-06-01 08:00", ""});
    size_t first = 0, second = 0;
    mgr.EnumItem(D("1900-01-01"), D("9999-01-01"), [&](int32_t, double, const char16_t*, nd::TSchdItem* e) {
        (e == mgr.Items[0].get() ? first : second)++;
    });
    EXPECT_EQ(first, nd::TNdSchdMgr::kMaxOccurrencesPerItem);
    EXPECT_EQ(second, 1u);
}

// The entry with a NaN start never yields anything, so each count comes from the first entry
// alone. NaN or inverted windows give nothing, a -1e300 start gives the single 2011-06-01
// occurrence, and a 1e300 end hits the cap. A null callback is accepted, and the results are read
// from FilterItems.
TEST(EnumItem, UnusableWindowsAndTimesGiveNothing) {
    nd::TNdSchdMgr mgr;
    AddItem(mgr, {1, "2011-06-01 08:00", "", 1});
    nd::TSchdItem* bad = AddItem(mgr, {1, "2011-06-01 08:00", "", 1});
    bad->tmStart = std::numeric_limits<double>::quiet_NaN();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double from, to;
        size_t count;
    } windows[] = {{nan, D("2011-06-02"), 0},
                   {D("2011-06-01"), nan, 0},
                   {D("2011-06-02"), D("2011-06-01"), 0},
                   {-1e300, D("2011-06-02"), 1},
                   {D("2011-06-01"), 1e300, nd::TNdSchdMgr::kMaxOccurrencesPerItem}};
    for (const auto& w : windows) {
        mgr.EnumItem(w.from, w.to, nullptr);
        EXPECT_EQ(mgr.FilterItems.size(), w.count) << w.from << " " << w.to;
    }
}

// Two identical runs must report the same two occurrences, so a second enumeration does not add to
// the first. The script the callback receives is the entry's own text.
TEST(EnumItem, SecondEnumerationReplacesTheFirst) {
    nd::TNdSchdMgr mgr;
    AddItem(mgr, {1, "2011-06-01 08:00", "", 1, 0, 0, 0, "A\r\nB\r\n"});
    std::vector<std::pair<int, std::string>> runs[2];
    for (auto& run : runs)
        mgr.EnumItem(D("2011-06-01"), D("2011-06-03"), [&](int32_t i, double t, const char16_t* s, nd::TSchdItem* e) {
            EXPECT_EQ(nd::UString(s), u"A\r\nB\r\n");
            EXPECT_EQ(e->Script, e->ScriptText().c_str());
            run.emplace_back(i, T(t));
        });
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0].size(), 2u);
}

// For empty text the callback gets a non-null pointer to an empty string, while the entry's own
// Script stays null.
TEST(EnumItem, EmptyScriptReachesCallbackAsEmptyText) {
    nd::TNdSchdMgr mgr;
    AddItem(mgr, {0, "2011-06-01 08:00", ""});
    int calls = 0;
    mgr.EnumItem(D("2011-06-01"), D("2011-06-02"), [&](int32_t, double, const char16_t* s, nd::TSchdItem* e) {
        ++calls;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s[0], u'\0');
        EXPECT_EQ(e->Script, nullptr);
    });
    EXPECT_EQ(calls, 1);
}

// Monthly starts move to the chosen day, clamped in short months, and type 4 moves to the first of
// the month. Yearly starts move to the next matching date, so 29 February goes to 2024. A day no
// year has returns false and leaves the start; a daily entry is left unchanged.
TEST(AlignStart, RewritesMonthlyAndYearlyStarts) {
    const struct {
        ItemSpec entry;
        std::string aligned;
        bool ok;
    } cases[] = {
        {{3, "2011-01-10 08:00", "", 1, 20}, "2011-01-20 08:00", true},
        {{3, "2011-04-10 08:00", "", 1, 31}, "2011-04-30 08:00", true},
        {{4, "2011-01-10 08:00", "", 1, 2, 3}, "2011-01-01 08:00", true},
        {{5, "2011-01-10 08:00", "", 6, 15}, "2011-06-15 08:00", true},
        {{5, "2021-03-10 08:00", "", 2, 29}, "2024-02-29 08:00", true},
        {{5, "2021-03-10 08:00", "", 2, 30}, "2021-03-10 08:00", false},
        {{6, "2011-03-10 08:00", "", 9, 0, 1}, "2011-09-01 08:00", true},
        {{1, "2011-03-10 08:00", "", 9}, "2011-03-10 08:00", true},
    };
    for (const auto& c : cases) {
        nd::TNdSchdMgr mgr;
        nd::TSchdItem* e = AddItem(mgr, c.entry);
        EXPECT_EQ(nd::TNdSchdMgr::AlignStart(*e), c.ok) << c.entry.start;
        EXPECT_EQ(T(e->tmStart), c.aligned) << c.entry.start;
    }
}

// Weekday mask bit 1 is Monday and bit 5 Friday, an empty mask gives empty brackets, and an
// unknown type gives empty text.
TEST(RecurrenceText, DescribesEveryRule) {
    const struct {
        int type, x, y, w;
        std::u16string text;
    } cases[] = {
        {0, 0, 0, 0, u"单次执行"},
        {1, 3, 0, 0, u"每隔3天执行"},
        {2, 2, 0x22, 0, u"每隔2周的[星期一,星期五]执行"},
        {2, 1, 0, 0, u"每隔1周的[]执行"},
        {3, 2, 15, 0, u"每隔2个月的15日执行"},
        {4, 2, 4, 8, u"每隔2个月的最后一个休息日执行"},
        {4, 2, 4, 7, u"每隔2个月的最后一个工作日执行"},
        {5, 6, 15, 0, u"每年6月15日执行"},
        {6, 5, 0, 1, u"每年的5月的第一个星期一执行"},
        {9, 1, 1, 1, u""},
    };
    for (const auto& c : cases) {
        nd::TSchdItem e;
        e.Type = c.type;
        e.ParamX = c.x;
        e.ParamY = c.y;
        e.ParamW = c.w;
        EXPECT_EQ(nd::TNdSchdMgr::RecurrenceText(e), c.text) << c.type;
    }
}

}  // namespace
