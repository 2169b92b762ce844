// Small helpers of the drawing tests: a white bitmap with a context on it, and a picture of its
// pixels for failure messages.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "nd/draw/surface.h"

namespace nd::draw::test {

constexpr ColorRef kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

inline std::string SourceDir() {
    const char* dir = std::getenv("ND_SOURCE_DIR");
    return dir ? dir : ND_DRAW_TEST_SOURCE_DIR;
}

inline std::string BinDir() {
    const char* dir = std::getenv("ND_BIN_DIR");
    return dir ? dir : ND_DRAW_TEST_BIN_DIR;
}

inline std::string Picture(const Bitmap& b, int w, int h) {
    std::string s = "\n";
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const ColorRef c = b.Pixel(x, y);
            s += c == kWhite ? '.' : c == kBlack ? '#' : c == kRed ? 'r' : c == kBlue ? 'b' : '?';
        }
        s += '\n';
    }
    return s;
}

}  // namespace nd::draw::test
