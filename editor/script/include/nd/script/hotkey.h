// Hot-key codes of system scripts: a Windows virtual-key number in the low 13 bits and
// the modifier bits 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt; their display texts.
#pragma once

#include <cstdint>
#include <span>

#include "nd/ustring.h"

namespace nd::script {

struct TNdHotKeyProp {
    int32_t Code;
    const char16_t* Name;
};

// The named keys in code order (without the end row).
std::span<const TNdHotKeyProp> HotKeyTable();
// The key's name, none for a code without a row.
const char16_t* HotKeyName(int32_t key);
// "Ctrl + ", "Shift + ", "Alt + " in this order, then the key's name (a lone modifier
// key is not named again); "无" when nothing results.
UString HotkeyToText(uint16_t code);

}  // namespace nd::script
