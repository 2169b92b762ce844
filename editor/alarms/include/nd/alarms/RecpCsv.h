// The recipe table file N.CSV: written with every field in double quotes (RFC 4180),
// CR LF line ends, UTF-16LE with a byte-order mark; read with the field separator
// recognised from the first two lines.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "nd/shell/LanguageMgr.h"

namespace nd::alarms {

using shell::TStrGrid;

std::vector<uint8_t> RecpCsvBytes(const TStrGrid& g);

// Of comma, semicolon, "#", tab, "|", "@", "*", "-", "+" and "&" (counted outside
// quoted fields): the one occurring equally often in both lines and most often, the
// earlier on a tie; when none occurs equally often, the most frequent in either line;
// a comma when none occurs at all.
char16_t DetectRecpCsvSeparator(UStringView first, UStringView second);

// The table of a file (UTF-16 or UTF-8 by its byte-order mark, else GBK), rows padded
// to the widest; false, with the grid emptied, for a file without any line.
bool ParseRecpCsv(std::span<const uint8_t> bytes, TStrGrid& g);
bool ParseRecpCsvText(UStringView text, TStrGrid& g);

}  // namespace nd::alarms
