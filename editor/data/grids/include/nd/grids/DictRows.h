// The rows of the dictionary grids without widgets: which variables a group filter
// shows, their cell texts, their order by a column, the edit rules of a cell and the
// storing of an edited one. The rows point into the dictionary; they stay valid until
// the next fill.
#pragma once

#include <vector>

#include "nd/DictMgr.h"
#include "nd/ustring.h"

namespace nd::grids {

// One row: the variable, whether its check box and icon are set up, its 1-based number at fill.
struct DictVarInfo {
    DictVar* Var = nullptr;
    bool Prepared = false;
    int Serial = 0;
};

enum DictCol : int {
    dcId, dcCheck, dcName, dcKind, dcComment, dcGroup, dcValue, dcMax, dcMin, dcSensi, dcOptions, dcUsage, dcIO,
    dcAlarm, kDictCols
};
// The compact grid shows the first six.
inline constexpr int kSimpleCols = 6;
inline constexpr int kMaxNameText = 30;
inline constexpr int kMaxCommentText = 30;
inline constexpr int kMaxStrValueText = 128;
inline constexpr int kMaxNumberText = 11;

const char16_t* DictHeader(int col);

// Fills the rows with the variables of the group filter ("*" or empty: all) and its
// subtree, numbered from 1; answers the status text. Groups may be none (no filter then).
UString FillDictRows(const TDictMgr& dict, const IGroupCodes* groups, const UString& filter,
                     std::vector<DictVarInfo>& rows);
UString DictStatusText(int varCount, int shown, const UString& filter);

// Columns a header click sorts by.
bool IsDictSortColumn(int col);
// Stable by the column's key; descending is the exact reverse of ascending. Clears Prepared.
void SortDictRows(std::vector<DictVarInfo>& rows, int col, bool descending);

UString DictCellText(const TDictMgr& dict, const DictVarInfo& row, int col);
// Rows of system variables never; otherwise the check box, name, comment and the value columns.
bool DictCellEditable(const TDictMgr& dict, const DictVar* v, int col);
// Whether the row shows a check box in batch mode.
inline bool HasCheckBox(const DictVar& v) { return v.Name.empty() || v.Name[0] != u'$'; }

// Option texts of the check-list editor for a kind, in bit order.
std::vector<UString> OptionChoices(VarKind kind);

// Stores an edited cell (columns 4 to 10). The four number texts are the row's own with
// the edited one replaced; a refusal has been reported and changes nothing.
bool SetDictCellText(TDictMgr& dict, DictVar& v, int col, const UString& text);

}  // namespace nd::grids
