// Sector and arc regions: not built yet, so there is none and the rectangle is tested.
#include "nd/SectorRegion.h"

namespace nd {

std::optional<draw::Region> MakeSectorRgn(const NdRect&, NdPoint, NdPoint) { return std::nullopt; }
std::optional<draw::Region> MakeArcBandRgn(const NdRect&, NdPoint, NdPoint, int32_t) { return std::nullopt; }

}  // namespace nd
