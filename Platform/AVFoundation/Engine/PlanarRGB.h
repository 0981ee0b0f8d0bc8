#pragma once

// Private to the media engine: the planar RGB that libswscale and libavfilter answer with
// (AV_PIX_FMT_GBRP: planes green, blue, red), packed into the opaque 0xAARRGGBB words CGImage keeps.

#include <cstddef>
#include <cstdint>

namespace MediaEngine {

// `count` pixels of the three planes to `argb`.
inline void packPlanarRGB(const std::uint8_t* green, const std::uint8_t* blue, const std::uint8_t* red,
                          std::size_t count, std::uint32_t* argb)
{
    for (std::size_t i = 0; i < count; ++i)
        argb[i] = 0xff000000u | (std::uint32_t{red[i]} << 16) | (std::uint32_t{green[i]} << 8) | blue[i];
}

} // namespace MediaEngine
