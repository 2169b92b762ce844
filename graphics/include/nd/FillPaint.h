// Fill painting of an element's interior from its brush: a solid colour or a two-colour gradient
// of fill styles 1 to 30, painted by the vector painter on the graphics surface. It only reads
// the brush.
#pragma once

#include <cstdint>
#include <span>

#include "nd/CBaseRect.h"
#include "nd/CNdBrush.h"
#include "nd/draw/dc.h"
#include "nd/draw/graphics.h"

namespace nd {

inline constexpr int32_t kMaxFillStyle = 30;

// The centre of the element's rectangle, each coordinate rounded half away from zero.
NdPoint GetRoundedCenter(const CBaseRect& element);

// Fills `path` by the brush's fill style (0: solid BColor), the gradient laid out on the
// element's rectangle. A style outside 0 to 30 paints nothing.
void DrawFillPath(draw::Graphics& g, const draw::Path& path, const CBaseRect& element, const CNdBrush& brush);

// The raster painter of the device-context path: the gradient of `style` (1 to 30) drawn into a
// small tile and stretched onto `rect` (logical units), clipped to the shape. Colours are
// 0x00BBGGRR. A style outside 1 to 30 paints nothing; the context is left as it was.
void FillGradientEllipse(draw::DC& dc, const NdRect& rect, int32_t style, uint32_t from, uint32_t to);
void FillGradientPolygon(draw::DC& dc, const NdRect& rect, std::span<const NdPoint> points, int32_t style,
                         uint32_t from, uint32_t to);
void FillGradientRoundRect(draw::DC& dc, const NdRect& rect, int32_t cornerW, int32_t cornerH, int32_t style,
                           uint32_t from, uint32_t to);
// (x1, y1) and (x2, y2) are the sector's radial end points; the clip is MakeSectorRgn's.
void FillGradientSector(draw::DC& dc, const NdRect& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t style, uint32_t from, uint32_t to);

}  // namespace nd
