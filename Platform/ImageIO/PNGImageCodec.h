#pragma once

#include "Platform/CoreGraphics/CGImage.h"

#include <cstdint>
#include <span>
#include <vector>

// PNG through libpng, the picture data compressed by ISA-L. An image whose pixels are all
// opaque is written as RGB, any other as RGBA with straight (unpremultiplied) alpha; reading
// gives the premultiplied image whatever the file's colour type and depth (16-bit samples are
// scaled to 8 bits).
namespace PNGImageCodec {

bool isPNG(std::span<const std::uint8_t> data);
// Appends the encoded file to `out`; false (with `out` unspecified) on failure.
bool encode(const CGImage& image, std::vector<std::uint8_t>& out);
CGImageRef decode(std::span<const std::uint8_t> data);

} // namespace PNGImageCodec
