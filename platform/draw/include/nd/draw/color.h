// Colours as the stored files hold them: COLORREF 0x00BBGGRR. A value whose top byte is 1 names an
// entry of the palette that the graphic model owns; it is resolved at drawing time through the one
// resolver the model installs, and the stored value is never changed by drawing.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace nd::draw {

using ColorRef = uint32_t;

constexpr ColorRef Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return ColorRef(r) | (ColorRef(g) << 8) | (ColorRef(b) << 16);
}
constexpr uint8_t RedOf(ColorRef c) { return uint8_t(c & 0xFF); }
constexpr uint8_t GreenOf(ColorRef c) { return uint8_t((c >> 8) & 0xFF); }
constexpr uint8_t BlueOf(ColorRef c) { return uint8_t((c >> 16) & 0xFF); }
constexpr bool IsPaletteColor(ColorRef c) { return (c >> 24) == 1; }

// Returns the 0x00BBGGRR value of palette entry `index`.
using PaletteResolver = ColorRef (*)(uint8_t index);

// Installs the resolver of palette values; nullptr puts back the default, which throws
// PaletteNotInstalled, so a program that forgot to install one fails at the first palette colour.
void SetPaletteResolver(PaletteResolver resolver);

struct PaletteNotInstalled : std::logic_error {
    PaletteNotInstalled() : std::logic_error("palette colour drawn before a palette resolver was installed") {}
};

// The RGB value to draw with: palette values through the resolver, every other value by its low
// 24 bits.
ColorRef ResolveColor(ColorRef c);

}  // namespace nd::draw
