// The static side of a picture window's drawing: the border, the split of elements into
// static and dynamic, and the background they make.
#pragma once

#include <vector>

#include "nd/rtpictures/PicManager.h"

namespace nd::rt {

// Rings shaded from the light colour (outermost at the top and left) to the dark one.
void DrawPictureBorder(draw::DC& dc, int top, int left, int right, int bottom, int width, int32_t light, int32_t dark);

// True for each element that must be drawn live: links with compiled tokens, texts and
// trend charts, and anything drawn after (above) a dynamic element it overlaps.
std::vector<bool> ClassifyDynamic(const std::vector<std::unique_ptr<CNdControl>>& elements);

// Background colour, border and every static element, on a context of the client size.
void DrawBackground(draw::DC& dc, const PicTables& t, const std::vector<bool>& dynamic, int width, int height);

}  // namespace nd::rt
