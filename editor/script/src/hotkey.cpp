/*
 * Maps key codes to display names through a table sorted ascending by code and formats a 16-bit
 * hotkey word as text. In that word bit 0x4000 is Ctrl, 0x2000 Shift, 0x8000 Alt, and the low 13
 * bits are the key code. HotkeyToText adds the modifier names in the fixed order Ctrl, Shift, Alt,
 * then the key name from HotKeyName, which uses binary search. For example, 0x6041 gives "Ctrl +
 * Shift + A".
 */
#include "nd/script/hotkey.h"

#include <algorithm>
#include <array>

namespace nd::script {

namespace {

// Code 3 is the Break key and 144 Num Lock; 19 Pause and 145 Scroll Lock have rows too.
constexpr std::array kKeys = std::to_array<TNdHotKeyProp>({
    {3, u"Break"}, {8, u"BkSp"}, {9, u"Tab"}, {12, u"Clear"}, {13, u"Enter"}, {16, u"Shift"}, {17, u"Ctrl"},
    {18, u"Alt"}, {19, u"Pause"}, {20, u"Caps Lock"}, {27, u"Esc"}, {32, u"Space"}, {33, u"PgUp"},
    {34, u"PgDn"}, {35, u"End"}, {36, u"Home"}, {37, u"Left"}, {38, u"Up"}, {39, u"Right"}, {40, u"Down"},
    {44, u"Sys Req"}, {45, u"Ins"}, {46, u"Del"},
    {48, u"0"}, {49, u"1"}, {50, u"2"}, {51, u"3"}, {52, u"4"}, {53, u"5"}, {54, u"6"}, {55, u"7"},
    {56, u"8"}, {57, u"9"},
    {65, u"A"}, {66, u"B"}, {67, u"C"}, {68, u"D"}, {69, u"E"}, {70, u"F"}, {71, u"G"}, {72, u"H"},
    {73, u"I"}, {74, u"J"}, {75, u"K"}, {76, u"L"}, {77, u"M"}, {78, u"N"}, {79, u"O"}, {80, u"P"},
    {81, u"Q"}, {82, u"R"}, {83, u"S"}, {84, u"T"}, {85, u"U"}, {86, u"V"}, {87, u"W"}, {88, u"X"},
    {89, u"Y"}, {90, u"Z"},
    {96, u"Num 0"}, {97, u"Num 1"}, {98, u"Num 2"}, {99, u"Num 3"}, {100, u"Num 4"}, {101, u"Num 5"},
    {102, u"Num 6"}, {103, u"Num 7"}, {104, u"Num 8"}, {105, u"Num 9"}, {106, u"Num *"}, {107, u"Num +"},
    {109, u"Num -"}, {110, u"Num Del"}, {111, u"Num /"},
    {112, u"F1"}, {113, u"F2"}, {114, u"F3"}, {115, u"F4"}, {116, u"F5"}, {117, u"F6"}, {118, u"F7"},
    {119, u"F8"}, {120, u"F9"}, {121, u"F10"}, {122, u"F11"}, {123, u"F12"}, {124, u"F13"}, {125, u"F14"},
    {126, u"F15"}, {127, u"F16"}, {128, u"F17"}, {129, u"F18"}, {130, u"F19"}, {131, u"F20"},
    {132, u"F21"}, {133, u"F22"}, {134, u"F23"}, {135, u"F24"},
    {144, u"Num Lock"}, {145, u"Scroll Lock"}, {161, u"Right Shift"},
    {186, u";"}, {187, u"="}, {188, u","}, {189, u"-"}, {190, u"."}, {192, u"`"}, {219, u"["}, {220, u"\\"},
    {221, u"]"}, {222, u"'"},
});

}  // namespace

// Read-only view of the same sorted table that HotKeyName searches.
std::span<const TNdHotKeyProp> HotKeyTable() { return kKeys; }

const char16_t* HotKeyName(int32_t key) {
    // lower_bound needs kKeys sorted by Code, so a row inserted out of order makes lookups miss;
    // an unlisted code such as 10 gives nullptr.
    auto it = std::lower_bound(kKeys.begin(), kKeys.end(), key,
                               [](const TNdHotKeyProp& p, int32_t k) { return p.Code < k; });
    return it != kKeys.end() && it->Code == key ? it->Name : nullptr;
}

UString HotkeyToText(uint16_t code) {
    UString s;
    if (code & 0x4000) s += u"Ctrl + ";
    if (code & 0x2000) s += u"Shift + ";
    if (code & 0x8000) s += u"Alt + ";
    const int32_t key = code & 0x1FFF;
    // Codes 16 to 18 are Shift, Ctrl and Alt themselves; with a modifier already shown their name
    // is dropped, so 0x4011 gives "Ctrl + " instead of "Ctrl + Ctrl", while a bare 17 still gives
    // "Ctrl".
    const bool lone = !s.empty() && key >= 16 && key <= 18;
    if (!lone)
        if (const char16_t* n = HotKeyName(key)) s += n;
    // Nothing to show, such as code 0 or an unlisted key with no modifiers, yields the placeholder
    // text.
    return s.empty() ? UString(u"无") : s;
}

}  // namespace nd::script
