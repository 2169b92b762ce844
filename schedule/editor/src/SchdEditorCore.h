// The schedule editor's rules that need no window: the command line, the half-hour slot of
// a time, the period each view shows, the holiday grid's date reading and cell check, and
// the holiday exchange file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "nd/schedule/SchdMgr.h"
#include "nd/ustring.h"

namespace nd::schdedit {

inline constexpr char kMutexName[] = "Nordalune_Schedule_Manager";
inline constexpr char kWindowClass[] = "TfrmSchdMain";
inline constexpr char kMainFrameClass[] = "_$nordalune_mainframe$_";
inline constexpr uint32_t WM_SCHD_RELOAD_SCRIPTS = 1025;
inline constexpr uint32_t WM_SCHD_COMPILE = 1026;
inline constexpr uint32_t WM_SCHD_EDITOR_CLOSED = 1027;

struct CommandLine {
    UString path;         // empty: none given
    bool reload = false;  // "-l" / "/L"
};
// Two-character arguments starting with '-' or '/' are switches; the rest are paths, the
// last one wins.
CommandLine ParseCommandLine(const std::vector<UString>& args);

// The half-hour slot a time is shown in: a time up to about 37 s before a mark lands on it.
TDateTime SlotOf(TDateTime t);

enum class ViewMode { Day = 0, Week = 1, Month = 2 };
struct Period {
    TDateTime start = 0;  // included
    TDateTime end = 0;    // excluded
};
Period PeriodOf(ViewMode mode, TDateTime x);

UString FormatDate(TDateTime t);  // "yyyy-mm-dd"
UString FormatTime(TDateTime t);  // "hh:nn"
// "hh:nn" or "hh:nn:ss" (one- or two-digit fields) as a time of day; nothing otherwise.
std::optional<double> ParseTimeOfDay(UStringView text);
// The week planner's header: first and last day shown.
UString WeekHeader(const Period& p);
// "'按月显示： 'yyyy'年'MMM" of x.
UString MonthStatus(TDateTime x);

// "y-m-d" with exactly three parts; a year below 100 is 2000 + year. 0.0 when unreadable.
TDateTime ReadGridDate(UStringView text);
// The check of an edited holiday cell: the days column turns "" and "0" into "1" and
// takes only positive whole numbers; the date column takes dates of 2000 to 2100.
// Nothing when the text is refused, else the text to keep.
std::optional<UString> CheckHolidayCell(int column, UStringView text);

// The holiday exchange file: comma-separated, header "起始日期","天数","名称".
using CsvRow = std::vector<UString>;
// UTF-8 (with or without a mark), UTF-16 (with a mark) or GBK; RFC 4180 quoting.
std::vector<CsvRow> ParseCsv(std::span<const uint8_t> bytes);
// UTF-8 with a mark, CR LF line ends, cells with a comma, a quote or a line break quoted.
std::string WriteCsv(const std::vector<CsvRow>& rows);

std::vector<CsvRow> HolidayRows(const std::vector<THolidayItem>& holidays);  // header first
struct HolidayImport {
    std::vector<THolidayItem> holidays;
    bool ok = false;
    bool headerOk = false;
    int badRow = 0;  // the first failing data row, from 1
    UString badDate, badDays;
};
HolidayImport ReadHolidayRows(const std::vector<CsvRow>& rows);

// Whether an entry runs more than once (looked at over its whole span, at most ten years).
bool HasSeveralOccurrences(const TNdSchdMgr& mgr, const TSchdItem& item);

}  // namespace nd::schdedit
