// The grid file service without widgets: a table of text cells read from and written to
// an Excel workbook (one sheet, values only) or a CSV file, chosen by the extension.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "nd/shell/LanguageMgr.h"

namespace nd::dialogs {

using shell::TStrGrid;

enum class GridFileKind { None, Xls, Csv };
// By the extension compared in upper case: ".XLS", ".CSV", anything else none.
GridFileKind GridFileKindOf(const std::string& path);

// False when the extension is neither or the file cannot be read; the grid then holds
// one empty cell. The workbook's first sheet, or the CSV file as the project reads it.
bool ReadGridFile(const std::string& path, TStrGrid& g);
bool ReadGridBytes(GridFileKind kind, std::span<const uint8_t> bytes, TStrGrid& g);
// A workbook of one sheet, or CSV as the project writes it (RFC 4180 quoting, UTF-8
// with a byte-order mark); false for another extension (nothing written), a table that
// does not fit a sheet, or a failed write.
bool WriteGridFile(const std::string& path, const TStrGrid& g);
bool GridBytes(GridFileKind kind, const TStrGrid& g, std::vector<uint8_t>& out);

// The target becomes an exact copy of the source's cells.
void CopyGridCells(const TStrGrid& source, TStrGrid& target);

}  // namespace nd::dialogs
