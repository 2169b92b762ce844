// The pieces of the raster fill painter: the colour ramp, the tile primitives that draw a gradient
// into a memory context, and the style table that chooses a tile and the part of it that stands for
// the element. Private to the painter; its tests reach them here.
#pragma once

#include <cstdint>

#include "nd/draw/dc.h"
#include "nd/geom.h"

namespace nd::fillraster {

using draw::ColorRef;

// Side of the memory context every tile is drawn in.
inline constexpr int kTileSize = 200;

// Step i of n from colour a to colour b, channel by channel: trunc((b - a + 1) / n * i + a), clamped
// to 0..255. The added 1 is the painter's rule (black to white over 100 steps ends at 253). Colours
// are plain RGB values; n below 1 gives a.
ColorRef GradientRamp(ColorRef a, ColorRef b, int n, int i);

// Each primitive draws into `mem` inside r with n steps, and leaves the context's pen and brush as
// it found them.
void TileHorzRamp(draw::DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r);
void TileVertRamp(draw::DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r);
void TileDiagRamp(draw::DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r);
void TileAntiDiagRamp(draw::DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r);
void TileDiagBand(draw::DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r);
void TileAntiDiagBand(draw::DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r);
void TileEllipseRings(draw::DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r);
void TileRectRings(draw::DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r);
void TileDiamondRings(draw::DC& mem, ColorRef a, ColorRef b, int n, const NdRect& r);

// Draws the tile of `style` (1 to 30) from start colour s to end colour e into `mem` (at least
// kTileSize square) and sets `source` to the part that stands for the element. Any other style
// draws nothing and returns false.
bool BuildGradientTile(draw::DC& mem, int32_t style, ColorRef s, ColorRef e, NdRect& source);

}  // namespace nd::fillraster
