/*
 * Creates drawing contexts whose pixels lie in memory, and reads back their layout and picture.
 * Creation checks the requested layout, picks the matching QImage format, wraps either the
 * caller's buffer or one the context owns, starts a QPainter on that image and hands the finished
 * state to the context factory. A refused request or a failed allocation comes back as null. The
 * getters share one lookup that rejects a null context or one of another kind, and they answer
 * zero, null or kCGImageAlphaNone for it.
 */
#include "Platform/CoreGraphics/CGContext.h"

#include "Platform/CoreGraphics/CGContextPrivate.h"
#include "Platform/CoreGraphics/QtBridge.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Bitmap contexts of more pixels than this (a 16384 x 16384 picture) are refused.
constexpr std::uint64_t kMaximumPixelCount = std::uint64_t(1) << 28;

} // namespace

CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                                   std::size_t bytesPerRow, const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo)
{
    if (width == 0 || height == 0 || bitsPerComponent != 8 || !space || space->model() != kCGColorSpaceModelRGB)
        return nullptr;
    // Dividing the int limit by 4 keeps a packed row of width * 4 bytes within int, and the
    // product is taken in 64 bits so that it cannot wrap before it is compared.
    if (width > std::size_t(std::numeric_limits<int>::max() / 4)
        || height > std::size_t(std::numeric_limits<int>::max()) || std::uint64_t(width) * height > kMaximumPixelCount)
        return nullptr;
    const auto alpha = CGImageAlphaInfo(bitmapInfo & kCGBitmapAlphaInfoMask);
    const CGBitmapInfo order = bitmapInfo & kCGBitmapByteOrderMask;
    const bool first = alpha == kCGImageAlphaPremultipliedFirst || alpha == kCGImageAlphaNoneSkipFirst;
    const bool last = alpha == kCGImageAlphaPremultipliedLast || alpha == kCGImageAlphaNoneSkipLast;
    if (!first && !last)
        return nullptr;
    QImage::Format format;
    if (first)
        format = alpha == kCGImageAlphaPremultipliedFirst ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    else
        format =
            alpha == kCGImageAlphaPremultipliedLast ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888;
    if (data) {
        // Qt defines the ARGB32 and RGB32 formats as host-order 32-bit words and the RGBA8888
        // formats as a fixed sequence of bytes, so each alpha position accepts just the byte order
        // that its format can describe.
        if ((first && order != kCGBitmapByteOrder32Host) || (last && order != kCGBitmapByteOrderDefault))
            return nullptr;
        // A caller's rows may be padded: a width of 100 needs at least 400 bytes per row, and a
        // larger stride is kept as given.
        if (bytesPerRow < width * 4 || bytesPerRow > std::size_t(std::numeric_limits<int>::max()))
            return nullptr;
    } else if (bytesPerRow != 0 && bytesPerRow < width * 4) {
        // Without a buffer, zero means that the stride is chosen here. A stated stride must still
        // hold a row, although the context then uses packed rows of width * 4 bytes.
        return nullptr;
    }
    try {
        auto d = std::make_unique<CGContext::Private>();
        d->kind = CGContext::Private::Kind::Bitmap;
        d->width = width;
        d->height = height;
        d->alphaInfo = alpha;
        d->space = space;
        if (data) {
            d->data = data;
            d->bytesPerRow = bytesPerRow;
        } else {
            // Memory of the context's own: CGImage's packed rows, transparent to begin with.
            d->ownPixels.assign(width * height, 0u);
            // The context's own memory holds host-order ARGB words even when alpha was asked for
            // last, so CGBitmapContextCreateImage can hand the vector on unconverted. alphaInfo
            // still reports what was requested.
            if (!first)
                format = alpha == kCGImageAlphaPremultipliedLast ? QImage::Format_ARGB32_Premultiplied
                                                                 : QImage::Format_RGB32;
            // Qt expects the top byte of an RGB32 pixel to be 0xff, so these contexts start as
            // opaque black instead of transparent.
            if (format == QImage::Format_RGB32)
                std::fill(d->ownPixels.begin(), d->ownPixels.end(), 0xff000000u);
            // The image borrows this storage, so ownPixels must not be resized while the image or
            // its painter is in use.
            d->data = d->ownPixels.data();
            d->bytesPerRow = width * 4;
        }
        d->image = QImage(static_cast<uchar*>(d->data), int(width), int(height), qsizetype(d->bytesPerRow), format);
        if (d->image.isNull())
            return nullptr;
        d->image.setDotsPerMeterX(kDotsPerMeterAt72DPI);
        d->image.setDotsPerMeterY(kDotsPerMeterAt72DPI);
        // newLayerImage gives its images the same resolution, so that fonts sized in points come
        // out alike on the context and on its layers.
        d->dotsPerMeterX = d->dotsPerMeterY = kDotsPerMeterAt72DPI;
        d->imagePainter = std::make_unique<QPainter>();
        if (!d->imagePainter->begin(&d->image))
            return nullptr;
        d->logicalSize = QSizeF(qreal(width), qreal(height));
        d->pixelRatio = 1;
        d->base = QtBridge::yUpTransform(qreal(height));
        d->resetState();
        return CGContextFactory::make(std::move(d));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CGImageRef CGBitmapContextCreateImage(const CGContextRef& context)
{
    if (!context || context->privateData().kind != CGContext::Private::Kind::Bitmap)
        return nullptr;
    const auto& d = context->privateData();
    try {
        // Own premultiplied pixels already have the layout CGImage::create is given, so they skip
        // the bridge. Opaque formats and callers' buffers, whose stride or byte order may differ,
        // go through it.
        if (!d.ownPixels.empty() && d.image.format() == QImage::Format_ARGB32_Premultiplied)
            return CGImage::create(d.width, d.height, d.ownPixels);
        return QtBridge::toCGImage(d.image);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

// The returned pointer is borrowed from the context and is valid only as long as the context
// lives.
const CGContext::Private* bitmapData(const CGContextRef& context)
{
    if (!context || context->privateData().kind != CGContext::Private::Kind::Bitmap)
        return nullptr;
    return &context->privateData();
}

} // namespace

std::size_t CGBitmapContextGetWidth(const CGContextRef& context)
{
    const auto* d = bitmapData(context);
    return d ? d->width : 0;
}

std::size_t CGBitmapContextGetHeight(const CGContextRef& context)
{
    const auto* d = bitmapData(context);
    return d ? d->height : 0;
}

std::size_t CGBitmapContextGetBytesPerRow(const CGContextRef& context)
{
    const auto* d = bitmapData(context);
    return d ? d->bytesPerRow : 0;
}

std::size_t CGBitmapContextGetBitsPerComponent(const CGContextRef& context)
{
    // This constant, like the 32 bits per pixel below, holds because creation refuses anything but
    // 8-bit components in four-byte pixels.
    return bitmapData(context) ? 8 : 0;
}

std::size_t CGBitmapContextGetBitsPerPixel(const CGContextRef& context)
{
    return bitmapData(context) ? 32 : 0;
}

CGImageAlphaInfo CGBitmapContextGetAlphaInfo(const CGContextRef& context)
{
    const auto* d = bitmapData(context);
    return d ? d->alphaInfo : kCGImageAlphaNone;
}

CGColorSpaceRef CGBitmapContextGetColorSpace(const CGContextRef& context)
{
    const auto* d = bitmapData(context);
    return d ? d->space : nullptr;
}

// When no buffer was supplied this points into the context's own vector, so it dies with the
// context.
void* CGBitmapContextGetData(const CGContextRef& context)
{
    const auto* d = bitmapData(context);
    return d ? d->data : nullptr;
}
