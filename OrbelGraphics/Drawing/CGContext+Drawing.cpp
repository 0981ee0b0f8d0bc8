/*
 * Implements the context operations that do more than forward a call: bitmap creation, bracketed
 * blocks, gradients, clips and text. The gradient functions share one set of drawing options, and
 * the vertical and horizontal ones clip first and then go through drawLinearGradient. Text in a
 * rectangle is turned into text in a path, so both forms share one layout route. Changes to the
 * clip or current path stay on the caller's context unless the caller saves and restores its
 * state.
 */
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"

#include "OrbelFoundation/Core/Sources/Geometry/CGRect+Geometry.h"
#include "OrbelGraphics/Colour/CGColorSpace+Colour.h"
#include "Platform/CoreText/CFAttributedString.h"
#include "Platform/CoreText/CTFramesetter.h"

namespace {

constexpr CGGradientDrawingOptions kGradientOptions = kCGGradientDrawsBeforeStartLocation;

} // namespace

CGContextRef CGContexts::createRGBBitmapContext(Int width, Int height)
{
    // Tested before the casts below, which would turn a negative size into a huge unsigned one.
    if (width <= 0 || height <= 0)
        return nullptr;
    // The null data pointer makes the context allocate its own pixels, and 0 bytes per row lets it
    // work out the row length.
    return CGBitmapContextCreate(nullptr, std::size_t(width), std::size_t(height), 8, 0,
                                 CGColorSpaces::createDeviceRGB(), kCGImageAlphaPremultipliedFirst);
}

void saveGStateInBlock(CGContext& c, const std::function<void()>& block)
{
    c.saveGState();
    if (block)
        block();
    c.restoreGState();
}

void drawPathInBlock(CGContext& c, const std::function<void()>& block)
{
    c.beginPath();
    if (block)
        block();
    c.closePath();
}

void drawLinearGradient(CGContext& c, const CGGradientRef& gradient, CGPoint start, CGPoint end)
{
    c.drawLinearGradient(gradient, start, end, kGradientOptions);
}

void drawRadialGradient(CGContext& c, const CGGradientRef& gradient, CGPoint center, CGFloat radius)
{
    c.drawRadialGradient(gradient, center, 0, center, radius, kGradientOptions);
}

void drawRadialGradient(CGContext& c, const CGGradientRef& gradient, CGPoint center, CGFloat startRadius,
                        CGFloat endRadius)
{
    c.drawRadialGradient(gradient, center, startRadius, center, endRadius, kGradientOptions);
}

void drawRadialGradient(CGContext& c, const CGGradientRef& gradient, CGPoint startPoint, CGFloat startRadius,
                        CGPoint endPoint, CGFloat endRadius)
{
    c.drawRadialGradient(gradient, startPoint, startRadius, endPoint, endRadius, kGradientOptions);
}

void drawVerticalGradient(CGContext& c, const CGGradientRef& gradient, CGRect rect)
{
    // A linear gradient spreads sideways without limit and here also extends before its start, so
    // the clip keeps the paint inside the rectangle.
    c.clipToRect(rect);
    drawLinearGradient(c, gradient, bottomMid(rect), topMid(rect));
}

void drawHorizontalGradient(CGContext& c, const CGGradientRef& gradient, CGRect rect)
{
    c.clipToRect(rect);
    drawLinearGradient(c, gradient, leftMid(rect), rightMid(rect));
}

void clipToPath(CGContext& c, const CGPathRef& path)
{
    // There is no beginPath here, so anything already in the current path becomes part of the clip
    // shape. Clipping then leaves the current path empty.
    c.addPath(path);
    c.clip();
}

void EOClipToPath(CGContext& c, const CGPathRef& path)
{
    c.addPath(path);
    c.EOClip();
}

void clipToRoundedRect(CGContext& c, CGRect rect, CGFloat radius)
{
    // Unlike clipToPath, this drops any path under construction, so the rounded rectangle alone
    // shapes the clip.
    c.beginPath();
    c.addPath(CGPathCreateWithRoundedRect(rect, radius, radius, nullptr));
    c.clip();
}

void drawString(CGContext& c, const std::string& string, CGRect rect, const CTAttributeDictionary& attributes)
{
    drawString(c, string, CGPathCreateWithRect(rect, nullptr), attributes);
}

void drawString(CGContext& c, const std::string& string, const CGPathRef& path, const CTAttributeDictionary& attributes)
{
    const CFAttributedStringRef attributed = CFAttributedStringCreate(string, attributes);
    if (!attributed)
        return;
    const CTFramesetterRef framesetter = CTFramesetterCreateWithAttributedString(attributed);
    // The length comes from the attributed string because ranges count UTF-16 units, not the bytes
    // of the std::string: "é" in UTF-8 is two bytes but one unit.
    const CTFrameRef frame =
        CTFramesetterCreateFrame(framesetter, CFRangeMake(0, CFAttributedStringGetLength(attributed)), path);
    CTFrameDraw(frame, c);
}
