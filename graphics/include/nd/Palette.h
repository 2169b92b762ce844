// The fixed 256-colour palette and the one resolver of palette colours: a colour whose
// top byte is 1 names entry (value & 0xFF); every other value stands for itself.
#pragma once

#include <cstdint>

namespace nd {

inline constexpr uint32_t kPaletteFlag = 0x01000000;

// Entry 0 to 255 as 0x00BBGGRR.
uint32_t PaletteEntry(int index);
// The RGB value a stored colour stands for; the stored value is never rewritten.
uint32_t ResolveColor(uint32_t color);

}  // namespace nd
