// Fill painting of an element's interior from its brush: a solid colour or a two-colour gradient
// of fill styles 1 to 30, painted by the vector painter on the graphics surface. It only reads
// the brush.
#pragma once

#include <cstdint>

#include "nd/CBaseRect.h"
#include "nd/CNdBrush.h"
#include "nd/draw/graphics.h"

namespace nd {

inline constexpr int32_t kMaxFillStyle = 30;

// The centre of the element's rectangle, each coordinate rounded half away from zero.
NdPoint GetRoundedCenter(const CBaseRect& element);

// Fills `path` by the brush's fill style (0: solid BColor), the gradient laid out on the
// element's rectangle. A style outside 0 to 30 paints nothing.
void DrawFillPath(draw::Graphics& g, const draw::Path& path, const CBaseRect& element, const CNdBrush& brush);

}  // namespace nd
