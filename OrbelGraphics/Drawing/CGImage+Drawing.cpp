/*
 * Decodes images from a URL or bytes, and makes new ones by running a block on an off-screen
 * bitmap and taking its contents. drawWithSize rounds the sides and passes them to drawWithWidth,
 * which creates the context; drawnCopy and applyAffineTransform supply blocks that draw an
 * existing image. A source or context that cannot be created gives nullptr.
 */
#include "OrbelGraphics/Drawing/CGImage+Drawing.h"

#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"
#include "OrbelGraphics/Drawing/BorrowedReference.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "Platform/Foundation/Console.h"
#include "Platform/ImageIO/CGImageSource.h"

CGImageRef CGImages::imageForURL(const NSURL& url)
{
    CGImageSourceOptions options;
    // Lets an image with floating-point samples keep them when decoded.
    options.shouldAllowFloat = true;
    const CGImageSourceRef source = CGImageSourceCreateWithURL(url, &options);
    return source ? CGImageSourceCreateImageAtIndex(source, 0) : nullptr;
}

CGImageRef CGImages::imageForData(std::span<const std::uint8_t> data)
{
    CGImageSourceOptions options;
    options.shouldAllowFloat = true;
    const CGImageSourceRef source = CGImageSourceCreateWithData(data, &options);
    return source ? CGImageSourceCreateImageAtIndex(source, 0) : nullptr;
}

CGImageRef CGImages::imageForBitmapContext(const CGContextRef& context)
{
    return CGBitmapContextCreateImage(context);
}

CGImageRef CGImages::drawWithWidth(Int width, Int height, const std::function<void(CGContext&)>& block)
{
    const CGContextRef context = CGContexts::createRGBBitmapContext(width, height);
    if (!context) {
        consolePrintLine("CGImage.drawWithWidth(height:inBlock:) cannot create context");
        return nullptr;
    }
    // An empty block is allowed and yields a fully transparent image.
    if (block)
        block(*context);
    return CGBitmapContextCreateImage(context);
}

CGImageRef CGImages::drawWithSize(CGSize size, const std::function<void(CGContext&)>& block)
{
    // A side that rounds to 0 gives no context, hence nullptr.
    return drawWithWidth(OrbelFoundation::roundInt(size.width), OrbelFoundation::roundInt(size.height), block);
}

CGImageRef drawnCopy(const CGImage& image)
{
    // The copy takes the bitmap's 8-bit RGB format, whatever the source's own depth or colour
    // space.
    const CGRect frame = CGRectMake(0, 0, CGFloat(image.width()), CGFloat(image.height()));
    // The context draws from a shared reference; the caller's image outlives the call.
    return CGImages::drawWithSize(frame.size, [&](CGContext& context) { drawImage(context, borrowed(image), frame); });
}

CGImageRef applyAffineTransform(const CGImage& image, const CGAffineTransform& transform)
{
    const CGRect frame = CGRectMake(0, 0, CGFloat(image.width()), CGFloat(image.height()));
    // The bitmap takes the size of the transformed frame's bounding box: a 100 x 50 image scaled
    // by 2 needs 200 x 100.
    const CGRect bounds = CGRectApplyAffineTransform(frame, transform);
    return CGImages::drawWithSize(bounds.size, [&](CGContext& context) {
        // Must precede the draw, since the matrix affects later drawing only; the image is still
        // drawn in its untransformed frame.
        concatCTM(context, transform);
        drawImage(context, borrowed(image), frame);
    });
}

CGImageRef copy(const CGImageRef& image)
{
    // Shares the same image object; drawnCopy is the one that makes new pixels.
    return image;
}
