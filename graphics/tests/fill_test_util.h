// Painting a brush with the vector fill painter over a whole w x h element, for the fill tests.
#pragma once

#include "nd/CNdControl.h"
#include "nd/FillPaint.h"
#include "nd/GraphicClasses.h"
#include "nd/draw/surface.h"

namespace ndtest {

inline nd::draw::Bitmap PaintFillPath(int w, int h, const CNdBrush& brush, nd::draw::ColorRef background) {
    RegisterGraphicClasses();
    nd::draw::Bitmap bmp(w, h, background);
    CNdControl element(0, 0, w, h);
    nd::draw::Path path;
    path.AddRectangle({0, 0, float(w), float(h)});
    auto g = nd::draw::OpenGraphics(bmp);
    nd::DrawFillPath(*g, path, element, brush);
    g.reset();
    return bmp;
}

}  // namespace ndtest
