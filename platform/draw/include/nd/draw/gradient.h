// The two-vertex rectangle gradient of GDI's GradientFill on the integer device context: the
// rectangle between the two vertices (the first its top-left, the second its bottom-right, which
// lies outside) runs from the first vertex's colour to the second's, across or down.
#pragma once

#include <cstdint>

#include "nd/draw/dc.h"

namespace nd::draw {

// A vertex with 16-bit colour channels, as GDI's TRIVERTEX holds them (alpha is not drawn).
struct TriVertex {
    int32_t x = 0, y = 0;
    uint16_t red = 0, green = 0, blue = 0, alpha = 0;
};
static_assert(sizeof(TriVertex) == 16);

// An 8-bit colour (0x00BBGGRR) widened to 16 bits per channel by a shift of 8.
TriVertex VertexOf(int32_t x, int32_t y, ColorRef c);

// Fills the rectangle in logical units with solid columns (horizontal) or rows (vertical): the
// first and the last ones take the vertices' colours exactly, those between are interpolated.
// Ignores the mix mode and the selected pen and brush, as GDI does. False for an empty rectangle.
bool GradientFillRect(DC& dc, const TriVertex& topLeft, const TriVertex& bottomRight, bool horizontal);

}  // namespace nd::draw
