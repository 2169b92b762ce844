/*
 * Makes gradient vertices from colour references and fills the rectangle spanned by two vertices.
 * The fill is drawn as one-pixel strips of solid colour through DC::FillRect, with each 16-bit
 * channel interpolated linearly between the two vertices.
 */
#include "nd/draw/gradient.h"

#include <algorithm>

namespace nd::draw {

TriVertex VertexOf(int32_t x, int32_t y, ColorRef c) {
    const ColorRef v = ResolveColor(c);
    // Each 8-bit channel is moved to the high byte of the 16-bit vertex channel (0xFF becomes
    // 0xFF00), and alpha is 0.
    return {x, y, uint16_t(RedOf(v) << 8), uint16_t(GreenOf(v) << 8), uint16_t(BlueOf(v) << 8), 0};
}

bool GradientFillRect(DC& dc, const TriVertex& a, const TriVertex& b, bool horizontal) {
    // The math is done in 64 bits so that widths from extreme int32 coordinates, and channel
    // products, cannot overflow.
    const int64_t l = std::min(a.x, b.x), r = std::max(a.x, b.x);
    const int64_t t = std::min(a.y, b.y), bt = std::max(a.y, b.y);
    if (l == r || t == bt) return false;
    // The vertices stay with their edges: a vertex given at the right keeps its colour there.
    const bool flip = horizontal ? a.x > b.x : a.y > b.y;
    const TriVertex& from = flip ? b : a;
    const TriVertex& to = flip ? a : b;
    const int64_t n = horizontal ? r - l : bt - t;
    auto channel = [&](uint16_t c1, uint16_t c2, int64_t i) {
        // The end strips get the exact vertex colours. Example: n=3 from 0 to 0xFF00 gives 0x00,
        // 0x7F, 0xFF. With n==1 the division by n-1 is avoided and the first colour is used.
        const int64_t v = n == 1 ? c1 : c1 + (int64_t(c2) - c1) * i / (n - 1);
        return uint8_t(v >> 8);
    };
    for (int64_t i = 0; i < n; ++i) {
        const ColorRef c = Rgb(channel(from.red, to.red, i), channel(from.green, to.green, i),
                               channel(from.blue, to.blue, i));
        const NdRect strip = horizontal ? NdRect{int32_t(l + i), int32_t(t), int32_t(l + i + 1), int32_t(bt)}
                                        : NdRect{int32_t(l), int32_t(t + i), int32_t(r), int32_t(t + i + 1)};
        dc.FillRect(strip, Brush{BS_SOLID, c, 0});
    }
    return true;
}

}  // namespace nd::draw
