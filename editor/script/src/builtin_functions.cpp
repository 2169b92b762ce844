/*
 * Lists the built-in script functions, each with a name, a number, a return letter, a parameter
 * count, one type string per parameter and a section number. The section number matches the
 * heading comments, so every math entry carries 3. A type string with several letters accepts any
 * of them; for example, "VS" on RecipeGetNextName's second parameter takes a text variable that
 * receives the result. Callers get the whole table as a span, or find an entry's index by name.
 */
#include "nd/script/builtin_functions.h"

#include <string_view>

namespace nd::script {

namespace {

// Type letters: S string, F real, B discrete, L integer, N none, V the argument is a
// variable that receives a result, X on the first parameter a free argument list, on
// a later one the call may end after it.
constexpr BuiltinFunction kTable[] = {
    // Alarm and event windows
    {u"AlarmAckGroup", 0, "N", 1, {"S"}, 1},
    {u"AlarmAckVar", 0, "N", 1, {"VSFBL"}, 1},
    {u"AlarmWinSetProperty", 0, "N", 1, {"S"}, 1},
    {u"AlarmWinAck", 0, "N", 1, {"S"}, 1},
    {u"AlarmWinPageDown", 0, "N", 1, {"S"}, 1},
    {u"AlarmWinPageUp", 0, "N", 1, {"S"}, 1},
    {u"AlarmWinNextRecord", 0, "N", 1, {"S"}, 1},
    {u"AlarmWinPrevRecord", 0, "N", 1, {"S"}, 1},
    {u"AlarmWinPrint", 0, "N", 2, {"S", "B"}, 1},
    {u"AlarmWinQuery", 0, "N", 1, {"S"}, 1},
    {u"EventWinSetProperty", 0, "N", 1, {"S"}, 1},
    {u"EventWinNextRecord", 0, "N", 1, {"S"}, 1},
    {u"EventWinPrevRecord", 0, "N", 1, {"S"}, 1},
    {u"EventWinPrint", 0, "N", 2, {"S", "B"}, 1},
    {u"EventWinQuery", 0, "N", 1, {"S"}, 1},
    // Pictures
    {u"ShowPicture", 0, "N", 1, {"S"}, 2},
    {u"HidePicture", 0, "N", 1, {"S"}, 2},
    {u"ClosePicture", 0, "N", 1, {"S"}, 2},
    // Mathematics
    {u"Abs", 2, "F", 1, {"F"}, 3},
    {u"Sin", 2, "F", 1, {"F"}, 3},
    {u"Cos", 2, "F", 1, {"F"}, 3},
    {u"Tan", 2, "F", 1, {"F"}, 3},
    {u"ArcSin", 2, "F", 1, {"F"}, 3},
    {u"ArcCos", 2, "F", 1, {"F"}, 3},
    {u"ArcTan", 2, "F", 1, {"F"}, 3},
    {u"Exp", 2, "F", 1, {"F"}, 3},
    {u"LogE", 2, "F", 1, {"F"}, 3},
    {u"LogN", 2, "F", 2, {"F", "F"}, 3},
    {u"Pow", 2, "F", 2, {"F", "F"}, 3},
    {u"Sqrt", 2, "F", 1, {"F"}, 3},
    {u"PI", 2, "F", 0, {}, 3},
    {u"Sgn", 2, "L", 1, {"F"}, 3},  // declared real, gives an integer
    {u"Trunc", 8, "L", 1, {"F"}, 3},
    {u"Round", 8, "L", 1, {"F"}, 3},
    // Texts
    {u"StrASCII", 8, "L", 1, {"S"}, 4},
    {u"StrChar", 1, "S", 1, {"L"}, 4},
    {u"StrFromInt", 1, "S", 2, {"L", "L"}, 4},
    {u"StrFromReal", 1, "S", 3, {"F", "L", "S"}, 4},
    {u"StrFromTime", 1, "S", 0, {}, 4},
    {u"StrInStr", 8, "L", 4, {"S", "S", "L", "B"}, 4},
    {u"StrLeft", 1, "S", 2, {"S", "L"}, 4},
    {u"StrLen", 8, "L", 1, {"S"}, 4},
    {u"StrLower", 1, "S", 1, {"S"}, 4},
    {u"StrMid", 1, "S", 3, {"S", "L", "L"}, 4},
    {u"StrReplace", 0, "S", 6, {"S", "S", "S", "B", "L", "B"}, 4},  // declared none, gives a text
    {u"StrRight", 1, "S", 2, {"S", "L"}, 4},
    {u"StrSpace", 1, "S", 1, {"L"}, 4},
    {u"StrType", 8, "L", 2, {"S", "L"}, 4},
    {u"StrToInt", 2, "F", 1, {"S"}, 4},
    {u"StrToReal", 2, "F", 1, {"S"}, 4},
    {u"StrTrim", 1, "S", 2, {"S", "L"}, 4},
    {u"StrUpper", 1, "S", 1, {"S"}, 4},
    // Printing, exit and users
    {u"PrintPicture", 0, "N", 6, {"S", "L", "L", "L", "L", "L"}, 5},
    {u"Exit", 0, "N", 1, {"LX"}, 5},
    {u"LogOn", 0, "N", 0, {}, 5},
    {u"LogOff", 0, "N", 0, {}, 5},
    {u"EditUsers", 0, "N", 0, {}, 5},
    {u"ChangePassword", 0, "N", 0, {}, 5},
    // Bits
    {u"Bit", 2, "B", 2, {"L", "L"}, 6},  // declared real, gives a discrete value
    {u"BitSet", 0, "N", 3, {"VFBL", "L", "B"}, 6},
    // History trends
    {u"HTScrollLeft", 0, "N", 2, {"S", "F"}, 7},
    {u"HTScrollRight", 0, "N", 2, {"S", "F"}, 7},
    {u"HTQuery", 0, "N", 1, {"S"}, 7},
    {u"HTZoomIn", 0, "N", 1, {"S"}, 7},
    {u"HTZoomOut", 0, "N", 1, {"S"}, 7},
    // Recipes
    {u"RecipeLoad", 4, "B", 2, {"S", "S"}, 8},
    {u"RecipeSave", 4, "B", 2, {"S", "S"}, 8},
    {u"RecipeGetNextName", 4, "B", 2, {"S", "VS"}, 8},
    {u"RecipeGetPrevName", 4, "B", 2, {"S", "VS"}, 8},
    {u"RecipeSelectName", 4, "B", 3, {"S", "VS", "S"}, 8},
    {u"RecipeInsert", 4, "B", 3, {"S", "S", "S"}, 8},
    {u"RecipeDelete", 4, "B", 2, {"S", "S"}, 8},
    // Statistics over any number of values
    {u"Max", 2, "F", 1, {"FX"}, 9},
    {u"Min", 2, "F", 1, {"FX"}, 9},
    {u"Sum", 2, "F", 1, {"FX"}, 9},
    {u"Average", 2, "F", 1, {"FX"}, 9},
    // Date and time
    {u"Date", 1, "S", 3, {"L", "L", "L"}, 10},
    {u"Time", 1, "S", 3, {"L", "L", "L"}, 10},
    {u"WeekDay", 8, "L", 3, {"L", "L", "L"}, 10},
    // Communication
    {u"SampleVar", 0, "N", 1, {"VSFBL"}, 11},
    {u"SampleEnd", 0, "N", 0, {}, 11},
    {u"BeginPacketWrite", 0, "N", 0, {}, 11},
    {u"EndPacketWrite", 0, "N", 0, {}, 11},
    // System
    {u"SetLocalTime", 0, "N", 6, {"L", "L", "L", "L", "L", "L"}, 12},
    {u"Trace", 0, "N", 2, {"S", "SFBL"}, 12},
    {u"PlaySound", 0, "N", 2, {"S", "L"}, 12},
    {u"SoundOn", 0, "N", 0, {}, 12},
    {u"SoundOff", 0, "N", 0, {}, 12},
    {u"StartApp", 0, "N", 1, {"S"}, 12},
    {u"AlarmRecClear", 0, "N", 1, {"L"}, 12},
    {u"DataRecClear", 0, "N", 1, {"L"}, 12},
    {u"EventRecClear", 0, "N", 1, {"L"}, 12},
    {u"CallScript", 0, "N", 1, {"S"}, 12},
    {u"SmsSend", 0, "N", 3, {"S", "S", "S"}, 12},
    {u"SmsRecv", 0, "N", 4, {"S", "VS", "VS", "VS"}, 12},
    {u"ExportRec", 0, "N", 0, {}, 12},
};

// Fixes the entry count. Adding or removing a function must change this number as well.
static_assert(std::size(kTable) == 96);

}  // namespace

// The span views the static table, so it stays valid for the whole program run.
std::span<const BuiltinFunction> BuiltinFunctionTable() { return kTable; }

// Linear scan comparing exactly len characters, case-sensitively, and returning the first match.
// For example, "Abs" gives 18, since it follows the fifteen alarm and event entries and the three
// picture entries, while "abs" gives -1.
int FindBuiltinFunction(const char16_t* name, size_t len) {
    const std::u16string_view n(name, len);
    for (size_t i = 0; i < std::size(kTable); ++i)
        if (n == kTable[i].name) return int(i);
    return -1;
}

}  // namespace nd::script
