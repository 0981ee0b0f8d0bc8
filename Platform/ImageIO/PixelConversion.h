#pragma once

#include <cstddef>
#include <cstdint>

// Conversions between the premultiplied 0xAARRGGBB words of CGImage and the byte layouts
// of the file codecs.
namespace PixelConversion {

// Straight-alpha bytes from a premultiplied word; fully transparent pixels give 0, 0, 0, 0.
inline void unpremultiply(std::uint32_t pixel, std::uint8_t* rgba)
{
    const std::uint32_t a = pixel >> 24;
    std::uint32_t r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
    if (a != 255) {
        if (a == 0) {
            r = g = b = 0;
        } else {
            r = (r * 255 + a / 2) / a;
            g = (g * 255 + a / 2) / a;
            b = (b * 255 + a / 2) / a;
            r = r > 255 ? 255 : r;
            g = g > 255 ? 255 : g;
            b = b > 255 ? 255 : b;
        }
    }
    rgba[0] = std::uint8_t(r);
    rgba[1] = std::uint8_t(g);
    rgba[2] = std::uint8_t(b);
    rgba[3] = std::uint8_t(a);
}

// A premultiplied word from straight-alpha components.
inline std::uint32_t premultiply(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    if (a != 255) {
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
    }
    return (a << 24) | (r << 16) | (g << 8) | b;
}

inline bool isOpaque(const std::uint32_t* pixels, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if ((pixels[i] >> 24) != 0xff)
            return false;
    return true;
}

// Images that a decoder accepts: at most this many pixels (a 16384 x 16384 picture).
inline constexpr std::uint64_t kMaximumPixelCount = std::uint64_t(1) << 28;

inline bool acceptableSize(std::uint64_t width, std::uint64_t height)
{
    return width > 0 && height > 0 && width <= kMaximumPixelCount && height <= kMaximumPixelCount
        && width * height <= kMaximumPixelCount;
}

} // namespace PixelConversion
