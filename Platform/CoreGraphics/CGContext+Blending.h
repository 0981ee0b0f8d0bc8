#pragma once

#include "Platform/CoreGraphics/CGContext.h"

#include <cstdint>

// The blend modes Qt's painter has no composition mode for: hue, saturation, colour and
// luminosity (the non-separable modes of the W3C compositing rules, on the luminosity
// 0.3 R + 0.59 G + 0.11 B) and plus-darker. Contexts composite them pixel by pixel.

bool isPerPixelBlendMode(CGBlendMode mode);

// `source` composited over `destination` in the mode; both and the result are premultiplied
// 0xAARRGGBB words. The result's alpha is the source-over alpha. Plus-darker darkens by what
// each side lacks of white, R = max(0, Ra - ((Da - D) + (Sa - S))), which for opaque pixels is
// max(0, 1 - ((1 - D) + (1 - S))). Other modes answer the source-over result.
std::uint32_t blendPremultipliedPixel(CGBlendMode mode, std::uint32_t source, std::uint32_t destination);
