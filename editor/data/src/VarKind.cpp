/*
 * Converts variable kinds, option bits and property ids to and from codes, letters and display
 * texts for the editor. kTypeNames and kLetters are indexed by the kind code 1 to 4, and index 0
 * means none. kProps describes each property by id. The kDisc, kNum and kStr arrays list the
 * property ids a variable may show for each combination of kind, alarm and IO, and AllowedVarProps
 * picks among them.
 */
#include "nd/VarKind.h"

#include <array>

namespace nd {

namespace {

constexpr std::array<const char16_t*, 5> kTypeNames = {u"", u"开关量", u"整数", u"浮点数", u"字符串"};
// The index matches VarKind's numeric value; VarKindLetter and ParseVarKindLetter both rely on
// that.
constexpr std::array<char16_t, 5> kLetters = {0, u'D', u'L', u'F', u'S'};

// Each row's third field equals its index, so GetVarPropInfo can index directly. FindVarPropInfo
// skips row 0, which is empty.
constexpr TVarPropInfo kProps[kVarPropCount] = {
    {u"", u"", 0, 0, 0, false, false},
    {u"Name", u"变量名称", 1, 'S', 0, false, false},
    {u"Comment", u"变量描述", 2, 'S', 0, false, false},
    {u"ReadUpdateFlag", u"读更新标志", 3, 'D', 0, true, true},
    {u"WriteUpdateFlag", u"写更新标志", 4, 'D', 0, true, true},
    {u"AlarmPri", u"报警优先级", 5, 'I', 0, true, false},
    {u"AlarmGroup", u"报警组", 6, 'S', 0, false, false},
    {u"AlarmEnable", u"报警允许", 7, 'D', 0, true, true},
    {u"AlarmDelay", u"报警延时", 8, 'I', 0, true, true},
    {u"IsAck", u"报警确认标志", 9, 'D', 0, false, false},
    {u"IsAlarm", u"报警总标志", 10, 'D', 0, false, true},
    {u"IsAlarmHH", u"高高报警标志", 11, 'D', 0, false, false},
    {u"IsAlarmH", u"高报警标志", 12, 'D', 0, false, false},
    {u"IsAlarmL", u"低报警标志", 13, 'D', 0, false, false},
    {u"IsAlarmLL", u"低低报警标志", 14, 'D', 0, false, false},
    {u"IsAlarmDevH", u"高偏差报警标志", 15, 'D', 0, false, false},
    {u"IsAlarmDevL", u"低偏差报警标志", 16, 'D', 0, false, false},
    {u"IsAlarmRoc", u"变化率报警标志", 17, 'D', 0, false, false},
    {u"AlarmHH", u"高高报警限", 18, 'N', 0, true, true},
    {u"AlarmH", u"高报警限", 19, 'N', 0, true, true},
    {u"AlarmL", u"低报警限", 20, 'N', 0, true, true},
    {u"AlarmLL", u"低低报警限", 21, 'N', 0, true, true},
    {u"AlarmDeadZone", u"报警死区", 22, 'N', 0, true, true},
    {u"AlarmDevH", u"高偏差报警限", 23, 'F', 0, true, true},
    {u"AlarmDevL", u"低偏差报警限", 24, 'F', 0, true, true},
    {u"AlarmDevTarget", u"偏差目标值", 25, 'N', 0, true, true},
    {u"AlarmDevDeadZone", u"偏差报警死区", 26, 'F', 0, true, true},
    {u"AlarmRoc", u"变化率报警限", 27, 'F', 0, true, true},
    {u"MaxValue", u"最大值", 28, 'N', 0, true, true},
    {u"MinValue", u"最小值", 29, 'N', 0, true, true},
    {u"MaxRaw", u"最大原始值", 30, 'N', 0, true, true},
    {u"MinRaw", u"最小原始值", 31, 'N', 0, true, true},
    {u"IODisable", u"IO禁用", 32, 'D', 0, true, true},
    {u"ForceWrite", u"强制写", 33, 'D', 0, true, true},
};

// Allowed lists by kind: [no alarm, no IO], [alarm, no IO], [no alarm, IO], [alarm, IO].
constexpr int kDisc0[] = {1, 2};
constexpr int kDisc1[] = {1, 2, 5, 6, 7, 9, 10};
constexpr int kDisc2[] = {1, 2, 32, 33, 3, 4};
constexpr int kDisc3[] = {1, 2, 32, 33, 3, 4, 5, 6, 7, 9, 10};
constexpr int kNum0[] = {1, 2, 28, 29};
constexpr int kNum1[] = {1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                         23, 24, 25, 26, 27, 28, 29};
constexpr int kNum2[] = {1, 2, 32, 33, 3, 4, 28, 29, 30, 31};
constexpr int kNum3[] = {1, 2, 32, 33, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                         20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
// Strings have no alarm lists, so AllowedVarProps chooses between these two by IO alone.
constexpr int kStr0[] = {1, 2};
constexpr int kStr2[] = {1, 2, 32, 33, 3, 4};

}  // namespace

// Codes outside 1 to 4 give an empty name.
UString GetVarTypeName(int code) {
    return (code >= 1 && code <= 4) ? UString(kTypeNames[size_t(code)]) : UString();
}

// Exact, case-sensitive match. The loop starts at 1, so no text maps to code 0, and unknown texts
// return 0.
int ParseVarTypeName(UStringView name) {
    for (int c = 1; c <= 4; ++c)
        if (name == kTypeNames[size_t(c)]) return c;
    return 0;
}

UString VarKindLetter(VarKind kind) {
    const auto c = size_t(kind);
    return (c >= 1 && c <= 4) ? UString(1, kLetters[c]) : UString();
}

// Only the last character counts, compared case-insensitively, so "12.5F" and "f" both give the
// kind at index 3. No match, or an empty text, gives None.
VarKind ParseVarKindLetter(UStringView text) {
    if (text.empty()) return VarKind::None;
    const char16_t last = ToUpperChar(text.back());
    for (size_t c = 1; c <= 4; ++c)
        if (last == kLetters[c]) return VarKind(c);
    return VarKind::None;
}

// The output order is always the same whichever bits are set, and the trailing ';' is removed. No
// bits give an empty text.
UString FormatVarOptions(uint16_t bits) {
    UString out;
    if (bits & VP_SaveProps) out += u"属;";
    if (bits & VP_SaveValue) out += u"值;";
    if (bits & VP_LogEvents) out += u"事;";
    if (!out.empty()) out.pop_back();
    return out;
}

// Each option is accepted either by its display text or by a Latin letter. Unknown parts are
// ignored.
uint16_t ParseVarOptions(UStringView text) {
    uint16_t bits = 0;
    for (const UString& part : Split(text, u';')) {
        if (part == u"值" || part == u"V") bits += VP_SaveValue;
        else if (part == u"属" || part == u"P") bits += VP_SaveProps;
        else if (part == u"事" || part == u"E") bits += VP_LogEvents;
    }
    return bits;
}

// Only "0" and "1", after trimming, are accepted; anything else, even "2", gives nullopt.
std::optional<int16_t> ParseDiscreteText(UStringView text) {
    const UString t = Trim(text);
    if (t == u"0") return int16_t(0);
    if (t == u"1") return int16_t(1);
    return std::nullopt;
}

// Id 0 returns the empty row, and any id outside the table returns null.
const TVarPropInfo* GetVarPropInfo(int id) {
    return (id >= 0 && id < kVarPropCount) ? &kProps[id] : nullptr;
}

const TVarPropInfo* FindVarPropInfo(UStringView key) {
    for (int id = 1; id < kVarPropCount; ++id)
        if (key == kProps[id].key) return &kProps[id];
    return nullptr;
}

// The column is alarm + 2×IO, matching the order of the lists above, so alarm without IO is column
// 1. Int and Real share the numeric lists. Strings ignore the alarm flag, and any other kind gets
// an empty list.
std::span<const int> AllowedVarProps(VarKind kind, bool hasAlarm, bool hasIO) {
    const int col = (hasAlarm ? 1 : 0) + (hasIO ? 2 : 0);
    switch (kind) {
    case VarKind::Disc: {
        constexpr std::span<const int> t[] = {kDisc0, kDisc1, kDisc2, kDisc3};
        return t[col];
    }
    case VarKind::Int:
    case VarKind::Real: {
        constexpr std::span<const int> t[] = {kNum0, kNum1, kNum2, kNum3};
        return t[col];
    }
    case VarKind::Str: return hasIO ? std::span<const int>(kStr2) : std::span<const int>(kStr0);
    default: return {};
    }
}

}  // namespace nd
