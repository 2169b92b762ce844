// Integer device geometry with the platform's rectangle conventions: a rectangle
// is empty when its width or height is not positive, so rectangles that only share an
// edge do not intersect.
#pragma once

#include <algorithm>
#include <cstdint>

namespace nd {

struct NdPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const NdPoint&, const NdPoint&) = default;
};

struct NdRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const NdRect&, const NdRect&) = default;
};

// The intersection, or all zeros and false when it is empty.
inline bool IntersectRect(NdRect& out, const NdRect& a, const NdRect& b) {
    const NdRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
    if (a.IsEmpty() || b.IsEmpty() || r.IsEmpty()) {
        out = {};
        return false;
    }
    out = r;
    return true;
}

}  // namespace nd
