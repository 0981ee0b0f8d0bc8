#include "OrbelGraphics/Drawing/CGImage+Drawing.h"

#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "Platform/ImageIO/CGImageSource.h"

#include <cstdio>

namespace {

void reportNoContext()
{
    std::fputs("CGImage.drawWithWidth(height:inBlock:) cannot create context\n", stdout);
    std::fflush(stdout);
}

} // namespace

CGImageRef CGImages::imageForURL(const NSURL& url)
{
    CGImageSourceOptions options;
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
        reportNoContext();
        return nullptr;
    }
    if (block)
        block(*context);
    return CGBitmapContextCreateImage(context);
}

CGImageRef CGImages::drawWithSize(CGSize size, const std::function<void(CGContext&)>& block)
{
    return drawWithWidth(OrbelFoundation::roundInt(size.width), OrbelFoundation::roundInt(size.height), block);
}

CGImageRef drawnCopy(const CGImage& image)
{
    const CGFloat w = CGFloat(image.width()), h = CGFloat(image.height());
    const CGContextRef context = CGContexts::createRGBBitmapContext(OrbelFoundation::roundInt(w), OrbelFoundation::roundInt(h));
    if (!context) {
        reportNoContext();
        return nullptr;
    }
    // The context draws from a shared reference; the caller's image outlives the call.
    const CGImageRef source(std::shared_ptr<const CGImage>(), &image);
    drawImage(*context, source, CGRectMake(0, 0, w, h));
    return CGBitmapContextCreateImage(context);
}

CGImageRef applyAffineTransform(const CGImage& image, const CGAffineTransform& transform)
{
    const CGFloat w = CGFloat(image.width()), h = CGFloat(image.height());
    const CGRect bounds = CGRectApplyAffineTransform(CGRectMake(0, 0, w, h), transform);
    const CGContextRef context = CGContexts::createRGBBitmapContext(OrbelFoundation::roundInt(bounds.size.width),
                                                                    OrbelFoundation::roundInt(bounds.size.height));
    if (!context) {
        reportNoContext();
        return nullptr;
    }
    concatCTM(*context, transform);
    const CGImageRef source(std::shared_ptr<const CGImage>(), &image);
    drawImage(*context, source, CGRectMake(0, 0, w, h));
    return CGBitmapContextCreateImage(context);
}

CGImageRef copy(const CGImageRef& image)
{
    return image;
}
