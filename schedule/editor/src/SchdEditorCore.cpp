/*
 * Holds the schedule editor's rules that need no window. It reads the command line, rounds a time
 * to its half-hour slot, gives each view's period, and formats and parses dates and times. It also
 * checks holiday grid cells and reads and writes the holiday exchange file. For an import,
 * ParseCsv turns the bytes into rows and ReadHolidayRows checks the header and every data row with
 * CheckHolidayCell. For an export, HolidayRows builds the rows and WriteCsv writes them as UTF-8
 * with a mark.
 */
#include "SchdEditorCore.h"

#include <cmath>
#include <cstdio>

#include "nd/codepage.h"
#include "nd/datetime.h"

namespace nd::schdedit {

namespace {

const char16_t kHdrDate[] = u"起始日期";
const char16_t kHdrDays[] = u"天数";
const char16_t kHdrName[] = u"名称";

// Accepts 1 to 9 ASCII digits only, with no sign or spaces, so the value always fits an int (at
// most 999999999). Empty text gives nothing.
std::optional<int> WholeNumber(UStringView s) {
    if (s.empty() || s.size() > 9) return std::nullopt;
    int v = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// A lead byte decides how many continuation bytes follow: 0 for 0xxxxxxx, 1 for 110xxxxx, 2 for
// 1110xxxx, 3 for 11110xxx. Any other lead byte is refused.
bool ValidUtf8(std::span<const uint8_t> b) {
    size_t i = 0;
    while (i < b.size()) {
        const uint8_t c = b[i];
        const size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
        // Also refuses a sequence cut off by the end of the buffer. For example, with a two-byte
        // lead as the last byte, size - i is 1, which is not more than n = 1.
        if (n == 4 || b.size() - i <= n) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((b[i + k] & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

// Tries the encodings in order: a UTF-16BE mark is decoded here, a UTF-16LE or UTF-8 mark goes to
// DecodeText, valid UTF-8 without a mark comes next, and anything else is read with the ANSI code
// page. In the big-endian branch an odd last byte is dropped.
UString DecodeCsvText(std::span<const uint8_t> b) {
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {  // UTF-16BE
        UString s;
        for (size_t i = 2; i + 1 < b.size(); i += 2) s.push_back(char16_t((b[i] << 8) | b[i + 1]));
        return s;
    }
    if ((b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) || (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF))
        return DecodeText(b);
    if (ValidUtf8(b))
        return FromUtf8(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    return AnsiToU(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

}  // namespace

// Example: {"-x", "a.sch", "/L", "b.sch"} gives path "b.sch" with reload set. "-x" is a switch
// that is ignored, and a longer argument such as "-load" counts as a path.
CommandLine ParseCommandLine(const std::vector<UString>& args) {
    CommandLine cl;
    for (const UString& a : args) {
        if (a.size() == 2 && (a[0] == u'-' || a[0] == u'/')) {
            if (a[1] == u'l' || a[1] == u'L') cl.reload = true;
            continue;
        }
        cl.path = a;
    }
    return cl;
}

// Example: 09:29:40 is 18.989 in half hours; adding the constant gives 19.009, which truncates to
// 19, so the slot is 09:30. At 09:29:00 the sum stays below 19 and the slot is 09:00.
TDateTime SlotOf(TDateTime t) {
    return DateOf(t) + std::trunc(TimeOf(t) * 48 + 0.020618556701030927) / 48;
}

// The end is excluded. A month view starts at the first day of x's month, found by stepping back
// day - 1 days, and runs for DaysInMonth days.
Period PeriodOf(ViewMode mode, TDateTime x) {
    const TDateTime d = DateOf(x);
    switch (mode) {
    case ViewMode::Day: return {d, d + 1};
    case ViewMode::Week: {
        const TDateTime s = d - DayOfWeek(d);
        return {s, s + 7};
    }
    case ViewMode::Month: {
        const Ymd ymd = DecodeDate(d);
        const TDateTime s = d - (ymd.day - 1);
        return {s, s + DaysInMonth(ymd.year, ymd.month)};
    }
    }
    // Only reached by a ViewMode value outside the three listed, which gets a one-day period.
    return {d, d + 1};
}

UString FormatDate(TDateTime t) {
    const Ymd d = DecodeDate(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return FromUtf8(buf);
}

UString FormatTime(TDateTime t) {
    // Example: 0.999999 of a day is 86399.9 s, which rounds to 86400 s, or 1440 minutes. That is
    // clamped to 1439, so the text is "23:59" rather than "24:00".
    long mins = std::lround(TimeOf(t) * 1440.0 * 60.0) / 60;  // rounded to the second, shown to the minute
    if (mins >= 1440) mins = 1439;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", int(mins / 60), int(mins % 60));
    return FromUtf8(buf);
}

// Example: " 9:5 " gives 9*3600 + 5*60 = 32700 s, and 32700 / 86400 = 0.3785. "9", "1:2:3:4",
// "009:00" and "24:00" all give nothing.
std::optional<double> ParseTimeOfDay(UStringView text) {
    const UString t = Trim(text);
    const std::vector<UString> parts = Split(t, u':');
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    int v[3] = {0, 0, 0};
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].size() > 2) return std::nullopt;
        const auto n = WholeNumber(parts[i]);
        if (!n) return std::nullopt;
        v[i] = *n;
    }
    if (v[0] > 23 || v[1] > 59 || v[2] > 59) return std::nullopt;
    return (v[0] * 3600 + v[1] * 60 + v[2]) / 86400.0;
}

// The last day shown is start + 6, the seventh day of the period.
UString WeekHeader(const Period& p) { return FormatDate(p.start) + u" 至 " + FormatDate(p.start + 6); }

UString MonthStatus(TDateTime x) {
    const Ymd d = DecodeDate(x);
    // MMM of a Chinese locale is the month's short name, "1月".."12月".
    return u"按月显示： " + FromUtf8(std::to_string(d.year)) + u"年" + FromUtf8(std::to_string(d.month)) + u"月";
}

// Example: "24-3-1" reads as 2024-03-01. A date EncodeDate refuses also gives 0.0, which callers
// treat as unreadable.
TDateTime ReadGridDate(UStringView text) {
    const std::vector<UString> parts = Split(text, u'-');
    if (parts.size() != 3) return 0.0;
    const auto y = WholeNumber(Trim(parts[0]));
    const auto m = WholeNumber(Trim(parts[1]));
    const auto d = WholeNumber(Trim(parts[2]));
    if (!y || !m || !d) return 0.0;
    const int year = *y < 100 ? 2000 + *y : *y;
    return EncodeDate(year, *m, *d).value_or(0.0);
}

// Column 1 holds the days, column 0 the date, and any other column the name. A refused cell gives
// nothing, and a kept days value is rewritten in canonical form, so "007" becomes "7".
std::optional<UString> CheckHolidayCell(int column, UStringView text) {
    if (column == 1) {
        const UString t = Trim(text);
        if (t.empty() || t == u"0") return UString(u"1");
        const auto n = WholeNumber(t);
        if (!n || *n <= 0) return std::nullopt;
        return FromUtf8(std::to_string(*n));
    }
    if (column == 0) {
        const TDateTime d = ReadGridDate(text);
        if (d == 0.0) return std::nullopt;
        const int y = DecodeDate(d).year;
        if (y < 2000 || y > 2100) return std::nullopt;
        // The date is kept as typed, not reformatted.
        return UString(text);
    }
    // Any other column, such as the name, takes text of up to 255 units.
    if (text.size() > 255) return std::nullopt;
    return UString(text);
}

// Inside quotes, a doubled quote is one literal quote and line breaks stay in the cell. Text after
// a closing quote joins the same cell. An unclosed quote takes the rest of the text into one cell.
std::vector<CsvRow> ParseCsv(std::span<const uint8_t> bytes) {
    const UString s = DecodeCsvText(bytes);
    std::vector<CsvRow> rows;
    CsvRow row;
    UString cell;
    // any records that the current line had a quote or a comma, so a line holding only "" or ","
    // still gives a row, while an empty line gives none.
    bool quoted = false, any = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < s.size() && s[i + 1] == u'"') {
                    cell.push_back(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell.push_back(c);
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            row.push_back(std::move(cell));
            cell.clear();
            any = true;
        } else if (c == u'\r' || c == u'\n') {
            // CR LF counts as one line end, and a lone CR or LF also ends a line.
            if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
            if (any || !cell.empty()) {
                row.push_back(std::move(cell));
                rows.push_back(std::move(row));
            }
            row.clear();
            cell.clear();
            any = false;
        } else {
            cell.push_back(c);
            any = true;
        }
    }
    // The last line is kept even when the text does not end with a line break.
    if (any || !cell.empty()) {
        row.push_back(std::move(cell));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string WriteCsv(const std::vector<CsvRow>& rows) {
    UString out;
    for (const CsvRow& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) out.push_back(u',');
            const UString& c = row[i];
            if (c.find_first_of(u",\"\r\n") != UString::npos)
                out += u"\"" + ReplaceAll(c, u"\"", u"\"\"") + u"\"";
            else
                out += c;
        }
        out += u"\r\n";
    }
    // The UTF-8 mark makes ParseCsv send this output through DecodeText when it is read back.
    return "\xEF\xBB\xBF" + ToUtf8(out);
}

// The length is truncated to whole days, so a holiday of 2.9 days is written as "2".
std::vector<CsvRow> HolidayRows(const std::vector<THolidayItem>& holidays) {
    std::vector<CsvRow> rows{{kHdrDate, kHdrDays, kHdrName}};
    for (const THolidayItem& h : holidays)
        rows.push_back({FormatDate(h.tmStart), FromUtf8(std::to_string(int(std::trunc(h.tmLen)))), h.Name});
    return rows;
}

// The header must match in its first three cells, and later cells are allowed. The first bad data
// row ends the import with holidays cleared. badRow is that row's index in rows, so the first data
// row is 1.
HolidayImport ReadHolidayRows(const std::vector<CsvRow>& rows) {
    HolidayImport r;
    if (rows.empty() || rows[0].size() < 3 || rows[0][0] != kHdrDate || rows[0][1] != kHdrDays ||
        rows[0][2] != kHdrName)
        return r;
    r.headerOk = true;
    for (size_t i = 1; i < rows.size(); ++i) {
        const CsvRow& row = rows[i];
        // A missing date cell reads as empty and is refused. A missing days cell reads as empty,
        // which CheckHolidayCell turns into "1".
        const UString date = row.size() > 0 ? row[0] : UString();
        const UString days = row.size() > 1 ? row[1] : UString();
        const auto dateOk = CheckHolidayCell(0, date);
        const auto daysOk = CheckHolidayCell(1, days);
        if (!dateOk || !daysOk) {
            r.badRow = int(i);
            r.badDate = date;
            r.badDays = days;
            r.holidays.clear();
            return r;
        }
        THolidayItem h;
        h.tmStart = ReadGridDate(date);
        // daysOk is already a positive canonical number here, so the fallback of 1 is not reached
        // by the shown checks.
        h.tmLen = double(WholeNumber(*daysOk).value_or(1));
        h.Name = row.size() > 2 ? row[2].substr(0, 255) : UString();
        r.holidays.push_back(std::move(h));
    }
    r.ok = true;
    return r;
}

// Type 0 runs once and gives false straight away. Otherwise a manager holding only a copy of this
// item and the real holidays is enumerated from the start to the item's end. Without an end, or
// with an end later than 3653 days after the start, that limit is used. More than one callback
// means more than one run.
bool HasSeveralOccurrences(const TNdSchdMgr& mgr, const TSchdItem& item) {
    if (item.Type == 0) return false;
    TNdSchdMgr one;
    one.Holidays = mgr.Holidays;
    one.Items.push_back(std::make_unique<TSchdItem>(item));
    const TDateTime from = item.tmStart;
    const TDateTime to = item.tmEnd > item.tmStart ? std::min(item.tmEnd, from + 3653) : from + 3653;
    int n = 0;
    one.EnumItem(from, to, [&n](int32_t, TDateTime, const char16_t*, TSchdItem*) { ++n; });
    return n > 1;
}

}  // namespace nd::schdedit
