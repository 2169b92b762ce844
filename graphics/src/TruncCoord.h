// Truncation toward zero of picture coordinates into device integers, saturating, so a
// corrupt or huge value from a file never overflows the conversion. NaN gives 0.
#pragma once

#include <cmath>
#include <cstdint>

namespace nd {

inline int32_t TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

}  // namespace nd
