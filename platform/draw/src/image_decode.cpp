/*
 * Decodes encoded image bytes with QImage into a new Bitmap, converting the pixels to the bitmap's
 * own format; empty or undecodable input yields nullopt.
 */
#include "nd/draw/image_decode.h"

#include <QImage>

#include "nd/draw/qt_draw.h"

namespace nd::draw {

std::optional<Bitmap> DecodeImage(std::span<const uint8_t> bytes) {
    QImage img;
    if (bytes.empty() || !img.loadFromData(bytes.data(), int(bytes.size()))) return std::nullopt;
    Bitmap bmp(img.width(), img.height());
    QImage& target = ImageOf(bmp);
    target = img.convertToFormat(target.format());
    return bmp;
}

}  // namespace nd::draw
