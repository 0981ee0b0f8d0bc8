/*
 * Takes packed pixels apart, makes synthetic pictures and compares them for the drawing tests. A
 * pixel is a 32-bit word with alpha in the top byte, then red, green and blue, and its colours are
 * premultiplied. The picture makers therefore build their words through argb, and the channel
 * readers return values already scaled by alpha.
 */
#pragma once

#include "Platform/CoreGraphics/CGImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace DrawingTest {

inline std::uint32_t alphaOf(std::uint32_t p)
{
    return p >> 24;
}
// Full red at alpha 128 reads as 128 here, not 255.
inline std::uint32_t redOf(std::uint32_t p)
{
    return (p >> 16) & 0xff;
}
inline std::uint32_t greenOf(std::uint32_t p)
{
    return (p >> 8) & 0xff;
}
inline std::uint32_t blueOf(std::uint32_t p)
{
    return p & 0xff;
}

// A premultiplied word from straight components.
inline std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    // Adding 127 rounds to the nearest value: red 3 at alpha 128 is 511 / 255 = 2, where plain
    // division would give 1. Components must stay within 0 to 255, or they spill into the next
    // channel.
    return (a << 24) | (((r * a + 127) / 255) << 16) | (((g * a + 127) / 255) << 8) | ((b * a + 127) / 255);
}

// A picture whose every pixel differs from its neighbours, with a band of partly transparent
// pixels, so that round trips show any shift, flip or channel swap.
inline CGImageRef patternImage(std::size_t width, std::size_t height, bool opaque)
{
    std::vector<std::uint32_t> pixels(width * height);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t a = opaque ? 255 : std::uint32_t((x * 37 + y * 11) % 256);
            pixels[y * width + x] =
                argb(a, std::uint32_t(x * 7 % 256), std::uint32_t(y * 13 % 256), std::uint32_t((x + y) * 5 % 256));
        }
    return CGImage::create(width, height, std::move(pixels));
}

// A smooth opaque picture, as JPEG keeps well.
inline CGImageRef smoothImage(std::size_t width, std::size_t height)
{
    // The divisors below are held to at least 1, so a picture one pixel wide or high does not
    // divide by zero.
    std::vector<std::uint32_t> pixels(width * height);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x)
            pixels[y * width + x] = argb(255, std::uint32_t(x * 255 / std::max<std::size_t>(width - 1, 1)),
                                         std::uint32_t(y * 255 / std::max<std::size_t>(height - 1, 1)), 128);
    return CGImage::create(width, height, std::move(pixels));
}

// Walks the size of a alone, so the caller must first make sure that b is no smaller.
inline int largestChannelDifference(const CGImage& a, const CGImage& b)
{
    int worst = 0;
    for (std::size_t y = 0; y < a.height(); ++y)
        for (std::size_t x = 0; x < a.width(); ++x) {
            const std::uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
        }
    return worst;
}

inline bool samePixels(const CGImage& a, const CGImage& b)
{
    // Sizes come first because the comparison reads as many words from b as a has.
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    return std::equal(a.pixels(), a.pixels() + a.width() * a.height(), b.pixels());
}

} // namespace DrawingTest
