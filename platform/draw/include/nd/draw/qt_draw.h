// The Qt side of the drawing layer, for widgets and for tests: a device context and a graphics
// surface over a QPainter that the caller owns (a widget's paint event, a QImage), and the
// conversions of fonts and bitmaps.
#pragma once

#include <memory>

#include <QFont>
#include <QImage>

#include "nd/draw/surface.h"

class QPainter;

namespace nd::draw {

// The painter must outlive the returned objects. `image` is the painter's device when it is a QImage
// (it makes the context readable for GetPixel and BitBlt), else nullptr.
std::unique_ptr<DC> OpenDC(QPainter& painter, QImage* image);
std::unique_ptr<Graphics> OpenGraphics(QPainter& painter, QImage* image);

QFont ToQFont(const LogFont& font);
QImage& ImageOf(Bitmap& bitmap);
const QImage& ImageOf(const Bitmap& bitmap);

}  // namespace nd::draw
