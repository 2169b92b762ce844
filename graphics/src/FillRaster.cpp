// The raster painter: not built yet, so it paints nothing.
#include "nd/FillPaint.h"

namespace nd {

void FillGradientEllipse(draw::DC&, const NdRect&, int32_t, uint32_t, uint32_t) {}
void FillGradientPolygon(draw::DC&, const NdRect&, std::span<const NdPoint>, int32_t, uint32_t, uint32_t) {}
void FillGradientRoundRect(draw::DC&, const NdRect&, int32_t, int32_t, int32_t, uint32_t, uint32_t) {}
void FillGradientSector(draw::DC&, const NdRect&, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t) {}

}  // namespace nd
