// Variable kinds, option bits, the discrete-text parser and the table of the
// properties an expression may address after a variable's name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "nd/ustring.h"

namespace nd {

enum class VarKind : uint16_t { None = 0, Disc = 1, Int = 2, Real = 3, Str = 4 };

// Option bits of SaveVP.
enum SaveVPBits : uint16_t {
    VP_SaveProps = 1,   // "保存属性"
    VP_SaveValue = 2,   // "保存数值"; for a string variable it makes the value a kept string
    VP_LogEvents = 4,   // "记录操作事件"; not offered for string variables
};

// Display names: "开关量", "整数", "浮点数", "字符串"; empty outside 1-4.
UString GetVarTypeName(int code);
// 1-4 for a display name, 0 when none matches.
int ParseVarTypeName(UStringView name);
// The letter of a kind in VarDB.xml ("D", "L", "F", "S"; empty for other codes).
UString VarKindLetter(VarKind kind);
// The Type text of VarDB.xml: upper-cased, its last character compared with D, L, F, S.
VarKind ParseVarKindLetter(UStringView text);

// Short option texts joined by ";" in bit order 1, 2, 4 ("属;事").
UString FormatVarOptions(uint16_t bits);
// Parts "值"/"V" add 2, "属"/"P" add 1, "事"/"E" add 4; others count nothing.
uint16_t ParseVarOptions(UStringView text);

// The one reader of a discrete value written as text, for every place that takes one
// (the grid, the variable dialog, imported sheets): "0" is off and "1" on, blanks around
// allowed. Anything else ("2", signs, letters, an empty text) is no discrete value: an
// editor refuses it, an import reports it.
inline constexpr size_t kMaxDiscreteText = 11;
std::optional<int16_t> ParseDiscreteText(UStringView text);

struct TVarPropInfo {
    const char16_t* key;
    const char16_t* caption;
    int id;
    char kind;        // 'S' text, 'D' discrete, 'I' integer, 'F' real, 'N' the variable's own kind
    uint8_t reserved;
    bool assignable;
    bool offered;
};

inline constexpr int kVarPropCount = 34;  // row 0 is empty

// Row id (0-33), none outside.
const TVarPropInfo* GetVarPropInfo(int id);
// The row among 1-33 whose key equals the text exactly, none otherwise.
const TVarPropInfo* FindVarPropInfo(UStringView key);
// The ids a variable offers, in search and list order, by its kind, alarm and IO link.
std::span<const int> AllowedVarProps(VarKind kind, bool hasAlarm, bool hasIO);

}  // namespace nd
