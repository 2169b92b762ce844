// Excel binary workbooks (BIFF8 in a compound file), values only: named sheets of cells,
// each a text; numbers are written as numbers when their text reads back unchanged,
// unless the sheet asks for text cells. No formulas, formats, images or cell properties.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "nd/ustring.h"

namespace nd::xls {

using Table = std::vector<std::vector<UString>>;

inline constexpr size_t kMaxRows = 65536;
inline constexpr size_t kMaxCols = 256;
inline constexpr size_t kMaxCellUnits = 32767;  // longer texts are cut

// The workbook of one sheet ("Sheet1"); false (nothing in `out`) when the table does not
// fit a sheet or the file would outgrow the container's header-listed allocation table.
bool WriteWorkbook(const Table& rows, std::vector<uint8_t>& out, std::string* error = nullptr);

// The cell values of the first worksheet as texts, rows padded to the widest; false for
// anything that is not a readable BIFF8 workbook.
bool ReadWorkbook(std::span<const uint8_t> bytes, Table& rows, std::string* error = nullptr);

inline constexpr size_t kMaxSheetName = 31;
// Padded cells a workbook may read into (every sheet's rows times its widest row): a few
// cells far apart must not make a small file take gigabytes.
inline constexpr size_t kMaxReadCells = size_t(1) << 22;
inline constexpr size_t kMaxSheets = 256;

struct Sheet {
    UString name;
    Table rows;
    bool textCells = false;  // every cell a text cell, numbers too
};

// A workbook of the sheets in their order; false (nothing in `out`) when a sheet has
// more than kMaxRows rows or kMaxCols columns, a name is empty, too long, holds one of
// []:*?/\ or repeats another (letter case ignored), or the file would be too large.
bool WriteSheets(const std::vector<Sheet>& sheets, std::vector<uint8_t>& out, std::string* error = nullptr);

// Every worksheet with its name, in workbook order, rows padded to each sheet's widest;
// false for anything that is not a readable BIFF8 workbook.
bool ReadSheets(std::span<const uint8_t> bytes, std::vector<Sheet>& sheets, std::string* error = nullptr);

// A number cell as text: whole numbers without a point, others in at most 15 digits.
UString NumberText(double v);

}  // namespace nd::xls
