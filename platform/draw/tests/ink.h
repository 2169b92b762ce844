// Where a text or shape left ink on a white bitmap: the bounds of every non-white pixel.
#pragma once

#include <algorithm>

#include "nd/draw/surface.h"

namespace nd::draw::test {

struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int CentreX() const { return (left + right) / 2; }
    int CentreY() const { return (top + bottom) / 2; }
};

inline Ink InkOf(const Bitmap& b) {
    Ink ink;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) != 0xFFFFFF) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

}  // namespace nd::draw::test
