/*
 * Renders a described picture by drawing its bitmap, through its transform, into a new bitmap
 * context the size of the requested rectangle.
 */
#include "Platform/CoreImage/CIContext.h"

#include "Platform/CoreGraphics/CGContext.h"

#include <cmath>

namespace {

bool isWhole(CGFloat value)
{
    return std::isfinite(value) && std::floor(value) == value;
}

// True when each source pixel lands on exactly one target pixel: a move by 3 qualifies, a move by
// 0.5 or a scale of 2 does not.
bool copiesPixels(const CGAffineTransform& t)
{
    const bool axisAligned = t.b == 0 && t.c == 0 && std::abs(t.a) == 1 && std::abs(t.d) == 1;
    return axisAligned && isWhole(t.tx) && isWhole(t.ty);
}

} // namespace

CGImageRef CIContext::createCGImage(const CIImage& image, CGRect rect) const
{
    const CGRect r = CGRectStandardize(rect);
    if (image.isEmpty() || CGRectIsNull(r) || !std::isfinite(r.size.width) || !std::isfinite(r.size.height))
        return nullptr;
    const CGFloat width = std::round(r.size.width), height = std::round(r.size.height);
    // A side of 0.4 has rounded to 0 and gives no image; the upper bound keeps the casts below in
    // range.
    if (!(width >= 1) || !(height >= 1) || width > 1e9 || height > 1e9)
        return nullptr;
    auto context = CGBitmapContextCreate(nullptr, std::size_t(width), std::size_t(height), 8, 0,
                                         CGColorSpaceCreateDeviceRGB(), kCGImageAlphaPremultipliedFirst);
    if (!context)
        return nullptr;
    // The picture's own transform comes first, then the shift that brings the rectangle's corner
    // to the origin: for a corner at (10, 20), a point placed at (15, 20) lands at (5, 0).
    const CGAffineTransform placement =
        CGAffineTransformConcat(image.transform(), CGAffineTransformMakeTranslation(-r.origin.x, -r.origin.y));
    context->concatCTM(placement);
    if (copiesPixels(placement))
        context->setInterpolationQuality(kCGInterpolationNone);
    const CGImageRef& source = image.sourceImage();
    context->drawImage(CGRectMake(0, 0, CGFloat(source->width()), CGFloat(source->height())), source);
    return CGBitmapContextCreateImage(context);
}
