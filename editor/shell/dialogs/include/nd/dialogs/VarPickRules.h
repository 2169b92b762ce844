// The variable picker without widgets: which variables and properties a caller's type
// filter accepts, the option bits, and the start name split into variable and property.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "nd/VarKind.h"
#include "nd/ustring.h"

namespace nd {
class TDictMgr;
}

namespace nd::dialogs {

// Type filters of the callers: 0 any, 1 numbers, 2 no string, 3 discrete only, 4 string,
// 5 integer only, 6 real only (the alarm editor passes 3, 5 and 6 for its three kinds).
bool FilterAcceptsVar(int filter, VarKind kind);
// The same for a chosen property by its type letter ('N' takes the variable's own kind).
bool FilterAcceptsProp(int filter, char letter, VarKind varKind);

enum VarPickFlags : uint16_t {
    vpNoProps8 = 1u << 8,
    vpNoProps9 = 1u << 9,
    vpOfferedOnly = 1u << 11,
};
inline bool HidesProps(uint16_t flags) { return (flags & (vpNoProps8 | vpNoProps9)) != 0; }

// "Var.Key" split at its first "."; no dot gives an empty key.
std::pair<UString, UString> SplitVarName(const UString& start);

inline constexpr const char16_t* kNoProp = u"(无)";
inline constexpr const char16_t* kVarTypeError = u"变量类型错误!";
inline constexpr const char16_t* kPickerGridSection = u"GetVarDictGrid";
inline constexpr const char16_t* kPickerGridDefault =
    u"12#40,0,121,48,121,107,64,64,64,64,64,64#0,1,2,3,4,5,6,7,8,9,10,11#1,1,1,1,1,1,0,0,0,0,0,0";

// The property list of a variable: "(无)" first (empty key), then the keys the
// dictionary allows it, only the offered ones with vpOfferedOnly.
std::vector<UString> PropertyKeys(TDictMgr& dict, const UString& var, uint16_t flags);

// The answer of OK: empty with `refused` set when the filter does not accept the
// choice, empty without it when the dictionary does not know the name.
UString PickAnswer(TDictMgr& dict, const UString& var, const UString& propKey, int filter, bool& refused);

// A grid column state "n#widths#order#visible"; false for text that does not fit n columns.
struct ColumnState {
    std::vector<int> Widths, Order;
    std::vector<bool> Visible;
};
bool ParseColumnState(const UString& text, ColumnState& out);
UString FormatColumnState(const ColumnState& s);

}  // namespace nd::dialogs
