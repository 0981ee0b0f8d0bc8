#pragma once

#include "Platform/CoreGraphics/CGImage.h"

#include <cstdint>
#include <span>
#include <vector>

// TIFF through libtiff. Written 8 bits per sample, RGB when every pixel is opaque and RGB with
// associated (premultiplied) alpha otherwise, in strips with the given compression
// (5 = LZW, with the horizontal predictor). Reading accepts what libtiff's RGBA interface reads.
namespace TIFFImageCodec {

bool isTIFF(std::span<const std::uint8_t> data);
bool encode(const CGImage& image, std::uint16_t compression, std::vector<std::uint8_t>& out);
CGImageRef decode(std::span<const std::uint8_t> data);

} // namespace TIFFImageCodec
