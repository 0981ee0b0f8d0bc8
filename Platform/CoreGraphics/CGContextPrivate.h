#pragma once

// The inside of CGContext, shared by the drawing code of the platform layer (contexts, text).

#include "Platform/CoreGraphics/CGContext.h"

#include <QBrush>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class QBuffer;
class QFile;
class QPdfWriter;
class ReplacingFileWriter;

// 72 dots per inch: a point of text is one pixel of a bitmap context.
inline constexpr int kDotsPerMeterAt72DPI = 2835;

// What fills or strokes: a colour, or a pattern.
struct PaintSource {
    CGColorSpaceRef space = CGColorSpaceCreateDeviceGray();
    CGColor::RGBA color{0, 0, 0, 1};
    CGPatternRef pattern;
    CGFloat patternAlpha = 1;
};

struct GState {
    CGAffineTransform ctm = CGAffineTransformIdentity;
    // Clip paths in Qt coordinates of the device (after the y-up conversion), all intersected.
    std::vector<QPainterPath> clips;
    std::uint64_t clipId = 0;
    // A soft clip: a device-sized image whose alpha limits painting.
    std::shared_ptr<const QImage> mask;
    QRectF maskBounds;

    PaintSource fill;
    PaintSource stroke;
    CGFloat lineWidth = 1;
    CGLineCap lineCap = kCGLineCapButt;
    CGLineJoin lineJoin = kCGLineJoinMiter;
    CGFloat miterLimit = 10;
    CGFloat dashPhase = 0;
    std::vector<CGFloat> dashes;
    CGFloat alpha = 1;
    CGBlendMode blendMode = kCGBlendModeNormal;
    bool shouldAntialias = true;
    bool allowsAntialiasing = true;
    CGInterpolationQuality interpolation = kCGInterpolationDefault;
    CGSize patternPhase{};

    CGSize shadowOffset{};
    CGFloat shadowBlur = 0;
    CGColor::RGBA shadowColor{0, 0, 0, 0};

    CGFontRef font;
    CGFloat fontSize = 12;
    CGTextDrawingMode textDrawingMode = kCGTextFill;
};

// A transparency layer being drawn into, with what it is composited with at its end.
struct Surface {
    std::unique_ptr<QImage> image;
    std::unique_ptr<QPainter> painter;
    std::uint64_t appliedClipId = std::numeric_limits<std::uint64_t>::max();
    CGFloat alpha = 1;
    CGBlendMode blendMode = kCGBlendModeNormal;
    CGSize shadowOffset{};
    CGFloat shadowBlur = 0;
    CGColor::RGBA shadowColor{};
    std::size_t stateDepth = 0;
};

struct CGContext::Private {
    enum class Kind { Bitmap, PDF, Painter };

    Private();
    ~Private();

    Kind kind = Kind::Bitmap;

    // Bitmap contexts.
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t bytesPerRow = 0;
    CGImageAlphaInfo alphaInfo = kCGImageAlphaPremultipliedFirst;
    CGColorSpaceRef space;
    std::vector<std::uint32_t> ownPixels;
    void* data = nullptr;
    QImage image;
    std::unique_ptr<QPainter> imagePainter;

    // PDF contexts.
    std::unique_ptr<ReplacingFileWriter> file;
    std::unique_ptr<QFile> qfile;
    std::shared_ptr<std::vector<std::uint8_t>> dataSink;
    QByteArray bufferBytes;
    std::unique_ptr<QBuffer> buffer;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> pdfPainter;
    CGRect defaultBox{};
    bool pageOpen = false;
    int pages = 0;
    bool closed = false;

    // Contexts over a view's painter.
    QPainter* externalPainter = nullptr;
    bool detached = false;
    std::vector<QPainterPath> initialClips;

    // From the context's device space (y up) to Qt's coordinates of the device.
    QTransform base;
    QSizeF logicalSize;
    qreal pixelRatio = 1;
    int dotsPerMeterX = 2835;
    int dotsPerMeterY = 2835;

    std::vector<GState> states;
    std::vector<Surface> surfaces;
    std::uint64_t rootAppliedClipId = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t clipCounter = 0;
    CGMutablePath path; // in device space
    CGAffineTransform textMatrix = CGAffineTransformIdentity;

    GState& state() { return states.back(); }
    const GState& state() const { return states.back(); }

    // The painter of the page, view or bitmap; nullptr when nothing can be drawn (no page
    // open, view drawing over).
    QPainter* rootPainter() const;
    // The painter of the innermost transparency layer, or the root painter.
    QPainter* painter() const;
    QTransform userToQt() const;
    QImage newLayerImage() const;
    void applyHints(QPainter& p) const;
    void applyClip(QPainter& p, std::uint64_t& appliedClipId) const;
    std::uint64_t& appliedClipIdOfTop();

    // Runs a painting step with the graphics state's clip, alpha, blend mode, shadow and mask.
    // The step sets its own world transform.
    void paint(const std::function<void(QPainter&)>& op);
    void composite(QImage& layer, CGFloat alpha, CGBlendMode blendMode, CGSize shadowOffset, CGFloat shadowBlur,
                   const CGColor::RGBA& shadowColor);
    // The pixels the innermost painter draws into, when they can be read: a bitmap's or a
    // transparency layer's; nullptr for documents and views.
    QImage* pixelsOfTop();
    // Blends the layer into the pixels with a mode the painter lacks, within the clip.
    void blendPerPixel(QImage& layer, const QImage& pixels, CGFloat alpha, CGBlendMode blendMode);
    QBrush brushFor(const PaintSource& source, const QTransform& world) const;
    QPen penFor(const QTransform& world) const;
    QPainterPath strokeOutline(const QPainterPath& userPath) const;
    void fillDevicePath(const QPainterPath& devicePath, Qt::FillRule rule);
    void strokeDevicePath(const QPainterPath& devicePath);
    void addClip(const QPainterPath& qtPath);
    QRectF clipBoundsInQt() const;
    void resetState();
    void drawGradientRamp(const CGGradient& ramp, bool radial, CGPoint start, CGFloat startRadius, CGPoint end,
                          CGFloat endRadius, bool before, bool after);
    void detach();
    bool closePDF();
};

// The one maker of contexts, for the sources that create them (bitmaps, PDF documents, painters).
struct CGContextFactory {
    static CGContextRef make(std::unique_ptr<CGContext::Private> d)
    {
        return CGContextRef(new CGContext(std::move(d)));
    }
};
