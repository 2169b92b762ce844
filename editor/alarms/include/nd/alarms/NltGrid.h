// The point grid of the table editor without widgets: row 0 is the header ("序号",
// "原始值", "工程值"), rows 1… are points (number, raw value, engineering value).
#pragma once

#include "nd/alarms/NltMgr.h"
#include "nd/shell/LanguageMgr.h"

namespace nd::alarms {

using shell::TStrGrid;

inline constexpr const char16_t* kMsgNltEmptyCell = u"单元格不可为空";
inline constexpr const char16_t* kMsgNltImportRow = u"第%d行格式错误，必须是数字！";
inline constexpr const char16_t* kMsgNltFileFormat = u"文件格式错:[%s]";

// Header and one row per point, as decimal text.
void NltFillGrid(TStrGrid& g, const TNonLinerTable& t);
// n below 2 counts as 2, above 10000 as 10000; rows beyond are dropped, new rows empty.
void NltSetPointCount(TStrGrid& g, int n);
// Column 0 of the point rows gets the row number; the number of point rows.
int NltRenumber(TStrGrid& g);
// Rows by raw value ascending (blank ones last), then from point row 3 on the first
// row with both cells empty and every row after it removed; renumbered.
void NltSortRows(TStrGrid& g);

struct NltGridError {
    UString text;   // empty when the grid is sound
    int row = -1, col = -1;   // the cell to select, -1 for none
};
// The OK checks on a sorted grid: count, empty cells, repeated raw values, the trend.
NltGridError NltCheckGrid(const TStrGrid& g, bool bidir);
std::vector<TNonLinerTable::Point> NltGridPoints(const TStrGrid& g);

// An imported grid: exactly 3 columns, at least 3 rows, the header's raw and
// engineering captions, every value cell a number and at most 10000 points. badRow is
// the first row whose cell is not a number (-1 for none).
struct NltImportCheck {
    bool ok = false;
    int badRow = -1;
};
NltImportCheck NltCheckImport(const TStrGrid& g);

}  // namespace nd::alarms
