// Helpers shared by the closed shapes' drawing and hit regions (private to nd_graphics).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "nd/CNdBrush.h"
#include "nd/draw/dc.h"

namespace nd::shape {

// Truncation toward zero, clamped to the 32-bit range; not-a-number gives 0.
inline int32_t TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// The device path paints gradients only for a solid brush on a true-colour device; a hollow or
// hatched brush, or a palette device, gets the plain brush (a leftover fill style must not fill
// a shape its brush leaves empty).
inline bool UsesGradientFill(const CNdBrush& brush, const draw::DC& dc) {
    return brush.FStyle != 0 && brush.BStyle == BS_Solid && dc.GetDeviceCaps(draw::NUMCOLORS) == -1;
}

// The rectangle with its edges in order.
inline NdRect Ordered(NdRect r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// Runs outline() with the stock null brush selected, so the gradient already painted shows.
template <class Outline>
void OutlineOverFill(draw::DC& dc, Outline&& outline) {
    const draw::Brush old = dc.SelectBrush(draw::NullBrush());
    outline();
    dc.SelectBrush(old);
}

}  // namespace nd::shape
