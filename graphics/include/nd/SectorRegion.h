// Hit and clip regions of sectors and arcs, in integer picture pixels. The sweep runs
// counterclockwise on the screen from the ray (centre to start) to the ray (centre to end),
// the centre being the rectangle's.
#pragma once

#include <optional>

#include "nd/draw/region.h"
#include "nd/geom.h"

namespace nd {

// The sector of the ellipse inscribed in rect; none when it cannot be built.
std::optional<draw::Region> MakeSectorRgn(const NdRect& rect, NdPoint start, NdPoint end);
// The band of the arc drawn with a pen of width penWidth; none when it cannot be built.
std::optional<draw::Region> MakeArcBandRgn(const NdRect& rect, NdPoint start, NdPoint end, int32_t penWidth);

}  // namespace nd
