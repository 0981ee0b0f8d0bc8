#include "Platform/ImageIO/CGImageSource.h"

#include "Platform/Foundation/UTType.h"
#include "Platform/ImageIO/JPEGImageCodec.h"
#include "Platform/ImageIO/PNGImageCodec.h"
#include "Platform/ImageIO/PixelConversion.h"
#include "Platform/ImageIO/TIFFImageCodec.h"

#include <QImage>

#include <cstring>
#include <fstream>
#include <limits>
#include <new>

namespace {

// Formats our codecs do not handle (GIF, BMP, WebP...) come through Qt's image plugins.
CGImageRef decodeWithQt(std::span<const std::uint8_t> data)
{
    if (data.empty() || data.size() > std::size_t(std::numeric_limits<int>::max()))
        return nullptr;
    QImage image;
    if (!image.loadFromData(data.data(), int(data.size())) || image.isNull())
        return nullptr;
    if (!PixelConversion::acceptableSize(std::uint64_t(image.width()), std::uint64_t(image.height())))
        return nullptr;
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const std::size_t width = std::size_t(image.width()), height = std::size_t(image.height());
    std::vector<std::uint32_t> pixels(width * height);
    for (std::size_t y = 0; y < height; ++y)
        std::memcpy(pixels.data() + y * width, image.constScanLine(int(y)), width * 4);
    return CGImage::create(width, height, std::move(pixels));
}

} // namespace

CGImageSourceRef CGImageSourceCreateWithURL(const NSURL& url, const CGImageSourceOptions*)
{
    if (!url.isFileURL() || url.path().empty())
        return nullptr;
    try {
        std::ifstream file(url.path(), std::ios::binary);
        if (!file)
            return nullptr;
        std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (file.bad())
            return nullptr;
        return std::make_shared<const CGImageSource>(std::move(data));
    } catch (const std::exception&) {
        // A folder or an unreadable file makes the stream throw on some libraries; no source.
        return nullptr;
    }
}

CGImageSourceRef CGImageSourceCreateWithData(std::span<const std::uint8_t> data, const CGImageSourceOptions*)
{
    try {
        return std::make_shared<const CGImageSource>(std::vector<std::uint8_t>(data.begin(), data.end()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::string CGImageSourceGetType(const CGImageSourceRef& source)
{
    if (!source)
        return {};
    const auto data = source->data();
    if (PNGImageCodec::isPNG(data))
        return kUTTypePNG;
    if (JPEGImageCodec::isJPEG(data))
        return kUTTypeJPEG;
    if (TIFFImageCodec::isTIFF(data))
        return kUTTypeTIFF;
    return {};
}

CGImageRef CGImageSourceCreateImageAtIndex(const CGImageSourceRef& source, std::size_t index,
                                           const CGImageSourceOptions*)
{
    if (!source || index != 0)
        return nullptr;
    const auto data = source->data();
    if (PNGImageCodec::isPNG(data))
        return PNGImageCodec::decode(data);
    if (JPEGImageCodec::isJPEG(data))
        return JPEGImageCodec::decode(data);
    if (TIFFImageCodec::isTIFF(data))
        return TIFFImageCodec::decode(data);
    try {
        return decodeWithQt(data);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
