/*
 * Carries out Core Graphics drawing calls with QPainter on a bitmap, a PDF page or a painter from
 * outside. Setters edit the top GState, and path calls store points already mapped by the CTM;
 * base then turns that y-up space into Qt's. Drawing calls other than clearRect end in
 * Private::paint, which draws directly or renders a layer for composite to mask, shadow and blend.
 * Transparency layers stack surfaces, and drawing goes to the topmost one until it is ended.
 */
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/CGContext+Blending.h"

#include "Platform/CoreGraphics/CGContextPrivate.h"
#include "Platform/CoreGraphics/QtBridge.h"
#include "Platform/CoreGraphics/UnitInterval.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"

#include <QBuffer>
#include <QFile>
#include <QGlyphRun>
#include <QLinearGradient>
#include <QPageLayout>
#include <QPainterPathStroker>
#include <QPdfWriter>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QPainter::CompositionMode compositionMode(CGBlendMode mode)
{
    switch (mode) {
    case kCGBlendModeMultiply: return QPainter::CompositionMode_Multiply;
    case kCGBlendModeScreen: return QPainter::CompositionMode_Screen;
    case kCGBlendModeOverlay: return QPainter::CompositionMode_Overlay;
    case kCGBlendModeDarken: return QPainter::CompositionMode_Darken;
    case kCGBlendModeLighten: return QPainter::CompositionMode_Lighten;
    case kCGBlendModeColorDodge: return QPainter::CompositionMode_ColorDodge;
    case kCGBlendModeColorBurn: return QPainter::CompositionMode_ColorBurn;
    case kCGBlendModeSoftLight: return QPainter::CompositionMode_SoftLight;
    case kCGBlendModeHardLight: return QPainter::CompositionMode_HardLight;
    case kCGBlendModeDifference: return QPainter::CompositionMode_Difference;
    case kCGBlendModeExclusion: return QPainter::CompositionMode_Exclusion;
    case kCGBlendModeClear: return QPainter::CompositionMode_Clear;
    case kCGBlendModeCopy: return QPainter::CompositionMode_Source;
    case kCGBlendModeSourceIn: return QPainter::CompositionMode_SourceIn;
    case kCGBlendModeSourceOut: return QPainter::CompositionMode_SourceOut;
    case kCGBlendModeSourceAtop: return QPainter::CompositionMode_SourceAtop;
    case kCGBlendModeDestinationOver: return QPainter::CompositionMode_DestinationOver;
    case kCGBlendModeDestinationIn: return QPainter::CompositionMode_DestinationIn;
    case kCGBlendModeDestinationOut: return QPainter::CompositionMode_DestinationOut;
    case kCGBlendModeDestinationAtop: return QPainter::CompositionMode_DestinationAtop;
    case kCGBlendModeXOR: return QPainter::CompositionMode_Xor;
    case kCGBlendModePlusLighter: return QPainter::CompositionMode_Plus;
    // The per-pixel modes end up here as well, so where the target's pixels cannot be read, as on
    // a PDF page, composite falls back to source-over for them.
    case kCGBlendModeNormal:
    case kCGBlendModeHue:
    case kCGBlendModeSaturation:
    case kCGBlendModeColor:
    case kCGBlendModeLuminosity:
    case kCGBlendModePlusDarker: break;
    }
    return QPainter::CompositionMode_SourceOver;
}

bool finite(const CGAffineTransform& t)
{
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) && std::isfinite(t.tx)
        && std::isfinite(t.ty);
}

// Lengths handed to the painter stay within what it computes with safely.
CGFloat held(CGFloat value, CGFloat fallback)
{
    // A NaN cannot be ordered by clamp and an infinity has no sensible size, so both give the
    // fallback: held(NaN, 1) is 1, while held(5e7, 1) is 1e6.
    return std::isfinite(value) ? std::clamp<CGFloat>(value, -1e6, 1e6) : fallback;
}

// CGAffineTransformInvert returns a singular transform unchanged, so callers that map back into
// user space test here first and draw nothing when there is no way back.
bool invertible(const CGAffineTransform& t)
{
    const CGFloat det = t.a * t.d - t.b * t.c;
    return std::isfinite(det) && det != 0;
}

std::uint32_t premultipliedWord(const CGColor::RGBA& c)
{
    // Colours are multiplied by the alpha before rounding, so no colour byte exceeds the alpha
    // byte. Red at alpha 0.5 gives lround(127.5) = 128 for both, which is 0x80800000.
    const auto byte = [](CGFloat v) { return std::uint32_t(std::lround(UnitInterval::clamped(v) * 255)); };
    const CGFloat a = UnitInterval::clamped(c.alpha);
    return (byte(a) << 24) | (byte(c.red * a) << 16) | (byte(c.green * a) << 8) | byte(c.blue * a);
}

// The luminance of each premultiplied pixel as the alpha of a mask (transparent pixels are
// black, so they mask out).
QImage maskCoverage(const CGImage& image)
{
    QImage coverage(int(image.width()), int(image.height()), QImage::Format_ARGB32_Premultiplied);
    for (std::size_t y = 0; y < image.height(); ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(coverage.scanLine(int(y)));
        const std::uint32_t* in = image.row(y);
        for (std::size_t x = 0; x < image.width(); ++x) {
            const std::uint32_t p = in[x];
            // The weights add up to 1000 and the 500 rounds to nearest, so opaque white gives 255
            // and half-transparent white, 0x80808080, gives 128. Because the input is
            // premultiplied, a pixel's own alpha already lowers its coverage.
            const std::uint32_t l =
                (((p >> 16) & 0xff) * 299 + ((p >> 8) & 0xff) * 587 + (p & 0xff) * 114 + 500) / 1000;
            out[x] = (l << 24) | (l << 16) | (l << 8) | l;
        }
    }
    return coverage;
}

// Three box blurs in a row come close to a Gaussian of the given standard deviation.
void blurAlpha(std::vector<std::uint8_t>& alpha, int width, int height, qreal sigma)
{
    if (sigma <= 0 || width <= 0 || height <= 0)
        return;
    // A box w pixels wide has variance (w * w - 1) / 12, so three of them reach sigma squared at w
    // = sqrt(4 * sigma * sigma + 1). For sigma 2 that is about 4.12, giving a radius of 1.56,
    // rounded to 2, and a window of 5.
    const int radius = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    std::vector<std::uint8_t> line(std::size_t(std::max(width, height)));
    // The samples are copied to a scratch line first because the results overwrite them in place.
    // A stride of 1 walks a row and a stride of width walks a column, so one routine serves both
    // directions.
    const auto pass = [&](std::uint8_t* data, int count, int stride) {
        for (int i = 0; i < count; ++i)
            line[std::size_t(i)] = data[std::ptrdiff_t(i) * stride];
        int sum = 0;
        const auto at = [&](int i) { return i < 0 || i >= count ? 0 : int(line[std::size_t(i)]); };
        for (int i = -radius; i <= radius; ++i)
            sum += at(i);
        const int window = 2 * radius + 1;
        // The window slides by adding the sample that enters and dropping the one that leaves, so
        // the cost per pixel does not grow with the radius. Samples past either end count as zero,
        // which makes the blur fade out at the image's border. The sum is at most 255 * window, so
        // the rounded quotient fits a byte.
        for (int i = 0; i < count; ++i) {
            data[std::ptrdiff_t(i) * stride] = std::uint8_t((sum + window / 2) / window);
            sum += at(i + radius + 1) - at(i - radius);
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < height; ++y)
            pass(alpha.data() + std::size_t(y) * std::size_t(width), width, 1);
        for (int x = 0; x < width; ++x)
            pass(alpha.data() + x, height, width);
    }
}

// A shadow shows when its colour is not clear and it is blurred or moved off the shape.
bool shadowVisible(CGSize offset, CGFloat blur, const CGColor::RGBA& color)
{
    return color.alpha > 0 && (blur > 0 || offset.width != 0 || offset.height != 0);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Private

CGContext::Private::Private() = default;
CGContext::Private::~Private() = default;

// Null means that nothing can be drawn now: a PDF context between pages, or a painter context
// after detach. Callers must test for it.
QPainter* CGContext::Private::rootPainter() const
{
    switch (kind) {
    case Kind::Bitmap: return imagePainter.get();
    case Kind::PDF: return pageOpen ? pdfPainter.get() : nullptr;
    case Kind::Painter: return detached ? nullptr : externalPainter;
    }
    return nullptr;
}

// The root is checked even while a layer is open, so drawing stops everywhere once the surface
// underneath is unavailable.
QPainter* CGContext::Private::painter() const
{
    if (!rootPainter())
        return nullptr;
    return surfaces.empty() ? rootPainter() : surfaces.back().painter.get();
}

// With row vectors the left factor acts first, so a point goes through the CTM and then through
// base. On a PDF page 100 high with its origin at zero, and a CTM scaling by 2, (10, 20) becomes
// (20, 40) and then (20, 60) counted from the top.
QTransform CGContext::Private::userToQt() const
{
    return QtBridge::toQTransform(state().ctm) * base;
}

// A layer spans the whole logical surface, so it can later be drawn at (0, 0) with no offset to
// track. A logical width of 10.5 at pixel ratio 2 gives 21 pixels. The minimum of 1 x 1 avoids a
// null image, and the fill is needed because a new QImage has undefined contents.
QImage CGContext::Private::newLayerImage() const
{
    const QSize pixels(int(std::ceil(logicalSize.width() * pixelRatio)),
                       int(std::ceil(logicalSize.height() * pixelRatio)));
    QImage layer(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    layer.setDevicePixelRatio(pixelRatio);
    layer.setDotsPerMeterX(dotsPerMeterX);
    layer.setDotsPerMeterY(dotsPerMeterY);
    return layer;
}

void CGContext::Private::applyHints(QPainter& p) const
{
    const GState& gs = state();
    const bool antialias = gs.shouldAntialias && gs.allowsAntialiasing;
    p.setRenderHint(QPainter::Antialiasing, antialias);
    p.setRenderHint(QPainter::TextAntialiasing, antialias);
    p.setRenderHint(QPainter::SmoothPixmapTransform, gs.interpolation != kCGInterpolationNone);
}

void CGContext::Private::applyClip(QPainter& p, std::uint64_t& appliedClipId) const
{
    const GState& gs = state();
    // Clips are stored in Qt's logical coordinates, so they must be installed under the identity
    // transform. The reset also has to happen when the clip is already current, since the previous
    // operation left its own transform on the painter.
    p.setWorldTransform(QTransform());
    // The id stands for the whole clip list. Restoring a state brings back its older id, which
    // differs from the one last applied, so the wider clip is installed again: clipping moves the
    // id from 3 to 4, and a restore back to 3 no longer matches 4.
    if (appliedClipId == gs.clipId)
        return;
    if (gs.clips.empty()) {
        p.setClipping(false);
    } else {
        p.setClipPath(gs.clips.front(), Qt::ReplaceClip);
        for (std::size_t i = 1; i < gs.clips.size(); ++i)
            p.setClipPath(gs.clips[i], Qt::IntersectClip);
    }
    appliedClipId = gs.clipId;
}

// Each layer has its own painter with its own clip, so the memory of what was applied is kept per
// surface. It is a reference because applyClip updates it.
std::uint64_t& CGContext::Private::appliedClipIdOfTop()
{
    return surfaces.empty() ? rootAppliedClipId : surfaces.back().appliedClipId;
}

// Runs op on a painter whose clip, hints, opacity and mode are ready; op itself sets the
// transform, pen and brush. A shadow, a mask or a per-pixel mode needs the finished shape first,
// so op then draws on an empty layer that composite lays down. The clip is applied only in
// composite, so a shadow is derived from the unclipped shape.
void CGContext::Private::paint(const std::function<void(QPainter&)>& op)
{
    QPainter* target = painter();
    // A transform with an infinity or a NaN maps nothing anywhere: nothing is painted.
    if (!target || !op || !finite(state().ctm))
        return;
    const GState& gs = state();
    if (!shadowVisible(gs.shadowOffset, gs.shadowBlur, gs.shadowColor) && !gs.mask
        && !isPerPixelBlendMode(gs.blendMode)) {
        applyClip(*target, appliedClipIdOfTop());
        applyHints(*target);
        target->setOpacity(UnitInterval::clamped(gs.alpha));
        target->setCompositionMode(compositionMode(gs.blendMode));
        target->setPen(Qt::NoPen);
        target->setBrush(Qt::NoBrush);
        op(*target);
        return;
    }
    QImage layer = newLayerImage();
    {
        // The inner scope ends this painter before composite reads the layer or opens a painter of
        // its own on it; an image can have only one active painter at a time.
        QPainter p(&layer);
        applyHints(p);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::NoBrush);
        op(p);
    }
    composite(layer, gs.alpha, gs.blendMode, gs.shadowOffset, gs.shadowBlur, gs.shadowColor);
}

// Lays a finished layer on the top surface. Alpha, blend mode and shadow are arguments because
// endTransparencyLayer passes the values that held when the layer began, while mask, clip and
// hints come from the current state. The order is fixed: the mask first, so that the shadow
// follows the masked shape, then the shadow, then the layer over it.
void CGContext::Private::composite(QImage& layer, CGFloat alpha, CGBlendMode blendMode, CGSize shadowOffset,
                                   CGFloat shadowBlur, const CGColor::RGBA& shadowColor)
{
    QPainter* target = painter();
    if (!target)
        return;
    const GState& gs = state();
    if (gs.mask) {
        QPainter p(&layer);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(QPointF(0, 0), *gs.mask);
    }
    QImage* pixels = pixelsOfTop();
    // The software loop pairs layer pixels with target pixels one to one, so it needs readable
    // pixels of exactly the same size. Otherwise the painter does the work with the mode from
    // compositionMode.
    const bool perPixel = isPerPixelBlendMode(blendMode) && pixels && pixels->size() == layer.size();
    applyClip(*target, appliedClipIdOfTop());
    applyHints(*target);
    target->setOpacity(UnitInterval::clamped(alpha));
    // The shadow of a layer blended pixel by pixel is laid under it normally.
    target->setCompositionMode(perPixel ? QPainter::CompositionMode_SourceOver : compositionMode(blendMode));
    // The offset is mapped as a vector, by subtracting the mapped origin, so that base's
    // translation drops out. On a base that flips y, (3, -5) becomes (3, 5), which is down the
    // page.
    if (shadowVisible(shadowOffset, shadowBlur, shadowColor)) {
        // Offsets and blur are in device space, whatever the user transform.
        const QPointF offset = base.map(QPointF(shadowOffset.width, shadowOffset.height)) - base.map(QPointF(0, 0));
        const qreal scale = std::sqrt(std::abs(base.determinant())) * pixelRatio;
        const int width = layer.width(), height = layer.height();
        std::vector<std::uint8_t> alphaValues(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(layer.constScanLine(y));
            for (int x = 0; x < width; ++x)
                alphaValues[std::size_t(y) * std::size_t(width) + std::size_t(x)] = std::uint8_t(row[x] >> 24);
        }
        // The standard deviation is half the blur, converted to pixels. A blur of 10 at pixel
        // ratio 2 on an unscaled base has scale 2 and sigma 10 * 2 / 2 = 10.
        blurAlpha(alphaValues, width, height, std::max<CGFloat>(0, shadowBlur) * scale / 2);
        QImage shadowImage(width, height, QImage::Format_ARGB32_Premultiplied);
        shadowImage.setDevicePixelRatio(layer.devicePixelRatio());
        const std::uint32_t color = premultipliedWord(shadowColor);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(shadowImage.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const std::uint32_t a = alphaValues[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                std::uint32_t out = 0;
                // Each channel of the premultiplied shadow colour is scaled by the blurred
                // coverage, with 127 added to round. A channel of 85 under coverage 128 gives
                // (10880 + 127) / 255 = 43.
                for (int shift = 0; shift < 32; shift += 8)
                    out |= ((((color >> shift) & 0xff) * a + 127) / 255) << shift;
                row[x] = out;
            }
        }
        target->drawImage(offset, shadowImage);
    }
    if (perPixel)
        blendPerPixel(layer, *pixels, alpha, blendMode);
    else
        target->drawImage(QPointF(0, 0), layer);
}

// Null for PDF pages and outside painters, which offer no pixel memory to read; composite then
// lets the painter blend.
QImage* CGContext::Private::pixelsOfTop()
{
    if (!surfaces.empty())
        return surfaces.back().image.get();
    return kind == Kind::Bitmap ? &image : nullptr;
}

// Replaces the painter for the modes it lacks. The loop bypasses the painter's clip and opacity,
// so both are worked into the source pixels first: the clip by multiplying the layer with a
// coverage image, the alpha by scaling each word. The layer is modified on the way and is not fit
// for use afterwards.
void CGContext::Private::blendPerPixel(QImage& layer, const QImage& pixels, CGFloat alpha, CGBlendMode blendMode)
{
    QPainter* target = painter();
    const GState& gs = state();
    if (!gs.clips.empty()) {
        QImage coverage(layer.size(), QImage::Format_ARGB32_Premultiplied);
        coverage.fill(Qt::transparent);
        coverage.setDevicePixelRatio(layer.devicePixelRatio());
        {
            QPainter p(&coverage);
            // No clip has this id, so applyClip cannot mistake the fresh painter for one that
            // already carries the clip.
            std::uint64_t appliedClipId = std::numeric_limits<std::uint64_t>::max();
            applyClip(p, appliedClipId);
            p.fillRect(QRectF(QPointF(0, 0), QSizeF(coverage.size()) / coverage.devicePixelRatio()), Qt::white);
        }
        QPainter p(&layer);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(QPointF(0, 0), coverage);
    }
    // The painter writes straight into the pixels, so they read back current.
    QImage result = pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto opacity = std::uint32_t(std::lround(UnitInterval::clamped(alpha) * 255));
    for (int y = 0; y < result.height(); ++y) {
        const auto* source = reinterpret_cast<const std::uint32_t*>(layer.constScanLine(y));
        auto* row = reinterpret_cast<std::uint32_t*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            std::uint32_t s = source[x];
            // A fully transparent source leaves the destination as it is in each of these modes,
            // so the pixel can be skipped.
            if (s == 0)
                continue;
            if (opacity != 255) {
                std::uint32_t scaled = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    scaled |= ((((s >> shift) & 0xff) * opacity + 127) / 255) << shift;
                s = scaled;
            }
            row[x] = blendPremultipliedPixel(blendMode, s, row[x]);
        }
    }
    // The result already contains the old backdrop, so it replaces the whole surface with no clip,
    // transform or opacity. Saving and restoring brings the painter's clip back, which keeps the
    // remembered clip id true.
    target->save();
    target->setClipping(false);
    target->resetTransform();
    target->setOpacity(1);
    target->setCompositionMode(QPainter::CompositionMode_Source);
    target->drawImage(QPointF(0, 0), result);
    target->restore();
}

// Gives a solid brush for a colour, or draws one pattern cell into a bitmap and repeats it as a
// texture. world must be the transform the painter will have when the brush is used, because its
// effect on the texture is cancelled at the end. A cell that cannot be created yields an empty
// brush, which paints nothing.
QBrush CGContext::Private::brushFor(const PaintSource& source, const QTransform& world) const
{
    if (!source.pattern)
        return QBrush(QtBridge::toQColor(source.color));
    const CGPattern& pattern = *source.pattern;
    const qreal patternScale =
        std::sqrt(std::abs(pattern.matrix.a * pattern.matrix.d - pattern.matrix.b * pattern.matrix.c));
    const qreal deviceScale = std::sqrt(std::abs(base.determinant())) * pixelRatio;
    // The cell is drawn at about device resolution so that it is not stretched later. A step of 10
    // under a pattern matrix scaling by 2, at pixel ratio 2 on an unscaled base, gives a 40-pixel
    // tile. The limits keep a tile between 1 and 4096 pixels a side.
    const qreal scale = std::max<qreal>(patternScale * deviceScale, 1e-3);
    const int tileWidth = std::clamp(int(std::ceil(pattern.xStep * scale)), 1, 4096);
    const int tileHeight = std::clamp(int(std::ceil(pattern.yStep * scale)), 1, 4096);
    auto tile = CGBitmapContextCreate(nullptr, std::size_t(tileWidth), std::size_t(tileHeight), 8, 0,
                                      CGColorSpaceCreateDeviceRGB(), kCGImageAlphaPremultipliedFirst);
    if (!tile)
        return QBrush();
    // The factors come from the rounded tile size, so that one step fills the tile exactly and no
    // gap shows between repeats: a step of 10.3 at scale 1 becomes 11 pixels with sx = 11 / 10.3.
    const CGFloat sx = tileWidth / pattern.xStep, sy = tileHeight / pattern.yStep;
    // The translation is added second and therefore acts first: the corner of the pattern's bounds
    // moves to the origin and is then scaled, which puts it in the tile's corner.
    tile->scaleCTM(sx, sy);
    tile->translateCTM(-pattern.bounds.origin.x, -pattern.bounds.origin.y);
    if (pattern.drawPattern)
        pattern.drawPattern(*tile);
    const CGImageRef tileImage = CGBitmapContextCreateImage(tile);
    if (!tileImage)
        return QBrush();
    // The deep copy makes the texture independent of tileImage, which is released when this
    // function returns.
    QImage texture = QtBridge::toQImage(*tileImage).copy();
    if (!pattern.isColored) {
        // The cell's coverage takes the colour; the colour's alpha is applied with it.
        QImage coloured(texture.size(), QImage::Format_ARGB32_Premultiplied);
        // setPattern has already put the colour's alpha into patternAlpha, which fades the texture
        // below. Keeping it here as well would apply it twice.
        CGColor::RGBA opaque = source.color;
        opaque.alpha = 1;
        coloured.fill(QtBridge::toQColor(opaque));
        QPainter p(&coloured);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, texture);
        p.end();
        texture = coloured;
    }
    if (source.patternAlpha < 1) {
        QImage faded(texture.size(), QImage::Format_ARGB32_Premultiplied);
        faded.fill(Qt::transparent);
        QPainter p(&faded);
        p.setOpacity(UnitInterval::clamped(source.patternAlpha));
        p.drawImage(0, 0, texture);
        p.end();
        texture = faded;
    }
    // Texture rows run downwards while pattern space runs upwards, hence the negative y factor.
    // With the origin at 0, a step of 10 and 20 pixels, sy is 2: row 0 lands at y = 10 and row 20
    // at 10 - 20 / 2 = 0.
    const QTransform textureToPattern(1 / sx, 0, 0, -1 / sy, pattern.bounds.origin.x,
                                      pattern.bounds.origin.y + pattern.yStep);
    const GState& gs = state();
    const QTransform textureToDevice = textureToPattern * QtBridge::toQTransform(pattern.matrix)
        * QTransform::fromTranslate(gs.patternPhase.width, gs.patternPhase.height);
    QBrush brush(texture);
    // Qt applies the painter's world transform on top of the brush's. Multiplying by the inverse
    // cancels it, so the pattern is anchored through base and its own matrix, and does not move
    // with the CTM.
    brush.setTransform(textureToDevice * base * world.inverted());
    return brush;
}

QPen CGContext::Private::penFor(const QTransform& world) const
{
    const GState& gs = state();
    // A negative width becomes 0, which Qt draws as a line one pixel wide, and a width that is not
    // finite becomes 1.
    QPen pen(brushFor(gs.stroke, world), std::max<CGFloat>(held(gs.lineWidth, 1), 0));
    pen.setCapStyle(gs.lineCap == kCGLineCapRound        ? Qt::RoundCap
                        : gs.lineCap == kCGLineCapSquare ? Qt::SquareCap
                                                         : Qt::FlatCap);
    // The SVG form of the miter join turns into a bevel once the limit is passed, which is also
    // the rule in Core Graphics.
    pen.setJoinStyle(gs.lineJoin == kCGLineJoinRound       ? Qt::RoundJoin
                         : gs.lineJoin == kCGLineJoinBevel ? Qt::BevelJoin
                                                           : Qt::SvgMiterJoin);
    pen.setMiterLimit(std::isfinite(gs.miterLimit) ? std::max<CGFloat>(gs.miterLimit, 1) : 10);
    if (!gs.dashes.empty()) {
        // Qt counts dashes in line widths; a hairline counts in its single pixel.
        const qreal unit = pen.widthF() > 0 ? pen.widthF() : 1;
        QList<qreal> pattern;
        // Lengths of 6 and 3 at line width 2 become 3 and 1.5. A zero length is raised to a tiny
        // positive one, so it still counts as an entry of the pattern.
        for (CGFloat length : gs.dashes)
            pattern.append(std::clamp<CGFloat>(length, 1e-6, 1e6) / unit);
        // Qt wants pairs of dash and gap. Repeating an odd list gives an even one with the same
        // rhythm: 3, 1, 2 becomes 3, 1, 2, 3, 1, 2. The copy keeps the list from being read while
        // it grows.
        if (pattern.size() % 2 != 0)
            pattern.append(QList<qreal>(pattern));
        pen.setDashPattern(pattern);
        pen.setDashOffset(held(gs.dashPhase, 0) / unit);
    }
    return pen;
}

// The path has to be in user space, because the pen's width and dashes are measured there; callers
// map the outline onwards. A hairline has no area to outline, so it is given a very small width
// instead.
QPainterPath CGContext::Private::strokeOutline(const QPainterPath& userPath) const
{
    QPainterPathStroker stroker(penFor(QTransform()));
    if (stroker.width() <= 0)
        stroker.setWidth(1e-3);
    return stroker.createStroke(userPath);
}

// The path already contains the CTM, so only base is set as the world transform. The fill rule
// belongs to the path in Qt, hence the copy.
void CGContext::Private::fillDevicePath(const QPainterPath& devicePath, Qt::FillRule rule)
{
    QPainterPath path = devicePath;
    path.setFillRule(rule);
    const GState& gs = state();
    paint([&](QPainter& p) {
        p.setWorldTransform(base);
        p.setBrush(brushFor(gs.fill, base));
        p.drawPath(path);
    });
}

// Line width, caps and dashes are user-space measures, so the stored path is taken back through
// the inverse CTM and stroked under the full transform. With a CTM that scales x alone by 2,
// vertical lines then come out twice as thick and horizontal ones do not.
void CGContext::Private::strokeDevicePath(const QPainterPath& devicePath)
{
    const GState& gs = state();
    if (!invertible(gs.ctm))
        return;
    const QTransform ctm = QtBridge::toQTransform(gs.ctm);
    const QPainterPath userPath = ctm.inverted().map(devicePath);
    const QTransform world = userToQt();
    paint([&](QPainter& p) {
        p.setWorldTransform(world);
        p.setPen(penFor(world));
        p.drawPath(userPath);
    });
}

// The path must already be in Qt coordinates, with base applied. The fresh id is what makes
// applyClip notice the change, and the counter only goes up, so an id is not reused after a
// restore.
void CGContext::Private::addClip(const QPainterPath& qtPath)
{
    GState& gs = state();
    gs.clips.push_back(qtPath);
    gs.clipId = ++clipCounter;
}

// This intersects bounding boxes, so it answers a rectangle around the clip and not its shape: a
// circular clip counts as its enclosing square. The gradient and tiling code needs no more than
// that, since the painter's clip trims the rest.
QRectF CGContext::Private::clipBoundsInQt() const
{
    const GState& gs = state();
    QRectF bounds(QPointF(0, 0), logicalSize);
    for (const auto& clip : gs.clips)
        bounds = bounds.intersected(clip.boundingRect());
    if (gs.mask)
        bounds = bounds.intersected(gs.maskBounds);
    return bounds;
}

// Leaves exactly one state, so that there is a current one to read and edit. Open layers are
// dropped without being composited. The text matrix lies outside the states and keeps its value.
void CGContext::Private::resetState()
{
    states.assign(1, GState());
    states.back().clips = initialClips;
    states.back().clipId = ++clipCounter;
    surfaces.clear();
    path.clear();
}

// Draws linear and radial gradients alike; before and after say whether the end colours continue
// past the start and the end. The linear case fills a band with a Qt gradient, the radial one
// computes each pixel into an image. Both go through paint, so clip, mask, alpha and shadow apply.
void CGContext::Private::drawGradientRamp(const CGGradient& ramp, bool radial, CGPoint start, CGFloat startRadius,
                                          CGPoint end, CGFloat endRadius, bool before, bool after)
{
    if (ramp.stops().empty())
        return;
    const GState& gs = state();
    if (!invertible(gs.ctm))
        return;
    const QTransform world = userToQt();
    if (!radial) {
        const qreal dx = end.x - start.x, dy = end.y - start.y;
        const qreal length = std::hypot(dx, dy);
        // Coinciding points give no direction to run along. Written as a negation, the test also
        // catches a NaN length.
        if (!(length > 0) || !std::isfinite(length))
            return;
        // The band between the perpendiculars at both ends, stretched past an end whose colour
        // extends, reaches beyond everything the clip lets through.
        const QRectF userBounds = world.inverted().mapRect(clipBoundsInQt());
        // Seen from the start point, everything visible lies within the distance to the centre of
        // the clip's box plus half its diagonal. This sum exceeds that, so the band's edges stay
        // out of sight.
        const qreal reach = std::hypot(userBounds.width(), userBounds.height())
            + std::hypot(userBounds.center().x() - start.x, userBounds.center().y() - start.y) + length + 1;
        // u points along the gradient and n across it. Without extension the band stops at the end
        // point, so nothing is painted past it; with extension the pad spread fills the added
        // stretch with the end colour.
        const QPointF u(dx / length, dy / length), n(-u.y(), u.x());
        const QPointF from = QPointF(start.x, start.y) - (before ? u * reach : QPointF());
        const QPointF to = QPointF(end.x, end.y) + (after ? u * reach : QPointF());
        QPolygonF band({from + n * reach, to + n * reach, to - n * reach, from - n * reach});
        QLinearGradient gradient(QPointF(start.x, start.y), QPointF(end.x, end.y));
        gradient.setSpread(QGradient::PadSpread);
        for (const auto& stop : ramp.stops())
            gradient.setColorAt(stop.location, QtBridge::toQColor(stop.color));
        paint([&](QPainter& p) {
            p.setWorldTransform(world);
            p.setBrush(gradient);
            p.drawPolygon(band);
        });
        return;
    }
    // Radial: for each device pixel, the largest t whose circle passes through it (the
    // circles run from the start circle at t = 0 to the end circle at t = 1, beyond the ends
    // only where the colours extend, and never with a negative radius).
    const QRect pixels = QRectF(clipBoundsInQt().topLeft() * pixelRatio, clipBoundsInQt().bottomRight() * pixelRatio)
                             .toAlignedRect()
                             .intersected(QRect(QPoint(0, 0),
                                                QSize(int(std::ceil(logicalSize.width() * pixelRatio)),
                                                      int(std::ceil(logicalSize.height() * pixelRatio)))));
    if (pixels.isEmpty())
        return;
    // The colours are computed once at 1025 evenly spaced positions, so a pixel costs a table read
    // instead of a ramp evaluation: t = 0.5 reads entry 512.
    constexpr int kSteps = 1024;
    std::vector<std::uint32_t> lookup(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i)
        lookup[std::size_t(i)] = premultipliedWord(ramp.colorAt(CGFloat(i) / kSteps));
    const QTransform toUser = world.inverted();
    const qreal cdx = end.x - start.x, cdy = end.y - start.y, dr = endRadius - startRadius;
    // With p measured from the start centre, a circle passes through p when |p - t * cd| =
    // startRadius + t * dr. Squaring gives a * t * t - 2 * b * t + c = 0, whose coefficients are
    // this a and the b and c of each pixel.
    const qreal a = cdx * cdx + cdy * cdy - dr * dr;
    QImage shade(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(shade.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            // Samples at the pixel's centre, then divides by the pixel ratio to reach logical
            // coordinates before mapping into user space.
            const QPointF q((pixels.left() + x + 0.5) / pixelRatio, (pixels.top() + y + 0.5) / pixelRatio);
            const QPointF pu = toUser.map(q);
            const qreal px = pu.x() - start.x, py = pu.y() - start.y;
            const qreal b = px * cdx + py * cdy + startRadius * dr;
            const qreal c = px * px + py * py - startRadius * startRadius;
            qreal roots[2];
            int count = 0;
            // When a vanishes the equation is linear and has the single root c / (2 * b); if b
            // vanishes too, no circle is singled out and the pixel stays clear.
            if (std::abs(a) < 1e-12) {
                if (std::abs(b) > 1e-12)
                    roots[count++] = c / (2 * b);
            } else {
                // For concentric circles of radius 0 and 10 and a pixel at distance 5: a = -100, b
                // = 0, c = 25, so the discriminant is 2500 and the roots are -0.5 and 0.5.
                const qreal discriminant = b * b - a * c;
                if (discriminant >= 0) {
                    const qreal root = std::sqrt(discriminant);
                    roots[count++] = (b + root) / a;
                    roots[count++] = (b - root) / a;
                    // A negative a reverses the order of the two roots. The larger one must be
                    // tried first because later circles cover earlier ones.
                    if (roots[1] > roots[0])
                        std::swap(roots[0], roots[1]);
                }
            }
            std::uint32_t color = 0;
            for (int i = 0; i < count; ++i) {
                const qreal t = roots[i];
                // A root whose circle would have a negative radius, or that lies past an end
                // without extension, is passed over, and the smaller root gets its turn. If
                // neither fits, the pixel stays transparent.
                if (!std::isfinite(t) || startRadius + t * dr < 0)
                    continue;
                if ((t < 0 && !before) || (t > 1 && !after))
                    continue;
                // Clamping gives pixels on the extended part the colour of the nearer end.
                color = lookup[std::size_t(std::lround(std::clamp<qreal>(t, 0, 1) * kSteps))];
                break;
            }
            row[x] = color;
        }
    }
    // With the ratio set on the image and the position divided by it, each computed pixel lands on
    // the device pixel it was computed for.
    shade.setDevicePixelRatio(pixelRatio);
    paint([&](QPainter& p) {
        p.setWorldTransform(QTransform());
        p.drawImage(QPointF(pixels.left() / pixelRatio, pixels.top() / pixelRatio), shade);
    });
}

// Afterwards rootPainter answers null, so later drawing calls do nothing. Other kinds of context
// are not affected, and a second call has no effect.
void CGContext::Private::detach()
{
    if (kind != Kind::Painter || detached)
        return;
    // The painter may be gone already: it is not touched here.
    surfaces.clear();
    detached = true;
    externalPainter = nullptr;
}

// Finishes the document once; a repeated call answers false. The result is true only if at least
// one page was begun and each step succeeded. The painter is taken down before the writer and the
// writer before the file or buffer, because each writes through the next.
bool CGContext::Private::closePDF()
{
    if (kind != Kind::PDF || closed)
        return false;
    closed = true;
    pageOpen = false;
    surfaces.clear();
    bool written = pages > 0;
    // end() stands first in the condition so that it runs even when written is already false;
    // flush() below is placed the same way.
    if (pdfPainter && pdfPainter->isActive())
        written = pdfPainter->end() && written;
    pdfPainter.reset();
    writer.reset();
    if (file) {
        if (qfile) {
            written = qfile->flush() && written;
            qfile->close();
        }
        // commit is reached only if all went well up to here. The in-memory output follows the
        // same rule: the sink receives its bytes only on success.
        written = written && file->commit();
        file.reset();
    } else if (buffer) {
        buffer->close();
        if (written && dataSink)
            dataSink->assign(bufferBytes.begin(), bufferBytes.end());
    }
    return written;
}

// ---------------------------------------------------------------------------------------
// CGContext

CGContext::CGContext(std::unique_ptr<Private> d) : d(std::move(d)) {}

// A PDF that is still open is finished here, with its result discarded. Layers go before the root
// painter, which in turn must end while the image it draws on still exists.
CGContext::~CGContext()
{
    if (d->kind == Private::Kind::PDF)
        d->closePDF();
    d->detach();
    d->surfaces.clear();
    if (d->imagePainter)
        d->imagePainter->end();
}

// The copy includes the clip list, the mask, the colours and the CTM. The current path and the
// text matrix are kept outside the states, so they are neither saved nor restored.
void CGContext::saveGState()
{
    d->states.push_back(d->state());
}

void CGContext::restoreGState()
{
    // The states a transparency layer saved are only restored by ending the layer.
    const std::size_t floor = d->surfaces.empty() ? 1 : d->surfaces.back().stateDepth + 1;
    // Starting from one state, beginning a layer makes two and records stateDepth 1, so the floor
    // is 2 and a surplus restore inside the layer does nothing. Without a layer the last state
    // always stays.
    if (d->states.size() > floor)
        d->states.pop_back();
}

void CGContext::flush() {}
void CGContext::synchronize() {}

CGInterpolationQuality CGContext::interpolationQuality() const
{
    return d->state().interpolation;
}
void CGContext::setInterpolationQuality(CGInterpolationQuality quality)
{
    d->state().interpolation = quality;
}

// The new transform acts before the existing one, as in the three methods below. After a
// translation by (10, 0), scaling by 2 takes x = 1 to 2 and then to 12.
void CGContext::concatCTM(const CGAffineTransform& transform)
{
    d->state().ctm = CGAffineTransformConcat(transform, d->state().ctm);
}

CGAffineTransform CGContext::getCTM() const
{
    return d->state().ctm;
}

void CGContext::rotateCTM(CGFloat angle)
{
    d->state().ctm = CGAffineTransformRotate(d->state().ctm, angle);
}
void CGContext::scaleCTM(CGFloat sx, CGFloat sy)
{
    d->state().ctm = CGAffineTransformScale(d->state().ctm, sx, sy);
}
void CGContext::translateCTM(CGFloat tx, CGFloat ty)
{
    d->state().ctm = CGAffineTransformTranslate(d->state().ctm, tx, ty);
}

// Device space here means the y-up space in front of base. It counts logical units from the bottom
// and leaves out both the flip and the pixel ratio.
CGAffineTransform CGContext::getUserSpaceToDeviceSpaceTransform() const
{
    return d->state().ctm;
}

CGPoint CGContext::convertPointToDeviceSpace(CGPoint point) const
{
    return CGPointApplyAffineTransform(point, d->state().ctm);
}

CGPoint CGContext::convertPointToUserSpace(CGPoint point) const
{
    return CGPointApplyAffineTransform(point, CGAffineTransformInvert(d->state().ctm));
}

CGSize CGContext::convertSizeToDeviceSpace(CGSize size) const
{
    return CGSizeApplyAffineTransform(size, d->state().ctm);
}

CGSize CGContext::convertSizeToUserSpace(CGSize size) const
{
    return CGSizeApplyAffineTransform(size, CGAffineTransformInvert(d->state().ctm));
}

CGRect CGContext::convertRectToDeviceSpace(CGRect rect) const
{
    return CGRectApplyAffineTransform(rect, d->state().ctm);
}

CGRect CGContext::convertRectToUserSpace(CGRect rect) const
{
    return CGRectApplyAffineTransform(rect, CGAffineTransformInvert(d->state().ctm));
}

void CGContext::setAlpha(CGFloat alpha)
{
    d->state().alpha = UnitInterval::clamped(alpha);
}
void CGContext::setLineCap(CGLineCap cap)
{
    d->state().lineCap = cap;
}

// The old dashes are cleared before anything is checked, so an empty list, one of zeros only, or
// one with a negative or non-finite length results in a solid line and not in the previous
// pattern.
void CGContext::setLineDash(CGFloat phase, std::span<const CGFloat> lengths)
{
    GState& gs = d->state();
    gs.dashes.clear();
    gs.dashPhase = std::isfinite(phase) ? phase : 0;
    bool anyPositive = false;
    for (CGFloat length : lengths) {
        if (!std::isfinite(length) || length < 0) {
            gs.dashes.clear();
            return;
        }
        anyPositive = anyPositive || length > 0;
    }
    if (anyPositive)
        gs.dashes.assign(lengths.begin(), lengths.end());
}

void CGContext::setLineJoin(CGLineJoin join)
{
    d->state().lineJoin = join;
}
void CGContext::setLineWidth(CGFloat width)
{
    d->state().lineWidth = width;
}
void CGContext::setMiterLimit(CGFloat limit)
{
    d->state().miterLimit = limit;
}
void CGContext::setPatternPhase(CGSize phase)
{
    d->state().patternPhase = phase;
}
void CGContext::setBlendMode(CGBlendMode mode)
{
    d->state().blendMode = mode;
}
void CGContext::setShouldAntialias(bool should)
{
    d->state().shouldAntialias = should;
}
void CGContext::setAllowsAntialiasing(bool allows)
{
    d->state().allowsAntialiasing = allows;
}
void CGContext::setFlatness(CGFloat) {}
void CGContext::setRenderingIntent(CGColorRenderingIntent) {}
void CGContext::setAllowsFontSmoothing(bool) {}
void CGContext::setShouldSmoothFonts(bool) {}
void CGContext::setAllowsFontSubpixelPositioning(bool) {}
void CGContext::setShouldSubpixelPositionFonts(bool) {}
void CGContext::setAllowsFontSubpixelQuantization(bool) {}
void CGContext::setShouldSubpixelQuantizeFonts(bool) {}
void CGContext::setCharacterSpacing(CGFloat) {}

namespace {

// Components only have meaning within their space, so a new space drops the previous colour and
// pattern. A null space changes nothing.
void setSpace(PaintSource& source, const CGColorSpaceRef& space)
{
    if (!space)
        return;
    source = PaintSource();
    source.space = space;
}

// The count must be that of the current space plus the alpha; any other list is ignored and the
// old paint stays. The colour is reduced to RGBA at once, so drawing does not consult the space
// again.
void setComponents(PaintSource& source, std::span<const CGFloat> components)
{
    if (!source.space || components.size() != source.space->numberOfComponents() + 1)
        return;
    // brushFor prefers a pattern over the colour, so an old pattern has to go or the new colour
    // would not show.
    source.pattern.reset();
    source.color = CGColor(source.space, std::vector<CGFloat>(components.begin(), components.end())).rgba();
}

// Starting from a fresh PaintSource clears the pattern and its alpha along with the old colour.
void setColor(PaintSource& source, const CGColorRef& color)
{
    if (!color)
        return;
    source = PaintSource();
    source.space = color->colorSpace();
    source.color = color->rgba();
}

void setPattern(PaintSource& source, const CGPatternRef& pattern, std::span<const CGFloat> components)
{
    if (!pattern)
        return;
    if (!pattern->isColored) {
        // The colour's components and alpha: in the current colour space when they fit it, else
        // gray, RGB or CMYK by their count.
        CGColorSpaceRef space = source.space;
        // Four components while the current space is gray, which takes two, do not fit, so the
        // count selects RGB. A count that matches no case leaves the paint unchanged.
        if (!space || components.size() != space->numberOfComponents() + 1) {
            switch (components.size()) {
            case 2: space = CGColorSpaceCreateDeviceGray(); break;
            case 4: space = CGColorSpaceCreateDeviceRGB(); break;
            case 5: space = CGColorSpaceCreateDeviceCMYK(); break;
            default: return;
            }
        }
        const CGColor color(space, std::vector<CGFloat>(components.begin(), components.end()));
        source.space = space;
        source.color = color.rgba();
        source.pattern = pattern;
        // The alpha is kept separately because brushFor tints the cell with the opaque colour and
        // then fades the whole texture by this value.
        source.patternAlpha = UnitInterval::clamped(source.color.alpha);
        return;
    }
    // A coloured pattern brings its own colours, so only the last component is read, as the alpha;
    // an empty list means opaque.
    source.pattern = pattern;
    source.patternAlpha = components.empty() ? 1 : UnitInterval::clamped(components.back());
}

} // namespace

void CGContext::setFillColorSpace(const CGColorSpaceRef& space)
{
    setSpace(d->state().fill, space);
}
void CGContext::setStrokeColorSpace(const CGColorSpaceRef& space)
{
    setSpace(d->state().stroke, space);
}
void CGContext::setFillColor(std::span<const CGFloat> components)
{
    setComponents(d->state().fill, components);
}
void CGContext::setStrokeColor(std::span<const CGFloat> components)
{
    setComponents(d->state().stroke, components);
}
void CGContext::setFillColorWithColor(const CGColorRef& color)
{
    setColor(d->state().fill, color);
}
void CGContext::setStrokeColorWithColor(const CGColorRef& color)
{
    setColor(d->state().stroke, color);
}

void CGContext::setGrayFillColor(CGFloat gray, CGFloat alpha)
{
    setColor(d->state().fill, CGColorCreate(CGColorSpaceCreateDeviceGray(), std::vector<CGFloat>{gray, alpha}));
}

void CGContext::setGrayStrokeColor(CGFloat gray, CGFloat alpha)
{
    setColor(d->state().stroke, CGColorCreate(CGColorSpaceCreateDeviceGray(), std::vector<CGFloat>{gray, alpha}));
}

void CGContext::setRGBFillColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    setColor(d->state().fill,
             CGColorCreate(CGColorSpaceCreateDeviceRGB(), std::vector<CGFloat>{red, green, blue, alpha}));
}

void CGContext::setRGBStrokeColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    setColor(d->state().stroke,
             CGColorCreate(CGColorSpaceCreateDeviceRGB(), std::vector<CGFloat>{red, green, blue, alpha}));
}

void CGContext::setCMYKFillColor(CGFloat cyan, CGFloat magenta, CGFloat yellow, CGFloat black, CGFloat alpha)
{
    setColor(d->state().fill,
             CGColorCreate(CGColorSpaceCreateDeviceCMYK(), std::vector<CGFloat>{cyan, magenta, yellow, black, alpha}));
}

void CGContext::setCMYKStrokeColor(CGFloat cyan, CGFloat magenta, CGFloat yellow, CGFloat black, CGFloat alpha)
{
    setColor(d->state().stroke,
             CGColorCreate(CGColorSpaceCreateDeviceCMYK(), std::vector<CGFloat>{cyan, magenta, yellow, black, alpha}));
}

void CGContext::setFillPattern(const CGPatternRef& pattern, std::span<const CGFloat> components)
{
    setPattern(d->state().fill, pattern, components);
}

void CGContext::setStrokePattern(const CGPatternRef& pattern, std::span<const CGFloat> components)
{
    setPattern(d->state().stroke, pattern, components);
}

// With no colour given, the shadow is black at one third opacity, the Core Graphics default.
void CGContext::setShadow(CGSize offset, CGFloat blur)
{
    setShadowWithColor(offset, blur, CGColorCreateGenericGray(0, 1.0 / 3.0));
}

// Offset and blur are kept as given, not mapped by the CTM, because composite reads them in device
// space. The limit on the blur bounds the radius blurAlpha works with. A null colour stores an
// alpha of zero, which switches the shadow off.
void CGContext::setShadowWithColor(CGSize offset, CGFloat blur, const CGColorRef& color)
{
    GState& gs = d->state();
    gs.shadowOffset = {held(offset.width, 0), held(offset.height, 0)};
    gs.shadowBlur = std::isfinite(blur) ? std::clamp<CGFloat>(blur, 0, 1000) : 0;
    gs.shadowColor = color ? color->rgba() : CGColor::RGBA{};
}

void CGContext::drawImage(CGRect rect, const CGImageRef& image)
{
    if (!image)
        return;
    const CGRect r = CGRectStandardize(rect);
    if (CGRectIsNull(r) || CGRectIsEmpty(r))
        return;
    const QImage source = QtBridge::toQImage(*image);
    // The image's first row goes to the top of the rectangle: flip within it.
    const QTransform world = QTransform(1, 0, 0, -1, 0, 2 * r.origin.y + r.size.height) * d->userToQt();
    // The flip maps y to 2 * origin.y + height - y. For a rectangle from 20 to 30 that is 50 - y,
    // which swaps 20 and 30, so the picture turns over while the rectangle stays where it is.
    d->paint([&](QPainter& p) {
        p.setWorldTransform(world);
        p.drawImage(QtBridge::toQRectF(r), source);
    });
}

void CGContext::drawTiledImage(CGRect rect, const CGImageRef& image)
{
    if (!image || !invertible(d->state().ctm))
        return;
    const CGRect r = CGRectStandardize(rect);
    if (CGRectIsNull(r) || !(r.size.width > 0) || !(r.size.height > 0))
        return;
    // The brush maps the image's pixels onto the rectangle, first row at the top, and Qt repeats
    // it in all directions. Unlike a pattern's, this brush leaves the world transform in force, so
    // the tiles follow the CTM.
    QBrush brush(QtBridge::toQImage(*image).copy());
    brush.setTransform(QTransform(r.size.width / CGFloat(image->width()), 0, 0,
                                  -r.size.height / CGFloat(image->height()), r.origin.x, r.origin.y + r.size.height));
    const QTransform world = d->userToQt();
    // The clip's box is taken back to user space so that filling it covers all that is visible.
    // Under rotation the box grows, and the clip trims the excess.
    const QRectF area = world.inverted().mapRect(d->clipBoundsInQt());
    d->paint([&](QPainter& p) {
        p.setWorldTransform(world);
        p.setBrush(brush);
        p.drawRect(area);
    });
}

// The page is rendered to an image at the resolution of the device and drawn like any other image,
// so the clip, mask and shadow rules of drawImage apply to it.
void CGContext::drawPDFPage(const CGPDFPageRef& page)
{
    if (!page || !invertible(d->state().ctm))
        return;
    const CGRect box = page->boxRect(kCGPDFMediaBox);
    // Pixels per point of the page along each of its axes on the device.
    const QTransform toDevice = d->userToQt();
    // The length of a mapped unit vector gives the scale along each page axis on its own, and a
    // rotation does not change it.
    qreal scaleX = std::hypot(toDevice.m11(), toDevice.m12()) * d->pixelRatio;
    qreal scaleY = std::hypot(toDevice.m21(), toDevice.m22()) * d->pixelRatio;
    // A PDF unit is 1/72 inch, so matching the transform alone would give a coarse picture. At 300
    // dots per inch a page of 612 x 792 becomes 2550 x 3300 pixels.
    if (d->kind == Private::Kind::PDF) {
        constexpr qreal printResolution = 300.0 / 72.0;
        scaleX = std::max(scaleX, printResolution);
        scaleY = std::max(scaleY, printResolution);
    }
    // A page magnified past what memory holds is rendered at the largest size that fits, and
    // stretched.
    constexpr qreal largestPixelCount = qreal(std::size_t{48} << 20);
    const qreal pixelCount = box.size.width * scaleX * box.size.height * scaleY;
    if (pixelCount > largestPixelCount) {
        // The factor applies to both axes, hence the square root: a page four times over the limit
        // is rendered at half the width and half the height.
        const qreal shrink = std::sqrt(largestPixelCount / pixelCount);
        scaleX *= shrink;
        scaleY *= shrink;
    }
    const qreal width = std::ceil(box.size.width * scaleX);
    const qreal height = std::ceil(box.size.height * scaleY);
    // The negated comparisons also turn away NaN, so the casts below receive only values they can
    // represent.
    if (!(width >= 1) || !(height >= 1) || width > 1e6 || height > 1e6)
        return;
    drawImage(box, page->createImage(static_cast<std::size_t>(width), static_cast<std::size_t>(height)));
}

void CGContext::drawShading(const CGShadingRef& shading)
{
    if (!shading || !shading->ramp)
        return;
    d->drawGradientRamp(*shading->ramp, shading->kind == CGShading::Kind::Radial, shading->start, shading->startRadius,
                        shading->end, shading->endRadius, shading->extendStart, shading->extendEnd);
}

// Starts a page and ends one that is still open. If the box is empty, or Qt cannot start the page,
// no page is open afterwards and drawing does nothing until the next call succeeds.
void CGContext::beginPage(const CGRect* mediaBox)
{
    if (d->kind != Private::Kind::PDF || d->closed)
        return;
    if (d->pageOpen)
        endPage();
    const CGRect box = CGRectStandardize(mediaBox ? *mediaBox : d->defaultBox);
    if (CGRectIsNull(box) || !(box.size.width > 0) || !(box.size.height > 0))
        return;
    QPageLayout layout(
        QPageSize(QSizeF(box.size.width, box.size.height), QPageSize::Point, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF(), QPageLayout::Point);
    layout.setMode(QPageLayout::FullPageMode);
    // The layout is set before the page is started, because QPdfWriter applies a new size to the
    // pages that follow. The first page starts with the painter itself; later ones need newPage().
    d->writer->setPageLayout(layout);
    if (!d->pdfPainter->isActive()) {
        if (!d->pdfPainter->begin(d->writer.get()))
            return;
    } else if (!d->writer->newPage()) {
        return;
    }
    d->pageOpen = true;
    ++d->pages;
    d->logicalSize = QSizeF(box.size.width, box.size.height);
    // Moves the box's top left corner to Qt's origin. For a box at (10, 20) of 100 x 200, x = 10
    // maps to 0, the top edge y = 220 to 0 and the bottom edge y = 20 to 200.
    d->base = QTransform(1, 0, 0, -1, -box.origin.x, box.origin.y + box.size.height);
    // No clip has this id, so the first drawing on the page installs its clip anew whatever the
    // painter carried over.
    d->rootAppliedClipId = std::numeric_limits<std::uint64_t>::max();
    d->resetState();
}

// The page is only marked as finished; Qt moves on when beginPage calls newPage() or closePDF ends
// the painter. Layers still open are dropped, so their content does not reach the page.
void CGContext::endPage()
{
    if (d->kind != Private::Kind::PDF || !d->pageOpen)
        return;
    d->surfaces.clear();
    d->pageOpen = false;
}

// Redirects drawing to a transparent image until endTransparencyLayer. Alpha, blend mode and
// shadow move from the state to the surface, to be applied once to the group as a whole.
void CGContext::beginTransparencyLayer()
{
    if (!d->painter())
        return;
    saveGState();
    GState& gs = d->state();
    Surface surface;
    surface.alpha = gs.alpha;
    surface.blendMode = gs.blendMode;
    surface.shadowOffset = gs.shadowOffset;
    surface.shadowBlur = gs.shadowBlur;
    surface.shadowColor = gs.shadowColor;
    // The index of the state pushed just above; restoreGState will not pop below it, and
    // endTransparencyLayer uses it to unwind.
    surface.stateDepth = d->states.size() - 1;
    surface.image = std::make_unique<QImage>(d->newLayerImage());
    // The image lives on the heap, so the painter's pointer to it stays valid when the surface is
    // moved into the vector.
    surface.painter = std::make_unique<QPainter>(surface.image.get());
    // Reset for the content: were these kept, each shape inside would be faded and shadowed, and
    // then the group once more.
    gs.alpha = 1;
    gs.blendMode = kCGBlendModeNormal;
    gs.shadowColor = CGColor::RGBA{};
    d->surfaces.push_back(std::move(surface));
}

void CGContext::beginTransparencyLayerWithRect(CGRect)
{
    beginTransparencyLayer();
}

// The surface is popped before compositing so that painter() answers the one beneath it. Its own
// painter ends first, since composite reads the image and may open another painter on it.
void CGContext::endTransparencyLayer()
{
    if (d->surfaces.empty())
        return;
    Surface surface = std::move(d->surfaces.back());
    d->surfaces.pop_back();
    surface.painter->end();
    // Drops states saved inside the layer and never restored, then the layer's own. With
    // stateDepth 1 and four states left, the list shrinks to two and then to one, as it was before
    // the layer began.
    d->states.resize(surface.stateDepth + 1);
    d->states.pop_back();
    d->composite(*surface.image, surface.alpha, surface.blendMode, surface.shadowOffset, surface.shadowBlur,
                 surface.shadowColor);
}

CGAffineTransform CGContext::textMatrix() const
{
    return d->textMatrix;
}
void CGContext::setTextMatrix(const CGAffineTransform& matrix)
{
    d->textMatrix = matrix;
}
// The text position is simply the translation of the text matrix, so setTextMatrix moves it too.
CGPoint CGContext::textPosition() const
{
    return {d->textMatrix.tx, d->textMatrix.ty};
}

void CGContext::setTextPosition(CGFloat x, CGFloat y)
{
    d->textMatrix.tx = x;
    d->textMatrix.ty = y;
}

void CGContext::setFont(const CGFontRef& font)
{
    d->state().font = font;
}
void CGContext::setFontSize(CGFloat size)
{
    d->state().fontSize = size;
}
void CGContext::setTextDrawingMode(CGTextDrawingMode mode)
{
    d->state().textDrawingMode = mode;
}

// Draws, strokes or clips to the glyphs as the text mode asks. Surplus glyphs or positions are
// ignored. Nothing happens without a font, a surface or a running Qt GUI application, which fonts
// depend on.
void CGContext::showGlyphsAtPositions(std::span<const CGGlyph> glyphs, std::span<const CGPoint> positions)
{
    const std::size_t count = std::min(glyphs.size(), positions.size());
    const GState& gs = d->state();
    QPainter* target = d->painter();
    if (count == 0 || !gs.font || !target || !QtBridge::hasGuiApplication() || gs.textDrawingMode == kCGTextInvisible)
        return;
    const CGFloat size = gs.fontSize > 0 && std::isfinite(gs.fontSize) ? gs.fontSize : 12;
    const QRawFont raw = QRawFont::fromFont(QtBridge::toQFont(gs.font->name(), size, target->device()));
    if (!raw.isValid())
        return;
    QList<quint32> indexes;
    QList<QPointF> points;
    QPainterPath outlines;
    for (std::size_t i = 0; i < count; ++i) {
        // Glyph space runs y-down; the text matrix and the user space run y-up.
        indexes.append(glyphs[i]);
        // The negated y is undone by the flip that world starts with: (10, 5) is stored as (10,
        // -5) and comes back as (10, 5), while the glyph shapes themselves turn upright.
        points.append(QPointF(positions[i].x, -positions[i].y));
        outlines.addPath(raw.pathForGlyph(glyphs[i]).translated(points.back()));
    }
    // Read from left to right: out of glyph space, through the text matrix, then through the CTM
    // and base.
    const QTransform world = QTransform(1, 0, 0, -1, 0, 0) * QtBridge::toQTransform(d->textMatrix) * d->userToQt();
    const CGTextDrawingMode mode = gs.textDrawingMode;
    const bool fill =
        mode == kCGTextFill || mode == kCGTextFillStroke || mode == kCGTextFillClip || mode == kCGTextFillStrokeClip;
    const bool stroke = mode == kCGTextStroke || mode == kCGTextFillStroke || mode == kCGTextStrokeClip
        || mode == kCGTextFillStrokeClip;
    // This relies on the clipping modes coming last in the enumeration, as they do in Core
    // Graphics.
    const bool clip = mode >= kCGTextFillClip;
    if (fill || stroke) {
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(indexes);
        run.setPositions(points);
        d->paint([&](QPainter& p) {
            p.setWorldTransform(world);
            if (fill) {
                // Qt colours a glyph run with the pen and not with the brush, so the fill paint is
                // wrapped in a pen.
                p.setPen(QPen(d->brushFor(gs.fill, world), 0));
                p.drawGlyphRun(QPointF(0, 0), run);
            }
            if (stroke) {
                p.setBrush(Qt::NoBrush);
                p.setPen(d->penFor(world));
                p.drawPath(outlines);
            }
        });
    }
    // Clipping comes after painting, so that the glyphs themselves are still drawn under the
    // previous clip.
    if (clip) {
        // Stroke modes clip to the area the stroke covers, traced in user space where the line
        // width is measured.
        outlines.setFillRule(Qt::WindingFill);
        const QTransform textToUser = QTransform(1, 0, 0, -1, 0, 0) * QtBridge::toQTransform(d->textMatrix);
        const QTransform userToDevice = d->userToQt();
        QPainterPath area;
        if (stroke)
            area = userToDevice.map(d->strokeOutline(textToUser.map(outlines)));
        // The pure clipping mode neither fills nor strokes, so it uses the plain outlines. A mode
        // that does both clips to the union, since the stroke reaches past the glyph's edge.
        if (fill || !stroke)
            area = stroke ? area.united(world.map(outlines)) : world.map(outlines);
        area.setFillRule(Qt::WindingFill);
        d->addClip(area);
    }
}

bool CGContext::isPathEmpty() const
{
    return d->path.isEmpty();
}

// Points are stored in device space and mapped back on the way out. With no current point the
// answer is the zero point, which cannot be told from a real point there.
CGPoint CGContext::getPathCurrentPoint() const
{
    if (!d->path.hasCurrentPoint())
        return CGPointZero;
    return convertPointToUserSpace(d->path.currentPoint());
}

// The path is mapped back with the CTM of this moment, not the one in force when the points were
// added: a point added at x = 10 under the identity reads as 5 once the CTM scales by 2.
CGPathRef CGContext::copyPath() const
{
    auto user = CGPathCreateMutable();
    const CGAffineTransform inverse = CGAffineTransformInvert(d->state().ctm);
    user->addPath(&inverse, d->path);
    return user;
}

CGRect CGContext::getPathBoundingBox() const
{
    return copyPath()->boundingBox();
}

// The point is given in user space. The filled area is tested in device space, where the path is
// stored; the stroke is tested in user space, where the line width is measured. The path is left
// in place.
bool CGContext::pathContainsPoint(CGPoint point, CGPathDrawingMode mode) const
{
    const CGPoint device = convertPointToDeviceSpace(point);
    const bool evenOdd = mode == kCGPathEOFill || mode == kCGPathEOFillStroke;
    const bool fills = mode != kCGPathStroke;
    const bool strokes = mode == kCGPathStroke || mode == kCGPathFillStroke || mode == kCGPathEOFillStroke;
    if (fills && d->path.containsPoint(device, evenOdd))
        return true;
    if (strokes && invertible(d->state().ctm)) {
        const QPainterPath user = QtBridge::toQPainterPath(*copyPath());
        return d->strokeOutline(user).contains(QPointF(point.x, point.y));
    }
    return false;
}

void CGContext::beginPath()
{
    d->path.clear();
}
void CGContext::closePath()
{
    d->path.closeSubpath();
}

// Points are mapped by the CTM as they are added, here and in the other path methods, so changing
// the CTM later does not move what is already there.
void CGContext::moveToPoint(CGFloat x, CGFloat y)
{
    d->path.moveToPoint(&d->state().ctm, x, y);
}
void CGContext::addLineToPoint(CGFloat x, CGFloat y)
{
    d->path.addLineToPoint(&d->state().ctm, x, y);
}

void CGContext::addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y)
{
    d->path.addCurveToPoint(&d->state().ctm, cp1x, cp1y, cp2x, cp2y, x, y);
}

void CGContext::addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y)
{
    d->path.addQuadCurveToPoint(&d->state().ctm, cpx, cpy, x, y);
}

void CGContext::addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, int clockwise)
{
    d->path.addArc(&d->state().ctm, x, y, radius, startAngle, endAngle, clockwise != 0);
}

void CGContext::addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius)
{
    d->path.addArcToPoint(&d->state().ctm, x1, y1, x2, y2, radius);
}

void CGContext::addRect(CGRect rect)
{
    d->path.addRect(&d->state().ctm, rect);
}
void CGContext::addEllipseInRect(CGRect rect)
{
    d->path.addEllipseInRect(&d->state().ctm, rect);
}

void CGContext::addPath(const CGPathRef& path)
{
    if (path)
        d->path.addPath(&d->state().ctm, *path);
}

// The outline is traced in user space, where the width and dashes are defined, and then mapped
// forward again to match the stored path. An empty path or a singular CTM leaves the path as it
// was.
void CGContext::replacePathWithStrokedPath()
{
    if (d->path.isEmpty() || !invertible(d->state().ctm))
        return;
    const QTransform ctm = QtBridge::toQTransform(d->state().ctm);
    const QPainterPath user = ctm.inverted().map(QtBridge::toQPainterPath(d->path));
    const QPainterPath outline = ctm.map(d->strokeOutline(user));
    d->path.assign(*QtBridge::toCGPath(outline));
}

// Works on the surface directly and not through paint, so the mask, shadow, alpha and blend mode
// of the state play no part; only the clip limits it.
void CGContext::clearRect(CGRect rect)
{
    const CGRect r = CGRectStandardize(rect);
    if (CGRectIsNull(r))
        return;
    QPainter* target = d->painter();
    if (!target)
        return;
    const QTransform world = d->userToQt();
    d->applyClip(*target, d->appliedClipIdOfTop());
    d->applyHints(*target);
    target->setOpacity(1);
    target->setCompositionMode(QPainter::CompositionMode_Clear);
    target->setWorldTransform(world);
    target->fillRect(QtBridge::toQRectF(r), Qt::transparent);
    target->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void CGContext::drawPath(CGPathDrawingMode mode)
{
    const QPainterPath device = QtBridge::toQPainterPath(d->path);
    // The path is used up before drawing starts, so it is gone even when nothing can be painted.
    d->path.clear();
    if (device.isEmpty())
        return;
    switch (mode) {
    case kCGPathFill: d->fillDevicePath(device, Qt::WindingFill); break;
    case kCGPathEOFill: d->fillDevicePath(device, Qt::OddEvenFill); break;
    case kCGPathStroke: d->strokeDevicePath(device); break;
    // The fill goes first so that the inner half of the line lies on top of it.
    case kCGPathFillStroke:
        d->fillDevicePath(device, Qt::WindingFill);
        d->strokeDevicePath(device);
        break;
    case kCGPathEOFillStroke:
        d->fillDevicePath(device, Qt::OddEvenFill);
        d->strokeDevicePath(device);
        break;
    }
}

void CGContext::fillPath()
{
    drawPath(kCGPathFill);
}
void CGContext::EOFillPath()
{
    drawPath(kCGPathEOFill);
}
void CGContext::strokePath()
{
    drawPath(kCGPathStroke);
}

// Builds a path of its own, as the other rectangle and ellipse methods do, so the current path is
// not disturbed.
void CGContext::fillRect(CGRect rect)
{
    CGMutablePath path;
    path.addRect(&d->state().ctm, rect);
    d->fillDevicePath(QtBridge::toQPainterPath(path), Qt::WindingFill);
}

void CGContext::fillEllipseInRect(CGRect rect)
{
    CGMutablePath path;
    path.addEllipseInRect(&d->state().ctm, rect);
    d->fillDevicePath(QtBridge::toQPainterPath(path), Qt::WindingFill);
}

void CGContext::strokeRect(CGRect rect)
{
    CGMutablePath path;
    path.addRect(&d->state().ctm, rect);
    d->strokeDevicePath(QtBridge::toQPainterPath(path));
}

// Saving around the call brings the former line width back afterwards.
void CGContext::strokeRectWithWidth(CGRect rect, CGFloat width)
{
    saveGState();
    setLineWidth(width);
    strokeRect(rect);
    restoreGState();
}

void CGContext::strokeEllipseInRect(CGRect rect)
{
    CGMutablePath path;
    path.addEllipseInRect(&d->state().ctm, rect);
    d->strokeDevicePath(QtBridge::toQPainterPath(path));
}

// Uses up the path and stores it in Qt coordinates, so later changes to the CTM do not move the
// clip. It only narrows the area, since applyClip intersects all stored clips; restoring a saved
// state is what widens it again.
void CGContext::clip()
{
    QPainterPath device = QtBridge::toQPainterPath(d->path);
    d->path.clear();
    device.setFillRule(Qt::WindingFill);
    d->addClip(d->base.map(device));
}

void CGContext::EOClip()
{
    QPainterPath device = QtBridge::toQPainterPath(d->path);
    d->path.clear();
    device.setFillRule(Qt::OddEvenFill);
    d->addClip(d->base.map(device));
}

void CGContext::clipToRect(CGRect rect)
{
    CGMutablePath path;
    path.addRect(&d->state().ctm, rect);
    // A rectangle that adds no path (null, or not finite) leaves nothing to paint.
    d->addClip(d->base.map(QtBridge::toQPainterPath(path)));
}

// Renders the mask's luminance into an image the size of the surface, which composite multiplies
// into later drawing. Parts outside the rectangle stay transparent, so nothing is painted there.
void CGContext::clipToMask(CGRect rect, const CGImageRef& mask)
{
    const CGRect r = CGRectStandardize(rect);
    if (!mask || CGRectIsNull(r) || CGRectIsEmpty(r))
        return;
    GState& gs = d->state();
    QImage layer = d->newLayerImage();
    const QImage coverage = maskCoverage(*mask);
    const QTransform world = QTransform(1, 0, 0, -1, 0, 2 * r.origin.y + r.size.height) * d->userToQt();
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.setWorldTransform(world);
        p.drawImage(QtBridge::toQRectF(r), coverage);
        // An earlier mask is multiplied in, so masks narrow each other as clips do: two coverages
        // of one half leave a quarter.
        if (gs.mask) {
            p.resetTransform();
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(QPointF(0, 0), *gs.mask);
        }
    }
    const QRectF bounds = world.mapRect(QtBridge::toQRectF(r));
    gs.maskBounds = gs.mask ? gs.maskBounds.intersected(bounds) : bounds;
    // A new image is stored and the old one is left untouched, because saved states may still
    // share it.
    gs.mask = std::make_shared<const QImage>(std::move(layer));
}

// Maps the clip's box back to user space. Under a rotated CTM the answer is the box around the
// turned rectangle, so it can be larger than the clip.
CGRect CGContext::getClipBoundingBox() const
{
    const QRectF qt = d->clipBoundsInQt();
    if (qt.isEmpty())
        return CGRectZero;
    const QRectF user = d->userToQt().inverted().mapRect(qt);
    return QtBridge::toCGRect(user);
}

void CGContext::drawLinearGradient(const CGGradientRef& gradient, CGPoint startPoint, CGPoint endPoint,
                                   CGGradientDrawingOptions options)
{
    if (!gradient)
        return;
    d->drawGradientRamp(*gradient, false, startPoint, 0, endPoint, 0, options & kCGGradientDrawsBeforeStartLocation,
                        options & kCGGradientDrawsAfterEndLocation);
}

void CGContext::drawRadialGradient(const CGGradientRef& gradient, CGPoint startCenter, CGFloat startRadius,
                                   CGPoint endCenter, CGFloat endRadius, CGGradientDrawingOptions options)
{
    // The radial pixel loop expects finite, non-negative radii; with any other value nothing is
    // drawn.
    if (!gradient || !std::isfinite(startRadius) || !std::isfinite(endRadius) || startRadius < 0 || endRadius < 0)
        return;
    d->drawGradientRamp(*gradient, true, startCenter, startRadius, endCenter, endRadius,
                        options & kCGGradientDrawsBeforeStartLocation, options & kCGGradientDrawsAfterEndLocation);
}

unsigned long CGContextGetTypeID()
{
    return 0x43474358ul;
}
