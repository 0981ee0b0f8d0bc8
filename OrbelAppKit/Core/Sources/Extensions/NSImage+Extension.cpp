/*
 * Defines the named-image accessors from the header's table and the helpers that wrap, measure,
 * render and tint an image.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSImage+Extension.h"

#define ORBEL_DEFINE_NAMED_IMAGE(property, name)                                                                       \
    NSImageRef NSImages::property()                                                                                    \
    {                                                                                                                  \
        return NSImage::imageNamed(name);                                                                              \
    }
ORBEL_NAMED_IMAGES(ORBEL_DEFINE_NAMED_IMAGE)
#undef ORBEL_DEFINE_NAMED_IMAGE

NSImageRef NSImageWithCGImage(CGImageRef image)
{
    // A zero size makes the platform take the size from the bitmap's own pixel dimensions.
    return NSImage::imageWithCGImage(std::move(image), CGSizeMake(0, 0));
}

CGRect rect(const NSImage& image)
{
    return CGRectMake(0, 0, image.size().width, image.size().height);
}

CGImageRef toCGImage(const NSImage& image)
{
    // The call takes the rectangle by pointer, so it needs a local variable.
    CGRect proposed = rect(image);
    return image.CGImageForProposedRect(&proposed);
}

NSImageRef tintedImageForColor(const NSImage& image, const NSColorRef& color)
{
    NSImageRef tinted = image.copy();
    // The fill lands in the copy only while it has focus, so the lock and unlock must stay paired
    // around it.
    tinted->lockFocus();
    tinted->fillRect(rect(image), color, NSCompositingOperation::SourceAtop);
    tinted->unlockFocus();
    return tinted;
}
