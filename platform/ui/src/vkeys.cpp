/*
 * Converts between Qt key codes and vk key numbers, in both directions. Digits, letters and
 * F1..F24 are mapped by arithmetic on their ranges. Every other key goes through kRows, where a
 * keypad flag separates the numeric-keypad code of a key from its main-keyboard code. Unknown keys
 * map to 0.
 */
#include "nd/ui/vkeys.h"

#include <array>

namespace nd::ui {

namespace {

// One pairing of a Qt key with a vk number; keypad marks rows that apply only when the Qt key
// carries the keypad modifier.
struct Row {
    int qt;
    int vk;
    bool keypad;
};

// Letters, digits and F1..F24 follow from their ranges; these are the others.
constexpr auto kRows = std::to_array<Row>({
    {Qt::Key_Cancel, 3, false},      {Qt::Key_Backspace, 8, false},  {Qt::Key_Tab, 9, false},
    {Qt::Key_Backtab, 9, false},     {Qt::Key_Clear, 12, false},     {Qt::Key_Return, 13, false},
    {Qt::Key_Enter, 13, false},      {Qt::Key_Shift, 16, false},     {Qt::Key_Control, 17, false},
    {Qt::Key_Alt, 18, false},        {Qt::Key_Pause, 19, false},     {Qt::Key_CapsLock, 20, false},
    {Qt::Key_Escape, 27, false},     {Qt::Key_Space, 32, false},     {Qt::Key_PageUp, 33, false},
    {Qt::Key_PageDown, 34, false},   {Qt::Key_End, 35, false},       {Qt::Key_Home, 36, false},
    {Qt::Key_Left, 37, false},       {Qt::Key_Up, 38, false},        {Qt::Key_Right, 39, false},
    {Qt::Key_Down, 40, false},       {Qt::Key_Print, 44, false},     {Qt::Key_SysReq, 44, false},
    {Qt::Key_Insert, 45, false},     {Qt::Key_Delete, 46, false},    {Qt::Key_Asterisk, 106, true},
    {Qt::Key_Plus, 107, true},       {Qt::Key_Minus, 109, true},     {Qt::Key_Period, 110, true},
    {Qt::Key_Delete, 110, true},     {Qt::Key_Slash, 111, true},     {Qt::Key_NumLock, 144, false},
    {Qt::Key_ScrollLock, 145, false}, {Qt::Key_Semicolon, 186, false}, {Qt::Key_Equal, 187, false},
    {Qt::Key_Plus, 187, false},      {Qt::Key_Comma, 188, false},    {Qt::Key_Minus, 189, false},
    {Qt::Key_Period, 190, false},    {Qt::Key_QuoteLeft, 192, false}, {Qt::Key_BracketLeft, 219, false},
    {Qt::Key_Backslash, 220, false}, {Qt::Key_BracketRight, 221, false}, {Qt::Key_Apostrophe, 222, false},
});

}  // namespace

int VkFromQtKey(int qt, Qt::KeyboardModifiers m) {
    const bool keypad = m.testFlag(Qt::KeypadModifier);
    // Qt's digit and letter codes already equal the vk numbers 48..57 and 65..90, so they are
    // returned unchanged; keypad digits map to 96..105.
    if (qt >= Qt::Key_0 && qt <= Qt::Key_9) return keypad ? 96 + (qt - Qt::Key_0) : qt;
    if (qt >= Qt::Key_A && qt <= Qt::Key_Z) return qt;
    if (qt >= Qt::Key_F1 && qt <= Qt::Key_F24) return 112 + (qt - Qt::Key_F1);
    // An exact keypad match is tried first. Example: Key_Minus with the keypad modifier gives 109,
    // and without it gives 189; Key_Delete gives 110 on the keypad and 46 otherwise.
    for (const Row& r : kRows)
        if (r.qt == qt && r.keypad == keypad) return r.vk;
    for (const Row& r : kRows)  // a keypad key without a keypad row is the plain key
        if (r.qt == qt) return r.vk;
    return 0;
}

int QtKeyFromVk(int vk) {
    if ((vk >= 48 && vk <= 57) || (vk >= 65 && vk <= 90)) return vk;
    if (vk >= 96 && vk <= 105) return Qt::Key_0 + (vk - 96);
    if (vk >= 112 && vk <= 135) return Qt::Key_F1 + (vk - 112);
    // The first row with this number wins, so 9 gives Key_Tab, 13 gives Key_Return, 110 gives
    // Key_Period and 187 gives Key_Equal; the keypad distinction is lost in this direction.
    for (const Row& r : kRows)
        if (r.vk == vk) return r.qt;
    return 0;
}

}  // namespace nd::ui
