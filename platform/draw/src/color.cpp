/*
 * Turns colour references into plain RGB values, looking palette entries up through a replaceable
 * resolver that throws PaletteNotInstalled until one is set.
 */
#include "nd/draw/color.h"

namespace nd::draw {
namespace {

ColorRef NoPalette(uint8_t) { throw PaletteNotInstalled(); }

PaletteResolver g_resolver = &NoPalette;

}  // namespace

void SetPaletteResolver(PaletteResolver resolver) { g_resolver = resolver ? resolver : &NoPalette; }

ColorRef ResolveColor(ColorRef c) {
    // Palette colours pass only their low byte to the resolver; both branches mask the result to
    // the low 24 bits, so any high byte is dropped.
    if (IsPaletteColor(c)) return g_resolver(uint8_t(c & 0xFF)) & 0xFFFFFF;
    return c & 0xFFFFFF;
}

}  // namespace nd::draw
