#pragma once

#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreGraphics/CGColorSpace.h"
#include "Platform/CoreGraphics/CGFont.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGGradient.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreGraphics/CGPDFDocument.h"
#include "Platform/CoreGraphics/CGPath.h"
#include "Platform/CoreGraphics/CGPattern.h"
#include "Platform/CoreGraphics/CGShading.h"
#include "Platform/Foundation/NSURL.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

enum CGLineCap { kCGLineCapButt, kCGLineCapRound, kCGLineCapSquare };
enum CGLineJoin { kCGLineJoinMiter, kCGLineJoinRound, kCGLineJoinBevel };
enum CGPathDrawingMode { kCGPathFill, kCGPathEOFill, kCGPathStroke, kCGPathFillStroke, kCGPathEOFillStroke };
enum CGInterpolationQuality {
    kCGInterpolationDefault = 0,
    kCGInterpolationNone = 1,
    kCGInterpolationLow = 2,
    kCGInterpolationMedium = 4,
    kCGInterpolationHigh = 3,
};
enum CGColorRenderingIntent {
    kCGRenderingIntentDefault,
    kCGRenderingIntentAbsoluteColorimetric,
    kCGRenderingIntentRelativeColorimetric,
    kCGRenderingIntentPerceptual,
    kCGRenderingIntentSaturation,
};
enum CGTextDrawingMode {
    kCGTextFill,
    kCGTextStroke,
    kCGTextFillStroke,
    kCGTextInvisible,
    kCGTextFillClip,
    kCGTextStrokeClip,
    kCGTextFillStrokeClip,
    kCGTextClip,
};
// Hue, saturation, colour, luminosity and plus-darker are composited pixel by pixel into bitmap
// contexts and transparency layers (CGContext+Blending.h); into documents and views they draw
// as normal.
enum CGBlendMode {
    kCGBlendModeNormal,
    kCGBlendModeMultiply,
    kCGBlendModeScreen,
    kCGBlendModeOverlay,
    kCGBlendModeDarken,
    kCGBlendModeLighten,
    kCGBlendModeColorDodge,
    kCGBlendModeColorBurn,
    kCGBlendModeSoftLight,
    kCGBlendModeHardLight,
    kCGBlendModeDifference,
    kCGBlendModeExclusion,
    kCGBlendModeHue,
    kCGBlendModeSaturation,
    kCGBlendModeColor,
    kCGBlendModeLuminosity,
    kCGBlendModeClear,
    kCGBlendModeCopy,
    kCGBlendModeSourceIn,
    kCGBlendModeSourceOut,
    kCGBlendModeSourceAtop,
    kCGBlendModeDestinationOver,
    kCGBlendModeDestinationIn,
    kCGBlendModeDestinationOut,
    kCGBlendModeDestinationAtop,
    kCGBlendModeXOR,
    kCGBlendModePlusDarker,
    kCGBlendModePlusLighter,
};

enum CGImageAlphaInfo : std::uint32_t {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
    kCGImageAlphaNoneSkipLast = 5,
    kCGImageAlphaNoneSkipFirst = 6,
    kCGImageAlphaOnly = 7,
};
using CGBitmapInfo = std::uint32_t;
inline constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1f;
inline constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;
inline constexpr CGBitmapInfo kCGBitmapByteOrderDefault = 0;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Big = 4 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Host =
    (std::endian::native == std::endian::little) ? kCGBitmapByteOrder32Little : kCGBitmapByteOrder32Big;

// Information written into a PDF document.
struct CGPDFContextInfo {
    std::string title;
    std::string creator;
};

// A drawing surface with the platform's coordinates: points, the origin at the lower-left
// corner, y growing upwards; a graphics state saved and restored on a stack (transform, clip,
// colours, line settings, alpha, blend mode, shadow, text settings); a current path in device
// space; paths, images, gradients, shadings and text painted with Qt's painter.
//
// Three kinds exist: bitmap contexts (CGBitmapContextCreate) whose memory reads back as a
// CGImage, PDF contexts (CGPDFContextCreateWithURL) that write pages of the requested size at
// 72 points per inch, and the contexts views draw into (made current by the view base through
// QtBridge.h). A context belongs to the thread that draws into it.
class CGContext {
public:
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    // State and transform.
    void saveGState();
    // An unmatched restore is ignored.
    void restoreGState();
    void flush();
    void synchronize();
    CGInterpolationQuality interpolationQuality() const;
    void setInterpolationQuality(CGInterpolationQuality quality);
    void concatCTM(const CGAffineTransform& transform);
    // User space to the context's device space (y up). Bitmap and PDF contexts start with the
    // identity.
    CGAffineTransform getCTM() const;
    void rotateCTM(CGFloat angle);
    void scaleCTM(CGFloat sx, CGFloat sy);
    void translateCTM(CGFloat tx, CGFloat ty);
    CGAffineTransform getUserSpaceToDeviceSpaceTransform() const;
    CGPoint convertPointToDeviceSpace(CGPoint point) const;
    CGPoint convertPointToUserSpace(CGPoint point) const;
    CGSize convertSizeToDeviceSpace(CGSize size) const;
    CGSize convertSizeToUserSpace(CGSize size) const;
    CGRect convertRectToDeviceSpace(CGRect rect) const;
    CGRect convertRectToUserSpace(CGRect rect) const;

    // Line, blending and rendering settings.
    void setAlpha(CGFloat alpha);
    void setLineCap(CGLineCap cap);
    // Lengths in user space, alternately painted and left out, starting `phase` into the
    // pattern. No lengths, or lengths that are all zero or include a negative or non-finite
    // value, draw solid lines. An odd number of lengths repeats the list.
    void setLineDash(CGFloat phase, std::span<const CGFloat> lengths);
    void setLineJoin(CGLineJoin join);
    void setLineWidth(CGFloat width);
    void setMiterLimit(CGFloat limit);
    void setPatternPhase(CGSize phase);
    void setBlendMode(CGBlendMode mode);
    void setShouldAntialias(bool should);
    void setAllowsAntialiasing(bool allows);
    // Accepted and ignored: Qt flattens curves, renders colours and places glyphs by its own
    // rules, and text is drawn without extra spacing between characters.
    void setFlatness(CGFloat flatness);
    void setRenderingIntent(CGColorRenderingIntent intent);
    void setAllowsFontSmoothing(bool allows);
    void setShouldSmoothFonts(bool should);
    void setAllowsFontSubpixelPositioning(bool allows);
    void setShouldSubpixelPositionFonts(bool should);
    void setAllowsFontSubpixelQuantization(bool allows);
    void setShouldSubpixelQuantizeFonts(bool should);
    void setCharacterSpacing(CGFloat spacing);

    // Colours, patterns and shadows.
    void setFillColorSpace(const CGColorSpaceRef& space); // resets the fill to opaque black
    void setStrokeColorSpace(const CGColorSpaceRef& space);
    // Components of the current fill (stroke) colour space, alpha last; ignored when the count
    // does not match the space.
    void setFillColor(std::span<const CGFloat> components);
    void setStrokeColor(std::span<const CGFloat> components);
    void setFillColorWithColor(const CGColorRef& color);
    void setStrokeColorWithColor(const CGColorRef& color);
    void setGrayFillColor(CGFloat gray, CGFloat alpha);
    void setGrayStrokeColor(CGFloat gray, CGFloat alpha);
    void setRGBFillColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    void setRGBStrokeColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    void setCMYKFillColor(CGFloat cyan, CGFloat magenta, CGFloat yellow, CGFloat black, CGFloat alpha);
    void setCMYKStrokeColor(CGFloat cyan, CGFloat magenta, CGFloat yellow, CGFloat black, CGFloat alpha);
    // For a coloured pattern `components` holds its alpha (the last value is read, 1 when empty);
    // for an uncoloured one, the colour that fills the cell's shapes and its alpha, in the current
    // colour space when the count fits it, else gray, RGB or CMYK by the count (2, 4 or 5 values).
    // An uncoloured pattern without such a colour is not set.
    void setFillPattern(const CGPatternRef& pattern, std::span<const CGFloat> components);
    void setStrokePattern(const CGPatternRef& pattern, std::span<const CGFloat> components);
    // Offsets are in device space (up is positive y) and are not changed by the transform;
    // the blur is the spread in points. Without a colour the shadow is black at a third alpha.
    void setShadow(CGSize offset, CGFloat blur);
    void setShadowWithColor(CGSize offset, CGFloat blur, const CGColorRef& color);

    // Images, shadings, pages and transparency layers.
    // The image upright (its first row at the top), scaled to fill the rectangle.
    void drawImage(CGRect rect, const CGImageRef& image);
    // Copies of the image at the rectangle's size, from the rectangle's origin, over the clip.
    void drawTiledImage(CGRect rect, const CGImageRef& image);
    // The page's media box drawn at the user-space origin, through the transform: rendered at the
    // device's resolution, and at no less than 300 dots per inch into a PDF document.
    void drawPDFPage(const CGPDFPageRef& page);
    // Paints the shading over the clip.
    void drawShading(const CGShadingRef& shading);
    // PDF contexts start a page of the given box (the context's box when null); others ignore
    // pages.
    void beginPage(const CGRect* mediaBox);
    void endPage();
    // Draws into a fresh transparent layer until endTransparencyLayer, which composites it with
    // the alpha, blend mode and shadow in force at the beginning (inside the layer they are
    // reset to 1, normal and none).
    void beginTransparencyLayer();
    void beginTransparencyLayerWithRect(CGRect rect);
    void endTransparencyLayer();

    // Text state and glyphs.
    CGAffineTransform textMatrix() const;
    void setTextMatrix(const CGAffineTransform& matrix);
    // The translation of the text matrix.
    CGPoint textPosition() const;
    void setTextPosition(CGFloat x, CGFloat y);
    void setFont(const CGFontRef& font);
    void setFontSize(CGFloat size);
    void setTextDrawingMode(CGTextDrawingMode mode);
    // Glyphs of the current font and size at positions in text space; as many glyphs as the
    // shorter array holds. Needs a running Qt GUI application; draws nothing otherwise.
    void showGlyphsAtPositions(std::span<const CGGlyph> glyphs, std::span<const CGPoint> positions);

    // Current path, kept in device space.
    bool isPathEmpty() const;
    CGPoint getPathCurrentPoint() const;
    CGRect getPathBoundingBox() const;
    bool pathContainsPoint(CGPoint point, CGPathDrawingMode mode) const;
    // A copy of the current path in user space.
    CGPathRef copyPath() const;
    void beginPath();
    void closePath();
    void moveToPoint(CGFloat x, CGFloat y);
    void addLineToPoint(CGFloat x, CGFloat y);
    void addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y);
    void addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
    // clockwise: non-zero for a clockwise arc.
    void addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, int clockwise);
    void addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius);
    void addRect(CGRect rect);
    void addEllipseInRect(CGRect rect);
    void addPath(const CGPathRef& path);
    void replacePathWithStrokedPath();

    // Painting and clipping. Painting and clipping use up the current path.
    void clearRect(CGRect rect);
    void drawPath(CGPathDrawingMode mode);
    void fillPath();
    void EOFillPath();
    void fillRect(CGRect rect);
    void fillEllipseInRect(CGRect rect);
    void strokePath();
    void strokeRect(CGRect rect);
    void strokeRectWithWidth(CGRect rect, CGFloat width);
    void strokeEllipseInRect(CGRect rect);
    void clip();
    void EOClip();
    void clipToRect(CGRect rect);
    // The mask's luminance (premultiplied, so transparent pixels mask out) limits what is
    // painted afterwards, the mask stretched over the rectangle.
    void clipToMask(CGRect rect, const CGImageRef& mask);
    // In user space.
    CGRect getClipBoundingBox() const;

    // Gradients over the clip, with the kCGGradientDraws... options.
    void drawLinearGradient(const CGGradientRef& gradient, CGPoint startPoint, CGPoint endPoint,
                            CGGradientDrawingOptions options);
    void drawRadialGradient(const CGGradientRef& gradient, CGPoint startCenter, CGFloat startRadius, CGPoint endCenter,
                            CGFloat endRadius, CGGradientDrawingOptions options);

    struct Private;
    Private& privateData() { return *d; }
    const Private& privateData() const { return *d; }

private:
    explicit CGContext(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
    friend struct CGContextFactory;
};

using CGContextRef = std::shared_ptr<CGContext>;

// A bitmap context over `data` (width x height pixels, bytesPerRow each row), or over memory of
// its own when data is null (rows packed when bytesPerRow is 0). Supported: 8 bits per
// component in an RGB space, with alpha premultiplied first (kCGImageAlphaPremultipliedFirst,
// or kCGImageAlphaNoneSkipFirst without alpha) in native 32-bit words 0xAARRGGBB, or alpha
// premultiplied last (kCGImageAlphaPremultipliedLast or kCGImageAlphaNoneSkipLast) as the bytes
// R, G, B, A. With a caller's buffer, the first form needs kCGBitmapByteOrder32Host and the
// second the default byte order; memory of the context's own is always in CGImage's layout.
// Nothing is painted first: its own memory starts transparent. nullptr for anything else.
CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                                   std::size_t bytesPerRow, const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo);
// A copy of the context's pixels; nullptr for a context that is not a bitmap context.
CGImageRef CGBitmapContextCreateImage(const CGContextRef& context);
std::size_t CGBitmapContextGetWidth(const CGContextRef& context);
std::size_t CGBitmapContextGetHeight(const CGContextRef& context);
std::size_t CGBitmapContextGetBytesPerRow(const CGContextRef& context);
std::size_t CGBitmapContextGetBitsPerComponent(const CGContextRef& context);
std::size_t CGBitmapContextGetBitsPerPixel(const CGContextRef& context);
CGImageAlphaInfo CGBitmapContextGetAlphaInfo(const CGContextRef& context);
CGColorSpaceRef CGBitmapContextGetColorSpace(const CGContextRef& context);
void* CGBitmapContextGetData(const CGContextRef& context);

// A PDF document at the location, written (as every file of ours) to a temporary file beside it
// and renamed over it by CGPDFContextClose. `mediaBox` is the default page box (US letter,
// 612 x 792 points, when null). nullptr when the location is a folder or no temporary file can
// be made beside it.
CGContextRef CGPDFContextCreateWithURL(const NSURL& url, const CGRect* mediaBox,
                                       const CGPDFContextInfo* info = nullptr);
// A PDF document written into `data` when the context is closed.
CGContextRef CGPDFContextCreateWithData(std::shared_ptr<std::vector<std::uint8_t>> data, const CGRect* mediaBox,
                                        const CGPDFContextInfo* info = nullptr);
void CGPDFContextBeginPage(const CGContextRef& context, const CGRect* mediaBox);
void CGPDFContextEndPage(const CGContextRef& context);
// Finishes the document; true when it was written whole. A document without pages is not
// written. Closing twice answers false; a context released unclosed is closed then.
bool CGPDFContextClose(const CGContextRef& context);

// A number that identifies contexts among the Core Graphics types.
unsigned long CGContextGetTypeID();

// The context that the view being drawn on this thread draws into, or nullptr outside any
// view drawing. The view base makes its context current for the time of its drawing
// (CGContextCurrentScope in QtBridge.h).
CGContextRef CGContextGetCurrent();
