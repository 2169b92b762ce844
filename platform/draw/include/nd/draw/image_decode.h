// Encoded images (BMP, PNG, JPEG) decoded into bitmaps by the platform's image readers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "nd/draw/surface.h"

namespace nd::draw {

// None when the bytes are not an image the readers know.
std::optional<Bitmap> DecodeImage(std::span<const uint8_t> bytes);

}  // namespace nd::draw
