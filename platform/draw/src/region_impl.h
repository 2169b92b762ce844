// The region's representation: horizontal bands, each a run of rows [y0, y1) with the same
// sorted, disjoint, non-touching spans [x0, x1). Bands are sorted, never empty, and two
// touching bands never hold the same spans, so equal regions have equal representations.
#pragma once

#include <utility>
#include <vector>

#include "nd/draw/region.h"

namespace nd::draw {

struct Region::Impl {
    using Span = std::pair<int, int>;
    struct Band {
        int y0 = 0, y1 = 0;
        std::vector<Span> spans;
        friend bool operator==(const Band&, const Band&) = default;
    };
    std::vector<Band> bands;

    // Appends rows [y0, y1) with these spans, joining them to the last band when it touches
    // and holds the same spans. Bands must come in order.
    void Append(int y0, int y1, std::vector<Span> spans);
};

}  // namespace nd::draw
