/*
 * Keeps encoded image bytes in memory and chooses a decoder from what they contain, not from a
 * file name. Creating a source only reads or copies the bytes, so one can exist over data that no
 * decoder accepts; that shows when an image is requested. The type query and the decoding test for
 * PNG, JPEG and TIFF in the same order, but only decoding goes on to Qt, so a GIF can give an
 * image while its type is empty.
 */
#include "Platform/ImageIO/CGImageSource.h"

#include "Platform/CoreGraphics/QtBridge.h"
#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/UTType.h"
#include "Platform/ImageIO/JPEGImageCodec.h"
#include "Platform/ImageIO/PNGImageCodec.h"
#include "Platform/ImageIO/PixelConversion.h"
#include "Platform/ImageIO/TIFFImageCodec.h"

#include <QImage>

#include <limits>
#include <new>

namespace {

// Formats our codecs do not handle (GIF, BMP, WebP...) come through Qt's image plugins.
CGImageRef decodeWithQt(std::span<const std::uint8_t> data)
{
    // loadFromData takes the length as an int, so larger data is refused before the cast.
    if (data.empty() || data.size() > std::size_t(std::numeric_limits<int>::max()))
        return nullptr;
    QImage image;
    if (!image.loadFromData(data.data(), int(data.size())) || image.isNull())
        return nullptr;
    // The dimensions are known only once Qt has decoded the image; this check still comes before
    // the conversion.
    if (!PixelConversion::acceptableSize(std::uint64_t(image.width()), std::uint64_t(image.height())))
        return nullptr;
    return QtBridge::toCGImage(image);
}

} // namespace

CGImageSourceRef CGImageSourceCreateWithURL(const NSURL& url, const CGImageSourceOptions*)
{
    if (!url.isFileURL() || url.path().empty())
        return nullptr;
    try {
        // A folder, a missing or an unreadable file gives no bytes, hence no source.
        auto data = NSDataWithContentsOfURL(url);
        if (!data)
            return nullptr;
        return std::make_shared<const CGImageSource>(std::move(*data));
    } catch (const std::exception&) {
        // Not enough memory for the file's bytes: no source.
        return nullptr;
    }
}

CGImageSourceRef CGImageSourceCreateWithData(std::span<const std::uint8_t> data, const CGImageSourceOptions*)
{
    try {
        // The bytes are copied, so the caller's buffer need not outlive this call.
        return std::make_shared<const CGImageSource>(std::vector<std::uint8_t>(data.begin(), data.end()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::string CGImageSourceGetType(const CGImageSourceRef& source)
{
    if (!source)
        return {};
    // This is a view into the source's own bytes, valid while the source lives.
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
    // The first format that matches decides: if its codec cannot decode the data, neither the
    // other codecs nor Qt are tried.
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
