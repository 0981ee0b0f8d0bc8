#pragma once

// Loading images, drawing them off screen, and copies and transforms of an image. Every image
// made here comes from a bitmap context of CGContexts::createRGBBitmapContext: 8 bits per
// component, device RGB, alpha premultiplied and stored first, one unit per pixel, y up.

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"
#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/NSURL.h"

#include <cstdint>
#include <functional>
#include <span>

struct CGImages {
    // The first image of the file (PNG, JPEG, TIFF, or another format Qt reads); nullptr,
    // without a message, when the file cannot be read or holds no image.
    static CGImageRef imageForURL(const NSURL& url);
    static CGImageRef imageForData(std::span<const std::uint8_t> data);
    // A copy of the context's pixels; nullptr for a context that is not a bitmap context.
    static CGImageRef imageForBitmapContext(const CGContextRef& context);
    // Runs the block once with a fresh transparent context of the size and answers its
    // picture. When no context can be made, prints
    // "CGImage.drawWithWidth(height:inBlock:) cannot create context", skips the block and
    // answers nullptr. The block must not keep the context.
    static CGImageRef drawWithWidth(Int width, Int height, const std::function<void(CGContext&)>& block);
    // The size rounded to whole pixels (halves away from zero), then as drawWithWidth.
    static CGImageRef drawWithSize(CGSize size, const std::function<void(CGContext&)>& block);
};

// The image drawn into a context of its own size: a copy in the format above.
CGImageRef drawnCopy(const CGImage& image);
// The image drawn with the transform into a bitmap of the size of the transformed rectangle
// (0, 0, width, height), rounded to whole pixels. The bounding box's origin is not used: the
// transform applies as given, and what it moves outside the bitmap is cut off; callers add
// the translation that brings the picture back (a quarter turn about the origin alone leaves
// nothing visible).
CGImageRef applyAffineTransform(const CGImage& image, const CGAffineTransform& transform);
// The same image (images never change, so the copy shares it).
CGImageRef copy(const CGImageRef& image);

inline Int width(const CGImage& image)
{
    return Int(image.width());
}
inline Int height(const CGImage& image)
{
    return Int(image.height());
}
inline CGSize size(const CGImage& image)
{
    return {CGFloat(image.width()), CGFloat(image.height())};
}
inline CGRect rect(const CGImage& image)
{
    return {{0, 0}, size(image)};
}
