// One dictionary variable and its compiled 128-byte record of VarDB.dat.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "nd/VarKind.h"
#include "nd/ustring.h"

namespace nd {

inline constexpr size_t kMaxVarName = 31;       // units of Name (the field holds 32 with the NUL)
inline constexpr size_t kMaxKeptText = 127;     // units of a kept-string block (128 with the NUL)
inline constexpr int16_t kMaxRefCount = 9999;
inline constexpr const char16_t* kSysVarGroup = u"系统变量组";

// A variable is zero-filled when created; its texts start empty.
struct DictVar {
    // The compiled part, in record order.
    int16_t RefCNT = 0;
    VarKind Type = VarKind::None;
    UString Name;               // at most kMaxVarName units
    int32_t CommentSID = 0;
    int16_t VarGrp = 0;
    uint16_t SaveVP = 0;
    // Value area: discrete and integer use the 32-bit fields (a discrete value is 0 or 1),
    // real the doubles, string SID_Value and KeptIndex.
    int32_t Value = 0, Min = 0, Max = 0, Sensi = 0;
    double FValue = 0, FMin = 0, FMax = 0, FSensi = 0;
    int32_t SID_Value = 0;
    int32_t KeptIndex = 0;

    // Editor-only fields.
    UString Comment;
    UString StrValue;           // the value text of a string variable
    UString VarGrpName;
    bool Checked = false;       // batch-edit check mark
    intptr_t Scratch = 0;       // bookkeeping word of the compile steps
    int32_t UsageCount = 0;     // -1 while not counted

    bool IsKeptString() const { return Type == VarKind::Str && (SaveVP & VP_SaveValue); }
};

// The longest prefix of at most maxUnits units that does not split a surrogate pair.
UString CutAtCodePoint(UStringView text, size_t maxUnits);

// VarDB.dat layout.
inline constexpr uint32_t kVarDbVersion = 3000;
inline constexpr size_t kVarDbHeaderSize = 128;
inline constexpr size_t kVarRecordSize = 128;
inline constexpr size_t kKeptBlockSize = 256;

// The 128-byte record of a variable (RefCNT capped at kMaxRefCount).
std::array<uint8_t, kVarRecordSize> EncodeVarRecord(const DictVar& v);

// The whole VarDB.dat of a variable list: numbers the kept strings (KeptIndex from 0,
// SID_Value 0), gives every other string variable KeptIndex -1, then header, records
// and blocks.
std::vector<uint8_t> BuildVarDbFile(const std::vector<std::unique_ptr<DictVar>>& vars);

}  // namespace nd
