#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// An immutable bitmap: 8 bits per component, alpha premultiplied and stored first.
// Each pixel is one native-endian 32-bit word 0xAARRGGBB, rows packed without padding,
// the first row at the top of the picture. Shared between threads through CGImageRef.
class CGImage {
public:
    // Takes `pixels` (width * height words); answers nullptr for an empty or inconsistent size.
    static std::shared_ptr<const CGImage> create(std::size_t width, std::size_t height,
                                                 std::vector<std::uint32_t> pixels);
    // Takes `pixels`, width * height words the caller has written every one of: memory for a
    // large picture need not be cleared before it is filled.
    static std::shared_ptr<const CGImage> createWithBuffer(std::size_t width, std::size_t height,
                                                           std::unique_ptr<std::uint32_t[]> pixels);

    // Never copied: the pixels are reached through a pointer into the storage it owns.
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

    std::size_t width() const { return m_width; }
    std::size_t height() const { return m_height; }
    std::size_t bytesPerRow() const { return m_width * 4; }
    const std::uint32_t* pixels() const { return m_data; }
    const std::uint32_t* row(std::size_t y) const { return m_data + y * m_width; }
    std::uint32_t pixel(std::size_t x, std::size_t y) const { return m_data[y * m_width + x]; }

private:
    CGImage(std::size_t width, std::size_t height, std::vector<std::uint32_t> pixels)
        : m_width(width), m_height(height), m_pixels(std::move(pixels)), m_data(m_pixels.data())
    {
    }
    CGImage(std::size_t width, std::size_t height, std::unique_ptr<std::uint32_t[]> pixels)
        : m_width(width), m_height(height), m_buffer(std::move(pixels)), m_data(m_buffer.get())
    {
    }

    std::size_t m_width;
    std::size_t m_height;
    std::vector<std::uint32_t> m_pixels;
    std::unique_ptr<std::uint32_t[]> m_buffer;
    const std::uint32_t* m_data;
};

using CGImageRef = std::shared_ptr<const CGImage>;

inline std::size_t CGImageGetWidth(const CGImageRef& image)
{
    return image ? image->width() : 0;
}
inline std::size_t CGImageGetHeight(const CGImageRef& image)
{
    return image ? image->height() : 0;
}
