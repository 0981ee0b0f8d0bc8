#pragma once

// The drawing calls of the libraries and the application, made on a context. Most forward to
// the context's own operation with the same arguments; the gradients, clips, block operations
// and text drawing decide something of their own.

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreText/CTStringAttributes.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

struct CGContexts {
    // An off-screen bitmap of width x height pixels: 8 bits per component, device RGB, alpha
    // premultiplied and stored first, memory of its own (CGImage's layout), transparent at
    // first, y up with one unit per pixel. nullptr for a size the platform refuses (zero,
    // negative, too large).
    static CGContextRef createRGBBitmapContext(Int width, Int height);
    // The context of the view drawing on this thread; nullptr outside any view drawing.
    static CGContextRef getCurrentGraphicsContext() { return CGContextGetCurrent(); }
    static unsigned long getTypeID() { return CGContextGetTypeID(); }
};

// --- State, transform and coordinate spaces ---------------------------------------------

inline void flush(CGContext& c)
{
    c.flush();
}
inline void synchronize(CGContext& c)
{
    c.synchronize();
}
inline void saveGState(CGContext& c)
{
    c.saveGState();
}
inline void restoreGState(CGContext& c)
{
    c.restoreGState();
}
inline CGInterpolationQuality interpolationQuality(const CGContext& c)
{
    return c.interpolationQuality();
}
inline void setInterpolationQuality(CGContext& c, CGInterpolationQuality q)
{
    c.setInterpolationQuality(q);
}
inline void concatCTM(CGContext& c, const CGAffineTransform& t)
{
    c.concatCTM(t);
}
inline CGAffineTransform getCTM(const CGContext& c)
{
    return c.getCTM();
}
inline void rotateCTM(CGContext& c, CGFloat angle)
{
    c.rotateCTM(angle);
}
// Both axes by s.
inline void scaleCTM(CGContext& c, CGFloat s)
{
    c.scaleCTM(s, s);
}
inline void scaleCTM(CGContext& c, CGPoint p)
{
    c.scaleCTM(p.x, p.y);
}
inline void scaleCTM(CGContext& c, CGFloat x, CGFloat y)
{
    c.scaleCTM(x, y);
}
inline void translateCTM(CGContext& c, CGPoint p)
{
    c.translateCTM(p.x, p.y);
}
inline void translateCTM(CGContext& c, CGFloat x, CGFloat y)
{
    c.translateCTM(x, y);
}
inline CGAffineTransform getUserSpaceToDeviceSpaceTransform(const CGContext& c)
{
    return c.getUserSpaceToDeviceSpaceTransform();
}
inline CGPoint convertPointToDeviceSpace(const CGContext& c, CGPoint p)
{
    return c.convertPointToDeviceSpace(p);
}
inline CGPoint convertPointToUserSpace(const CGContext& c, CGPoint p)
{
    return c.convertPointToUserSpace(p);
}
inline CGSize convertSizeToDeviceSpace(const CGContext& c, CGSize s)
{
    return c.convertSizeToDeviceSpace(s);
}
inline CGSize convertSizeToUserSpace(const CGContext& c, CGSize s)
{
    return c.convertSizeToUserSpace(s);
}
inline CGRect convertRectToDeviceSpace(const CGContext& c, CGRect r)
{
    return c.convertRectToDeviceSpace(r);
}
inline CGRect convertRectToUserSpace(const CGContext& c, CGRect r)
{
    return c.convertRectToUserSpace(r);
}

// --- Line, blending and rendering settings ----------------------------------------------

inline void setAlpha(CGContext& c, CGFloat alpha)
{
    c.setAlpha(alpha);
}
inline void setFlatness(CGContext& c, CGFloat flatness)
{
    c.setFlatness(flatness);
}
inline void setLineCap(CGContext& c, CGLineCap cap)
{
    c.setLineCap(cap);
}
// The first `count` lengths; a count beyond the lengths is cut to their number, a negative one
// to none (solid lines), so that nothing past the array is read.
inline void setLineDash(CGContext& c, CGFloat phase, const std::vector<CGFloat>& lengths, Int count)
{
    const std::size_t n = count <= 0 ? 0 : std::min<std::size_t>(std::size_t(count), lengths.size());
    c.setLineDash(phase, std::span<const CGFloat>(lengths.data(), n));
}
inline void setLineJoin(CGContext& c, CGLineJoin join)
{
    c.setLineJoin(join);
}
inline void setLineWidth(CGContext& c, CGFloat width)
{
    c.setLineWidth(width);
}
inline void setMiterLimit(CGContext& c, CGFloat limit)
{
    c.setMiterLimit(limit);
}
inline void setPatternPhase(CGContext& c, CGSize phase)
{
    c.setPatternPhase(phase);
}
inline void setRenderingIntent(CGContext& c, CGColorRenderingIntent intent)
{
    c.setRenderingIntent(intent);
}
inline void setBlendMode(CGContext& c, CGBlendMode mode)
{
    c.setBlendMode(mode);
}
inline void setShouldAntialias(CGContext& c, bool should)
{
    c.setShouldAntialias(should);
}
inline void setAllowsAntialiasing(CGContext& c, bool allows)
{
    c.setAllowsAntialiasing(allows);
}
inline void setAllowsFontSmoothing(CGContext& c, bool allows)
{
    c.setAllowsFontSmoothing(allows);
}
inline void setShouldSmoothFonts(CGContext& c, bool should)
{
    c.setShouldSmoothFonts(should);
}
inline void setAllowsFontSubpixelPositioning(CGContext& c, bool allows)
{
    c.setAllowsFontSubpixelPositioning(allows);
}
inline void setShouldSubpixelPositionFonts(CGContext& c, bool should)
{
    c.setShouldSubpixelPositionFonts(should);
}
inline void setAllowsFontSubpixelQuantization(CGContext& c, bool allows)
{
    c.setAllowsFontSubpixelQuantization(allows);
}
inline void setShouldSubpixelQuantizeFonts(CGContext& c, bool should)
{
    c.setShouldSubpixelQuantizeFonts(should);
}

// --- Colours, patterns and shadows --------------------------------------------------------

inline void setFillPattern(CGContext& c, const CGPatternRef& pattern, const std::vector<CGFloat>& components)
{
    c.setFillPattern(pattern, components);
}
inline void setStrokeColorSpace(CGContext& c, const CGColorSpaceRef& space)
{
    c.setStrokeColorSpace(space);
}
inline void setFillColorSpace(CGContext& c, const CGColorSpaceRef& space)
{
    c.setFillColorSpace(space);
}
inline void setStrokeColor(CGContext& c, const CGColorRef& color)
{
    c.setStrokeColorWithColor(color);
}
inline void setFillColor(CGContext& c, const CGColorRef& color)
{
    c.setFillColorWithColor(color);
}
inline void setFillColorWithGray(CGContext& c, CGFloat gray, CGFloat alpha = 1)
{
    c.setGrayFillColor(gray, alpha);
}
inline void setStrokeColorWithGray(CGContext& c, CGFloat gray, CGFloat alpha = 1)
{
    c.setGrayStrokeColor(gray, alpha);
}
inline void setFillColorWithCMYK(CGContext& c, CGFloat cyan, CGFloat magenta, CGFloat yellow, CGFloat black,
                                 CGFloat alpha = 1)
{
    c.setCMYKFillColor(cyan, magenta, yellow, black, alpha);
}
// Two h, beside setFillColorWithCMYK: the name the callers use.
inline void setStrokeColorWithhCMYK(CGContext& c, CGFloat cyan, CGFloat magenta, CGFloat yellow, CGFloat black,
                                    CGFloat alpha = 1)
{
    c.setCMYKStrokeColor(cyan, magenta, yellow, black, alpha);
}
inline void setFillColorWithRGBA(CGContext& c, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha = 1)
{
    c.setRGBFillColor(red, green, blue, alpha);
}
inline void setStrokeColorWithRGBA(CGContext& c, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha = 1)
{
    c.setRGBStrokeColor(red, green, blue, alpha);
}
inline void setShadowWithOffset(CGContext& c, CGSize offset, CGFloat blur)
{
    c.setShadow(offset, blur);
}
inline void setShadowWithColor(CGContext& c, const CGColorRef& color, CGSize offset, CGFloat blur)
{
    c.setShadowWithColor(offset, blur, color);
}

// --- Images, shadings, pages and transparency layers ------------------------------------

inline void drawImage(CGContext& c, const CGImageRef& image, CGRect rect)
{
    c.drawImage(rect, image);
}
inline void drawTiledImage(CGContext& c, const CGImageRef& image, CGRect rect)
{
    c.drawTiledImage(rect, image);
}
inline void drawShading(CGContext& c, const CGShadingRef& shading)
{
    c.drawShading(shading);
}
inline void drawPDFPage(CGContext& c, const CGPDFPageRef& page)
{
    c.drawPDFPage(page);
}
inline void beginPage(CGContext& c, const CGRect* mediaBox)
{
    c.beginPage(mediaBox);
}
inline void endPage(CGContext& c)
{
    c.endPage();
}
inline void beginTransparencyLayer(CGContext& c)
{
    c.beginTransparencyLayer();
}
inline void beginTransparencyLayerWithRect(CGContext& c, CGRect rect)
{
    c.beginTransparencyLayerWithRect(rect);
}
inline void endTransparencyLayer(CGContext& c)
{
    c.endTransparencyLayer();
}

// --- Text state and glyphs ----------------------------------------------------------------

inline CGAffineTransform textMatrix(const CGContext& c)
{
    return c.textMatrix();
}
inline void setTextMatrix(CGContext& c, const CGAffineTransform& matrix)
{
    c.setTextMatrix(matrix);
}
inline CGPoint textPosition(const CGContext& c)
{
    return c.textPosition();
}
inline void setTextPosition(CGContext& c, CGPoint position)
{
    c.setTextPosition(position.x, position.y);
}
inline void setCharacterSpacing(CGContext& c, CGFloat spacing)
{
    c.setCharacterSpacing(spacing);
}
inline void setFont(CGContext& c, const CGFontRef& font)
{
    c.setFont(font);
}
inline void setFontSize(CGContext& c, CGFloat size)
{
    c.setFontSize(size);
}
inline void setTextDrawingMode(CGContext& c, CGTextDrawingMode mode)
{
    c.setTextDrawingMode(mode);
}
// The first `count` glyphs at their positions; the count is cut to the shorter array (none
// when negative), so that nothing past either array is read.
inline void showGlyphs(CGContext& c, const std::vector<CGGlyph>& glyphs, const std::vector<CGPoint>& positions,
                       Int count)
{
    const std::size_t n = count <= 0 ? 0 : std::min({std::size_t(count), glyphs.size(), positions.size()});
    c.showGlyphsAtPositions(std::span<const CGGlyph>(glyphs.data(), n), std::span<const CGPoint>(positions.data(), n));
}

// --- Current path -------------------------------------------------------------------------

inline bool isPathEmpty(const CGContext& c)
{
    return c.isPathEmpty();
}
inline CGPoint getPathCurrentPoint(const CGContext& c)
{
    return c.getPathCurrentPoint();
}
inline CGRect getPathBoundingBox(const CGContext& c)
{
    return c.getPathBoundingBox();
}
inline bool pathContainsPoint(const CGContext& c, CGPoint point, CGPathDrawingMode mode)
{
    return c.pathContainsPoint(point, mode);
}
inline void beginPath(CGContext& c)
{
    c.beginPath();
}
inline void closePath(CGContext& c)
{
    c.closePath();
}
inline void moveToPoint(CGContext& c, CGPoint p)
{
    c.moveToPoint(p.x, p.y);
}
inline void moveToPoint(CGContext& c, CGFloat x, CGFloat y)
{
    c.moveToPoint(x, y);
}
inline void addLineToPoint(CGContext& c, CGPoint p)
{
    c.addLineToPoint(p.x, p.y);
}
inline void addLineToPoint(CGContext& c, CGFloat x, CGFloat y)
{
    c.addLineToPoint(x, y);
}
inline void addCurveToPoint(CGContext& c, CGPoint cp1, CGPoint cp2, CGPoint p)
{
    c.addCurveToPoint(cp1.x, cp1.y, cp2.x, cp2.y, p.x, p.y);
}
inline void addQuadCurveToPoint(CGContext& c, CGPoint cp, CGPoint p)
{
    c.addQuadCurveToPoint(cp.x, cp.y, p.x, p.y);
}
// Angles in radians; clockwise non-zero for a clockwise arc.
inline void addArcAtPoint(CGContext& c, CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                          std::int32_t clockwise)
{
    c.addArc(center.x, center.y, radius, startAngle, endAngle, clockwise);
}
inline void addArcFromPoint(CGContext& c, CGPoint p1, CGPoint p2, CGFloat radius)
{
    c.addArcToPoint(p1.x, p1.y, p2.x, p2.y, radius);
}
inline void addRect(CGContext& c, CGRect rect)
{
    c.addRect(rect);
}
inline void addEllipseInRect(CGContext& c, CGRect rect)
{
    c.addEllipseInRect(rect);
}
inline void addPath(CGContext& c, const CGPathRef& path)
{
    c.addPath(path);
}
inline void replacePathWithStrokedPath(CGContext& c)
{
    c.replacePathWithStrokedPath();
}

// --- Painting and clipping ----------------------------------------------------------------

inline void clearRect(CGContext& c, CGRect rect)
{
    c.clearRect(rect);
}
inline void drawPath(CGContext& c, CGPathDrawingMode mode)
{
    c.drawPath(mode);
}
inline void fillPath(CGContext& c)
{
    c.fillPath();
}
inline void EOFillPath(CGContext& c)
{
    c.EOFillPath();
}
inline void fillRect(CGContext& c, CGRect rect)
{
    c.fillRect(rect);
}
inline void fillEllipseInRect(CGContext& c, CGRect rect)
{
    c.fillEllipseInRect(rect);
}
inline void strokePath(CGContext& c)
{
    c.strokePath();
}
inline void strokeRect(CGContext& c, CGRect rect)
{
    c.strokeRect(rect);
}
inline void strokeRectWithWidth(CGContext& c, CGRect rect, CGFloat width)
{
    c.strokeRectWithWidth(rect, width);
}
inline void strokeEllipseInRect(CGContext& c, CGRect rect)
{
    c.strokeEllipseInRect(rect);
}
inline void clip(CGContext& c)
{
    c.clip();
}
inline void EOClip(CGContext& c)
{
    c.EOClip();
}
inline void clipToRect(CGContext& c, CGRect rect)
{
    c.clipToRect(rect);
}
inline void clipToMask(CGContext& c, const CGImageRef& mask, CGRect rect)
{
    c.clipToMask(rect, mask);
}
inline CGRect getClipBoundingBox(const CGContext& c)
{
    return c.getClipBoundingBox();
}

// --- Operations with a decision of their own ---------------------------------------------

// Saves the graphics state, runs the block, restores the state: what the block changes in the
// state is undone, what it painted stays.
void saveGStateInBlock(CGContext& c, const std::function<void()>& block);
// Begins a new path, runs the block (which adds to it) and closes the current subpath. Paints
// nothing: the path stays current for the caller to fill, stroke or clip.
void drawPathInBlock(CGContext& c, const std::function<void()>& block);

// Every gradient call draws with the first colour extended before the start and nothing after
// the end (kCGGradientDrawsBeforeStartLocation alone).
void drawLinearGradient(CGContext& c, const CGGradientRef& gradient, CGPoint start, CGPoint end);
// From a circle of radius 0 at the centre to the circle of the radius.
void drawRadialGradient(CGContext& c, const CGGradientRef& gradient, CGPoint center, CGFloat radius);
void drawRadialGradient(CGContext& c, const CGGradientRef& gradient, CGPoint center, CGFloat startRadius,
                        CGFloat endRadius);
void drawRadialGradient(CGContext& c, const CGGradientRef& gradient, CGPoint startPoint, CGFloat startRadius,
                        CGPoint endPoint, CGFloat endRadius);
// Clips to the rectangle (without saving the state: the clip stays in force afterwards), then
// draws from the middle of the bottom edge (first colour) to the middle of the top edge.
void drawVerticalGradient(CGContext& c, const CGGradientRef& gradient, CGRect rect);
// The same from the middle of the left edge to the middle of the right edge.
void drawHorizontalGradient(CGContext& c, const CGGradientRef& gradient, CGRect rect);

// Adds the path to the current path and clips with the non-zero (even-odd) rule.
void clipToPath(CGContext& c, const CGPathRef& path);
void EOClipToPath(CGContext& c, const CGPathRef& path);
// Begins a new path, adds the rounded rectangle (the radius as both corner width and height,
// held between 0 and half the smaller side) and clips.
void clipToRoundedRect(CGContext& c, CGRect rect, CGFloat radius);

// Lays the whole string out in the rectangle (path) with the attributes and draws it: lines
// from the top down, wrapped to the width, upright in the context's user space as it stands
// (nothing is flipped first); lines that do not fit are not drawn. Nothing is drawn without a
// running Qt GUI application.
void drawString(CGContext& c, const std::string& string, CGRect rect, const CTAttributeDictionary& attributes);
void drawString(CGContext& c, const std::string& string, const CGPathRef& path,
                const CTAttributeDictionary& attributes);
