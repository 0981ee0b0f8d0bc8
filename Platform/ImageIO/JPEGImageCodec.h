#pragma once

#include "Platform/CoreGraphics/CGImage.h"

#include <cstdint>
#include <span>
#include <vector>

// JPEG through libjpeg-turbo. `quality` runs from 0 (smallest) to 1 (best); values outside are
// clamped and NaN means 1. From 0.9 up the colour is not subsampled. Transparent pixels are
// written as they are stored (premultiplied, so over black); reading gives an opaque image.
namespace JPEGImageCodec {

bool isJPEG(std::span<const std::uint8_t> data);
bool encode(const CGImage& image, double quality, std::vector<std::uint8_t>& out);
CGImageRef decode(std::span<const std::uint8_t> data);

} // namespace JPEGImageCodec
