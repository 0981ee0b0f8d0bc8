#pragma once

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/NSURL.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Options of an image source. Every image is read as 8 bits per component, so asking for
// floating-point samples changes nothing.
struct CGImageSourceOptions {
    bool shouldAllowFloat = false;
};

// Encoded image data, recognised by content: PNG, JPEG and TIFF by our codecs, other formats
// (GIF, BMP, WebP...) through Qt's image readers. A source holds one image at index 0.
class CGImageSource {
public:
    explicit CGImageSource(std::vector<std::uint8_t> data) : m_data(std::move(data)) {}

    std::span<const std::uint8_t> data() const { return m_data; }

private:
    std::vector<std::uint8_t> m_data;
};

using CGImageSourceRef = std::shared_ptr<const CGImageSource>;

// nullptr when the location is not a readable file.
CGImageSourceRef CGImageSourceCreateWithURL(const NSURL& url, const CGImageSourceOptions* options = nullptr);
CGImageSourceRef CGImageSourceCreateWithData(std::span<const std::uint8_t> data,
                                             const CGImageSourceOptions* options = nullptr);
// The type identifier of the data ("public.png", "public.jpeg", "public.tiff"), or "" when it
// is none of these.
std::string CGImageSourceGetType(const CGImageSourceRef& source);
// The premultiplied image at `index`; nullptr when the data holds no image there or cannot be
// decoded. Nothing is printed.
CGImageRef CGImageSourceCreateImageAtIndex(const CGImageSourceRef& source, std::size_t index,
                                           const CGImageSourceOptions* options = nullptr);
