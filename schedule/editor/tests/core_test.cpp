// The editor's rules without windows: the command line, slots and periods, the holiday
// grid's date reading and cell check, and the holiday exchange file.
#include <gtest/gtest.h>

#include "SchdEditorCore.h"
#include "nd/codepage.h"
#include "nd/datetime.h"

namespace nd::schdedit {
namespace {

// Shorthand for a date and time; .value() unwraps the encoder's result, so the tables use only
// dates the encoder accepts.
TDateTime D(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) { return EncodeDateTime(y, m, d, hh, mm, ss).value(); }

struct CmdCase {
    std::vector<UString> args;
    UString path;
    bool reload;
};

// Recognition needs exactly two characters, a - or / followed by l in either case, at any
// position; "--" gives neither a path nor a reload.
TEST(SchdEditorCommandLine, SwitchesAndPaths) {
    const CmdCase cases[] = {
        {{}, u"", false},
        {{u"-l"}, u"", true},
        {{u"/L"}, u"", true},
        {{u"a.schd", u"-L"}, u"a.schd", true},
        {{u"/x", u"a.schd"}, u"a.schd", false},          // other switches are ignored
        {{u"-lx"}, u"-lx", false},                       // three characters: a path
        {{u"abc"}, u"abc", false},
        {{u"a.schd", u"b.schd", u"-l"}, u"b.schd", true},  // the last path wins
        {{u"l"}, u"l", false},                           // one character is no switch
        {{u"--"}, u"", false},
    };
    for (const CmdCase& c : cases) {
        const CommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(ToUtf8(cl.path), ToUtf8(c.path)) << ToUtf8(c.args.empty() ? UString() : c.args.front());
        EXPECT_EQ(cl.reload, c.reload) << ToUtf8(c.args.empty() ? UString() : c.args.front());
    }
}

// Seconds decide the slot: 08:59:30 already belongs to 09:00 while 08:59:20 stays in 08:30, and
// 23:59:45 moves into the next day's first slot.
TEST(SchdEditorSlots, TimesLandOnTheirHalfHour) {
    struct {
        TDateTime t, slot;
    } const cases[] = {
        {D(2026, 3, 2, 8, 44, 40), D(2026, 3, 2, 8, 30)},
        {D(2026, 3, 2, 8, 59, 30), D(2026, 3, 2, 9, 0)},   // 30 s before the mark
        {D(2026, 3, 2, 8, 59, 20), D(2026, 3, 2, 8, 30)},  // 40 s before: still the earlier slot
        {D(2026, 3, 2, 0, 0, 0), D(2026, 3, 2, 0, 0)},
        {D(2026, 3, 2, 23, 59, 45), D(2026, 3, 3, 0, 0)},
        {D(2026, 3, 2, 12, 30, 0), D(2026, 3, 2, 12, 30)},
    };
    // TDateTime counts days, so one second is about 1.2e-5; the 1e-9 tolerance only absorbs
    // floating-point error.
    for (const auto& c : cases) EXPECT_NEAR(SlotOf(c.t), c.slot, 1e-9) << ToUtf8(FormatDate(c.t)) << " " << ToUtf8(FormatTime(c.t));
}

// Periods are half-open: a week runs from its Sunday up to the next Sunday, and a month from its
// first day up to the first of the next month.
TEST(SchdEditorPeriods, EachViewShowsItsPeriod) {
    struct {
        ViewMode mode;
        TDateTime x, start, end;
    } const cases[] = {
        {ViewMode::Day, D(2026, 12, 16, 15, 0), D(2026, 12, 16), D(2026, 12, 17)},
        {ViewMode::Week, D(2026, 12, 16, 15, 0), D(2026, 12, 13), D(2026, 12, 20)},  // a Wednesday
        {ViewMode::Week, D(2026, 12, 13, 0, 0), D(2026, 12, 13), D(2026, 12, 20)},   // a Sunday starts its own week
        {ViewMode::Week, D(2026, 12, 19, 23, 0), D(2026, 12, 13), D(2026, 12, 20)},  // Saturday
        {ViewMode::Week, D(2027, 1, 1), D(2026, 12, 27), D(2027, 1, 3)},            // across the year
        {ViewMode::Month, D(2024, 2, 20), D(2024, 2, 1), D(2024, 3, 1)},             // leap February
        {ViewMode::Month, D(2026, 12, 31, 23, 0), D(2026, 12, 1), D(2027, 1, 1)},
    };
    for (const auto& c : cases) {
        const Period p = PeriodOf(c.mode, c.x);
        EXPECT_EQ(p.start, c.start) << int(c.mode) << " " << ToUtf8(FormatDate(c.x));
        EXPECT_EQ(p.end, c.end) << int(c.mode) << " " << ToUtf8(FormatDate(c.x));
    }
}

// The header names the last day inside the period, one before the exclusive end: the week of
// 2026-12-16 ends at 2026-12-20, so the header stops at 2026-12-19.
TEST(SchdEditorPeriods, WeekHeaderEndsOnTheLastDayShown) {
    EXPECT_EQ(ToUtf8(WeekHeader(PeriodOf(ViewMode::Week, D(2026, 12, 16)))), "2026-12-13 至 2026-12-19");
    EXPECT_EQ(ToUtf8(MonthStatus(D(2026, 2, 5))), "按月显示： 2026年2月");
}

// Hours take one or two digits and seconds are optional; surrounding spaces are trimmed, while
// 24:00, minute 60, a lone number, four fields, a sign and a three-digit hour are refused.
TEST(SchdEditorTimes, TimeTexts) {
    struct {
        const char16_t* text;
        std::optional<double> value;
    } const cases[] = {
        {u"08:30", (8 * 60 + 30) / 1440.0}, {u"8:05", (8 * 60 + 5) / 1440.0}, {u"23:59:59", 86399 / 86400.0},
        {u" 00:00 ", 0.0},                 {u"24:00", std::nullopt},          {u"12:60", std::nullopt},
        {u"abc", std::nullopt},            {u"", std::nullopt},               {u"12", std::nullopt},
        {u"1:2:3:4", std::nullopt},        {u"-1:30", std::nullopt},          {u"123:00", std::nullopt},
    };
    // The result is a fraction of a day, e.g. 08:30 is 510 of 1440 minutes; the ASSERT stops the
    // case before an empty expected value is dereferenced.
    for (const auto& c : cases) {
        const auto v = ParseTimeOfDay(c.text);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << ToUtf8(c.text);
        if (v) {
            EXPECT_NEAR(*v, *c.value, 1e-12) << ToUtf8(c.text);
        }
    }
    // Seconds are dropped, not rounded: 08:44:40 shows 08:44, and 23:59:59 stays 23:59 instead of
    // reaching midnight.
    EXPECT_EQ(ToUtf8(FormatTime(D(2026, 1, 1, 8, 44, 40))), "08:44");
    EXPECT_EQ(ToUtf8(FormatTime(D(2026, 1, 1, 23, 59, 59))), "23:59");
}

// Column 0 takes a date, 1 a day count and 2 a name; kept is the text the cell ends with, and
// nullopt is a refusal. Years run 2000 through 2100, and an empty or 0 count becomes 1.
TEST(SchdEditorHolidayCells, DatesAndDays) {
    struct {
        int column;
        const char16_t* text;
        std::optional<std::u16string> kept;
    } const cases[] = {
        {0, u"11-6-1", u"11-6-1"},       // a two-digit year is 2000 + year
        {0, u"2011-06-01", u"2011-06-01"},
        {0, u"2011/06/01", std::nullopt},  // slashes read as no date
        {0, u"1999-12-31", std::nullopt},
        {0, u"2100-12-31", u"2100-12-31"},
        {0, u"2101-01-01", std::nullopt},
        {0, u"2011-02-30", std::nullopt},
        {0, u"2011-6", std::nullopt},
        {0, u"", std::nullopt},
        {1, u"", u"1"},
        {1, u"0", u"1"},
        {1, u"3", u"3"},
        {1, u"-2", std::nullopt},
        {1, u"1.5", std::nullopt},
        {2, u"国庆节", u"国庆节"},
    };
    for (const auto& c : cases) {
        const auto r = CheckHolidayCell(c.column, c.text);
        ASSERT_EQ(r.has_value(), c.kept.has_value()) << c.column << " " << ToUtf8(c.text);
        if (r) {
            EXPECT_EQ(ToUtf8(*r), ToUtf8(*c.kept));
        }
    }
    // An accepted date keeps its typed text, while ReadGridDate gives its value, or 0.0 rather
    // than an empty optional for slashes or a fourth field.
    EXPECT_EQ(ReadGridDate(u"11-6-1"), D(2011, 6, 1));
    EXPECT_EQ(ReadGridDate(u"11/6/1"), 0.0);
    EXPECT_EQ(ReadGridDate(u"1-2-3-4"), 0.0);
    // A 256-character name is refused, so names are capped below that length.
    EXPECT_FALSE(CheckHolidayCell(2, UString(256, u'x')));
}

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// One header and one row arrive as UTF-8 with and without a byte-order mark, UTF-16 in both byte
// orders with marks, and the local ANSI code page; all must read the same.
TEST(SchdEditorHolidayFile, ReadsEveryEncodingTheExportAndOthersWrite) {
    const UString text = u"起始日期,天数,名称\r\n2026-10-01,7,国庆节\r\n";
    std::string utf16 = EncodeUtf16LeBom(text);
    // Big-endian UTF-16 is built by hand: the FE FF mark, then each code unit high byte first.
    std::string utf16be = "\xFE\xFF";
    for (char16_t c : text) {
        utf16be.push_back(char(c >> 8));
        utf16be.push_back(char(c & 0xFF));
    }
    const std::string inputs[] = {"\xEF\xBB\xBF" + ToUtf8(text), ToUtf8(text), utf16, utf16be, UToAnsi(text)};
    for (const std::string& in : inputs) {
        const auto rows = ParseCsv(Bytes(in));
        ASSERT_EQ(rows.size(), 2u) << in.size();
        const HolidayImport r = ReadHolidayRows(rows);
        ASSERT_TRUE(r.ok) << in.size();
        ASSERT_EQ(r.holidays.size(), 1u);
        EXPECT_EQ(r.holidays[0].tmStart, D(2026, 10, 1));
        EXPECT_EQ(r.holidays[0].tmLen, 7);
        EXPECT_EQ(ToUtf8(r.holidays[0].Name), "国庆节");
    }
}

TEST(SchdEditorHolidayFile, QuotingRoundTrips) {
    const std::vector<CsvRow> rows = {{u"起始日期", u"天数", u"名称"},
                                      {u"2026-01-01", u"1", u"New, \"Year\""},
                                      {u"2026-05-01", u"3", u"two\r\nlines"},
                                      {u"2026-06-01", u"1", u""}};
    const std::string out = WriteCsv(rows);
    EXPECT_EQ(out.substr(0, 3), "\xEF\xBB\xBF");
    // A field with a comma or quote is quoted and each inner quote doubled; an embedded CRLF and
    // an empty field must also come back unchanged.
    EXPECT_NE(out.find("\"New, \"\"Year\"\"\""), std::string::npos);
    const auto back = ParseCsv(Bytes(out));
    ASSERT_EQ(back.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(back[i], rows[i]) << i;
}

// Any refusal leaves holidays empty, so an import is all or nothing; headerOk is false unless the
// three names come first and in order, and badRow counts data rows from 1.
TEST(SchdEditorHolidayFile, RefusalsNameTheRow) {
    struct {
        const char* body;
        bool headerOk;
        int badRow;
    } const cases[] = {
        {"日期,天数,名称\r\n2026-01-01,1,a\r\n", false, 0},
        {"天数,起始日期,名称\r\n", false, 0},
        {"", false, 0},
        {"起始日期,天数,名称\r\n2026-01-01,1,a\r\n2026/02/01,1,b\r\n", true, 2},
        {"起始日期,天数,名称\r\n2026-01-01,x,a\r\n", true, 1},
        {"起始日期,天数,名称\r\n1999-01-01,1,a\r\n", true, 1},
        {"起始日期,天数,名称\r\n2026-01-01,-1,a\r\n", true, 1},
    };
    for (const auto& c : cases) {
        const HolidayImport r = ReadHolidayRows(ParseCsv(Bytes(c.body)));
        EXPECT_FALSE(r.ok) << c.body;
        EXPECT_EQ(r.headerOk, c.headerOk) << c.body;
        EXPECT_EQ(r.badRow, c.badRow) << c.body;
        EXPECT_TRUE(r.holidays.empty()) << c.body;
    }
    // A file row accepts the grid's two-digit year, reading 11-6-1 as 2011-06-01.
    const HolidayImport zero = ReadHolidayRows(ParseCsv(Bytes("起始日期,天数,名称\r\n11-6-1,0,a\r\n")));
    ASSERT_TRUE(zero.ok);
    EXPECT_EQ(zero.holidays.at(0).tmLen, 1);  // 0 days is one day
    EXPECT_EQ(zero.holidays.at(0).tmStart, D(2011, 6, 1));
    // On a refused row, badDate and badDays keep that row's raw texts for the error message.
    const HolidayImport bad = ReadHolidayRows(ParseCsv(Bytes("起始日期,天数,名称\r\n2026/02/01,2,b\r\n")));
    EXPECT_EQ(ToUtf8(bad.badDate), "2026/02/01");
    EXPECT_EQ(ToUtf8(bad.badDays), "2");
}

// Only entries that can run more than once report several: a one-off never does, and neither does
// a daily entry whose end comes before its second day.
TEST(SchdEditorOccurrences, SeveralOnlyForEntriesThatRepeat) {
    TNdSchdMgr mgr;
    struct {
        int type;
        TDateTime end;
        bool several;
    } const cases[] = {
        {0, 0, false},
        {1, 0, true},
        {1, D(2026, 3, 2, 9, 0), false},  // ends before its second day
        {1, D(2026, 3, 4), true},
        {5, 0, true},
    };
    for (const auto& c : cases) {
        TSchdItem e;
        TNdSchdMgr::SetType(e, c.type);
        e.Type = c.type;
        e.ParamX = e.ParamY = e.ParamW = 1;
        e.tmStart = D(2026, 3, 2, 8, 0);
        e.tmEnd = c.end;
        EXPECT_EQ(HasSeveralOccurrences(mgr, e), c.several) << c.type << " " << c.end;
    }
}

}  // namespace
}  // namespace nd::schdedit
