// The Windows date and time pictures, one formatter for the editor's previews and the
// runtime. Date pictures: d dd ddd dddd, M MM MMM MMMM, y yy yyyy; time pictures: h hh
// (12-hour), H HH, m mm, s ss, t tt (AM/PM designator). Text between single quotes is
// copied ('' inside quotes is one quote); every other character is copied as it is.
#pragma once

#include <array>

#include "nd/datetime.h"
#include "nd/ustring.h"

namespace nd {

struct DateNames {
    std::array<UString, 12> months;       // January first
    std::array<UString, 12> monthsShort;
    std::array<UString, 7> days;          // Sunday first
    std::array<UString, 7> daysShort;
    UString am;
    UString pm;
};

// The names of the C library's "C" locale (English).
const DateNames& EnglishDateNames();
// The names of the user's locale (LC_TIME of the environment); English when unset.
const DateNames& UserDateNames();

enum class PictureKind {
    Date,      // only the date letters count (as GetDateFormat)
    Time,      // only the time letters count (as GetTimeFormat)
    DateTime,  // both
};

UString FormatPicture(UStringView picture, const SYSTEMTIME& st, const DateNames& names,
                      PictureKind kind = PictureKind::DateTime);

}  // namespace nd
