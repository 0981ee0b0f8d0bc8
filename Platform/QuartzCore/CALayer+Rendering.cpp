#include "Platform/QuartzCore/CALayer.h"

#include "Platform/CoreGraphics/CGColorSpace.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/CGContextPrivate.h"
#include "Platform/CoreGraphics/CGPath.h"
#include "Platform/CoreGraphics/QtBridge.h"
#include "Platform/QuartzCore/CAAnimationClock.h"
#include "Platform/QuartzCore/CALayerInternal.h"
#include "Platform/QuartzCore/CALayerRenderCache.h"

#include <algorithm>
#include <cmath>

using namespace CALayerInternal;

namespace {

// Geometry that cannot be drawn (not finite, or of a size no picture can have) draws nothing
// rather than something undefined.
bool isDrawable(const State& s)
{
    const CGFloat values[] = {s.bounds.origin.x, s.bounds.origin.y, s.bounds.size.width, s.bounds.size.height,
                              s.position.x,      s.position.y,      s.anchorPoint.x,     s.anchorPoint.y,
                              s.transform.m11,   s.transform.m12,   s.transform.m21,     s.transform.m22,
                              s.transform.m41,   s.transform.m42,   s.borderWidth,       s.cornerRadius};
    for (CGFloat v : values)
        if (!std::isfinite(v))
            return false;
    return std::abs(s.bounds.size.width) < 1e6 && std::abs(s.bounds.size.height) < 1e6;
}

CGPathRef boundsPath(const CGRect& bounds, CGFloat radius)
{
    const CGFloat r = std::clamp<CGFloat>(radius, 0, std::min(bounds.size.width, bounds.size.height) / 2);
    if (r > 0)
        return CGPathCreateWithRoundedRect(bounds, r, r, nullptr);
    return CGPathCreateWithRect(bounds, nullptr);
}

// Where an image of `size` points lies in the bounds under the gravity. `flippedScreen`: the
// layer's y axis points down on screen, so "top" is the side of smaller y.
CGRect gravityRect(const std::string& gravity, CGSize size, const CGRect& b, bool flippedScreen)
{
    if (gravity == kCAGravityResize || size.width <= 0 || size.height <= 0)
        return b;
    if (gravity == kCAGravityResizeAspect || gravity == kCAGravityResizeAspectFill) {
        const CGFloat sx = b.size.width / size.width, sy = b.size.height / size.height;
        const CGFloat scale = gravity == kCAGravityResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
        const CGSize fitted = CGSizeMake(size.width * scale, size.height * scale);
        return CGRectMake(CGRectGetMidX(b) - fitted.width / 2, CGRectGetMidY(b) - fitted.height / 2, fitted.width,
                          fitted.height);
    }
    bool top = gravity == kCAGravityTop || gravity == kCAGravityTopLeft || gravity == kCAGravityTopRight;
    bool bottom = gravity == kCAGravityBottom || gravity == kCAGravityBottomLeft || gravity == kCAGravityBottomRight;
    if (flippedScreen)
        std::swap(top, bottom);
    const bool left = gravity == kCAGravityLeft || gravity == kCAGravityTopLeft || gravity == kCAGravityBottomLeft;
    const bool right = gravity == kCAGravityRight || gravity == kCAGravityTopRight || gravity == kCAGravityBottomRight;
    const CGFloat x = left ? CGRectGetMinX(b)
        : right            ? CGRectGetMaxX(b) - size.width
                           : CGRectGetMidX(b) - size.width / 2;
    const CGFloat y = bottom ? CGRectGetMinY(b)
        : top                ? CGRectGetMaxY(b) - size.height
                             : CGRectGetMidY(b) - size.height / 2;
    return CGRectMake(x, y, size.width, size.height);
}

// Images are shown with their first row at the top of the screen, whichever way the layer's
// y axis points.
void drawUpright(CGContext& context, const CGRect& rect, const CGImageRef& image, bool flippedScreen)
{
    if (!flippedScreen) {
        context.drawImage(rect, image);
        return;
    }
    context.saveGState();
    context.translateCTM(0, CGRectGetMinY(rect) + CGRectGetMaxY(rect));
    context.scaleCTM(1, -1);
    context.drawImage(rect, image);
    context.restoreGState();
}

} // namespace

// Rendering ------------------------------------------------------------------------------------

void CALayer::renderInContext(CGContext& context)
{
    m_hostNotified = false;
    const double now = CACurrentMediaTime();
    context.saveGState();
    render(context, stateAt(now), false, now, 1);
    context.restoreGState();
}

CGImageRef CALayer::renderMask(const State& state, double now)
{
    const CGFloat scale = std::max<CGFloat>(m_contentsScale, 1);
    const CGContextRef context = makeBitmap(state.bounds.size, scale);
    if (!context)
        return nullptr;
    context->scaleCTM(scale, scale);
    context->translateCTM(-state.bounds.origin.x, -state.bounds.origin.y);
    const State maskState = m_mask->stateAt(now);
    context->concatCTM(placement(maskState, state.bounds, m_geometryFlipped));
    m_mask->render(*context, maskState, m_geometryFlipped, now, 1);
    const CGImageRef drawn = CGBitmapContextCreateImage(context);
    if (!drawn)
        return nullptr;
    // The mask's alpha decides; the drawing context masks by luminance, so the alpha becomes a
    // grey level.
    std::vector<std::uint32_t> pixels(drawn->width() * drawn->height());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t a = drawn->pixels()[i] >> 24;
        pixels[i] = (a << 24) | (a << 16) | (a << 8) | a;
    }
    return CGImage::create(drawn->width(), drawn->height(), std::move(pixels));
}

void CALayer::renderOwnContent(CGContext& context, const State& state, bool flippedScreen, const CGImageRef& image)
{
    const CGRect& b = state.bounds;
    const auto place = [&](const CGImageRef& picture) {
        const CGSize natural =
            CGSizeMake(CGFloat(picture->width()) / m_contentsScale, CGFloat(picture->height()) / m_contentsScale);
        return gravityRect(m_contentsGravity, natural, b, flippedScreen);
    };
    if (!state.transition) {
        if (image)
            drawContentsImage(context, place(image), image, flippedScreen);
        return;
    }
    const State::Transition& t = *state.transition;
    const double p = std::clamp(t.progress, 0.0, 1.0);
    if (t.type == kCATransitionFade || t.type.empty()) {
        // A dissolve: the old look at 1 - p plus the new one at p, added in a layer of their
        // own so that what lies below is not added to.
        context.saveGState();
        context.beginTransparencyLayerWithRect(b);
        if (t.previous && p < 1) {
            context.setAlpha(1 - p);
            drawUpright(context, place(t.previous), t.previous, flippedScreen);
        }
        if (image) {
            context.setAlpha(p);
            context.setBlendMode(kCGBlendModePlusLighter);
            drawUpright(context, place(image), image, flippedScreen);
        }
        context.endTransparencyLayer();
        context.restoreGState();
        return;
    }
    // Moving transitions: the new look comes in from the edge named by the subtype.
    CGFloat dx = 0, dy = 0;
    const std::string& from = t.subtype;
    CGFloat up = flippedScreen ? -1 : 1;
    if (from == kCATransitionFromRight)
        dx = b.size.width;
    else if (from == kCATransitionFromTop)
        dy = up * b.size.height;
    else if (from == kCATransitionFromBottom)
        dy = -up * b.size.height;
    else
        dx = -b.size.width;
    context.saveGState();
    context.clipToRect(b);
    const bool oldMoves = t.type == kCATransitionPush || t.type == kCATransitionReveal;
    const bool newMoves = t.type != kCATransitionReveal;
    if (t.previous) {
        context.saveGState();
        if (oldMoves)
            context.translateCTM(-dx * p, -dy * p);
        drawUpright(context, place(t.previous), t.previous, flippedScreen);
        context.restoreGState();
    }
    if (image) {
        context.saveGState();
        if (newMoves)
            context.translateCTM(dx * (1 - p), dy * (1 - p));
        drawUpright(context, place(image), image, flippedScreen);
        context.restoreGState();
    }
    context.restoreGState();
}

void CALayer::drawContentsImage(CGContext& context, const CGRect& rect, const CGImageRef& image, bool flippedScreen)
{
    drawUpright(context, rect, image, flippedScreen);
}

CALayer::State CALayer::stateAt(double now) const
{
    return m_animations.empty() ? m_state : presentationState(now);
}

// Pictures of a layer's own look ---------------------------------------------------------------
//
// A layer whose look has not changed is not drawn again at each frame: its picture, made at the
// resolution the layer is shown at, is composited with the layer's transform and opacity. The
// picture is made on the device's pixel grid, so that a layer at rest shows the very pixels that
// drawing it would give; while the layer moves (its place on the device changes from one frame to
// the next) the picture is reused under the new transform, and once it rests again it is made
// anew for where it rests.

namespace {

bool isFinite(const QTransform& t)
{
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22())
        && std::isfinite(t.dx()) && std::isfinite(t.dy());
}

bool sameLinearPart(const QTransform& a, const QTransform& b)
{
    constexpr qreal e = 1e-9;
    return std::abs(a.m11() - b.m11()) < e && std::abs(a.m12() - b.m12()) < e && std::abs(a.m21() - b.m21()) < e
        && std::abs(a.m22() - b.m22()) < e;
}

bool sameTransform(const QTransform& a, const QTransform& b)
{
    return sameLinearPart(a, b) && a.dx() == b.dx() && a.dy() == b.dy();
}

// Whether b is a moved by whole pixels.
bool sameUpToWholePixels(const QTransform& a, const QTransform& b)
{
    const auto whole = [](qreal d) { return std::abs(d - std::round(d)) < 1e-6; };
    return sameLinearPart(a, b) && whole(b.dx() - a.dx()) && whole(b.dy() - a.dy());
}

qreal scaleOf(const QTransform& t)
{
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

bool hasBorder(const State& s)
{
    return s.borderColor && s.borderWidth > 0 && s.borderColor->alpha() > 0;
}

bool hasBackground(const State& s)
{
    return s.backgroundColor && s.backgroundColor->alpha() > 0;
}

// Whether drawing a layer's own look straight (with its border or without) costs no more than
// compositing a picture of it: a plain rectangle of colour, or a picture that needs no
// clipping, alone.
bool drawsCheaply(const State& s, bool border, const CGImageRef& image, const CGImageRef& mask, bool masksToBounds)
{
    if (mask || (border && hasBorder(s)))
        return false;
    const bool background = hasBackground(s);
    if (!image)
        return !background || s.cornerRadius <= 0;
    return !background && !masksToBounds;
}

} // namespace

void CALayer::render(CGContext& context, const State& state, bool flippedScreen, double now, double alpha)
{
    if (m_hidden || !(state.opacity > 0) || !(alpha > 0) || !isDrawable(state))
        return;
    const CGRect& b = state.bounds;
    const bool hasShownSublayers =
        std::any_of(m_sublayers.begin(), m_sublayers.end(), [](const auto& sublayer) { return !sublayer->m_hidden; });
    CGImageRef mask;
    if (m_mask) {
        mask = maskPicture(state, now);
        if (!mask)
            return;
    }
    // A layer of its own look alone takes the mask into its picture; one with sublayers masks
    // them too. Saving the drawing state costs: only that mask needs a state of its own here
    // (the caller restores the transform).
    const bool masksGroup = mask && hasShownSublayers;
    if (masksGroup) {
        context.saveGState();
        context.clipToMask(b, mask);
    }
    const double faded = alpha * state.opacity;
    if (faded < 1 && hasShownSublayers) {
        renderFadedGroup(context, state, flippedScreen, now, faded);
    } else {
        // The layer's own look is composed first and faded as one picture.
        renderBody(context, state, flippedScreen, now, faded, hasShownSublayers, hasShownSublayers ? nullptr : mask);
    }
    if (masksGroup)
        context.restoreGState();
}

void CALayer::renderFadedGroup(CGContext& context, const State& state, bool flippedScreen, double now, double alpha)
{
    // The layer and its sublayers are composed first, in a picture of their own at the
    // resolution they are shown at, then faded together.
    const CGAffineTransform ctm = context.getCTM();
    const CGFloat scale = std::clamp<CGFloat>(std::sqrt(std::abs(ctm.a * ctm.d - ctm.b * ctm.c)), 0.25, 8);
    CGRect area = state.bounds;
    for (const auto& sublayer : m_sublayers)
        if (!sublayer->m_hidden) {
            const State sub = sublayer->stateAt(now);
            area = CGRectUnion(area,
                               CGRectApplyAffineTransform(sub.bounds, placement(sub, state.bounds, m_geometryFlipped)));
        }
    area = CGRectIntegral(area);
    const CGContextRef offscreen = makeBitmap(area.size, scale);
    if (!offscreen)
        return;
    offscreen->scaleCTM(scale, scale);
    offscreen->translateCTM(-area.origin.x, -area.origin.y);
    renderBody(*offscreen, state, flippedScreen, now, 1, true, nullptr);
    const CGImageRef picture = CGBitmapContextCreateImage(offscreen);
    if (!picture)
        return;
    context.setAlpha(alpha);
    context.drawImage(area, picture);
}

void CALayer::renderBody(CGContext& context, const State& state, bool flippedScreen, double now, double alpha,
                         bool hasShownSublayers, const CGImageRef& mask)
{
    const CGRect& b = state.bounds;
    CGImageRef image = state.contents;
    if (!image)
        image = ensureBackingStore(state, flippedScreen);
    context.setAlpha(alpha);
    if (!hasShownSublayers) {
        renderPart(context, state, flippedScreen, Part::Whole, image, mask);
        return;
    }
    renderPart(context, state, flippedScreen, Part::Under, image, nullptr);
    if (m_masksToBounds) {
        context.saveGState();
        context.addPath(boundsPath(b, state.cornerRadius));
        context.clip();
    }
    struct Shown {
        CALayer* layer;
        State state;
    };
    std::vector<Shown> shown;
    shown.reserve(m_sublayers.size());
    for (const auto& sublayer : m_sublayers)
        if (!sublayer->m_hidden)
            shown.push_back({sublayer.get(), sublayer->stateAt(now)});
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Shown& x, const Shown& y) { return x.state.zPosition < y.state.zPosition; });
    for (const Shown& sub : shown) {
        context.saveGState();
        context.concatCTM(placement(sub.state, b, m_geometryFlipped));
        sub.layer->render(context, sub.state, flippedScreen != m_geometryFlipped, now, alpha);
        context.restoreGState();
    }
    if (m_masksToBounds)
        context.restoreGState();
    context.setAlpha(alpha);
    renderPart(context, state, flippedScreen, Part::Over, image, nullptr);
}

void CALayer::renderPart(CGContext& context, const State& state, bool flippedScreen, Part part, const CGImageRef& image,
                         const CGImageRef& mask)
{
    // A running transition changes the picture at every frame: it is drawn as it goes.
    if (state.transition && part != Part::Over) {
        drawPart(context, state, flippedScreen, part, image, mask);
        return;
    }
    const bool cheap =
        part == Part::Over ? !hasBorder(state) : drawsCheaply(state, part == Part::Whole, image, mask, m_masksToBounds);
    if (cheap || !drawPartFromCache(context, state, flippedScreen, part, image, mask))
        drawPart(context, state, flippedScreen, part, image, mask);
}

void CALayer::drawPart(CGContext& context, const State& state, bool flippedScreen, Part part, const CGImageRef& image,
                       const CGImageRef& mask)
{
    const CGRect& b = state.bounds;
    if (mask) {
        context.saveGState();
        context.clipToMask(b, mask);
    }
    if (part != Part::Over) {
        if (hasBackground(state)) {
            context.setFillColorWithColor(state.backgroundColor);
            if (state.cornerRadius > 0) {
                context.addPath(boundsPath(b, state.cornerRadius));
                context.fillPath();
            } else {
                context.fillRect(b);
            }
        }
        if (image) {
            if (m_masksToBounds) {
                context.saveGState();
                context.addPath(boundsPath(b, state.cornerRadius));
                context.clip();
            }
            renderOwnContent(context, state, flippedScreen, image);
            if (m_masksToBounds)
                context.restoreGState();
        }
    }
    if (part != Part::Under && hasBorder(state)) {
        // Inside the bounds, above the sublayers.
        const CGFloat w = std::min<CGFloat>(state.borderWidth, std::min(b.size.width, b.size.height) / 2);
        context.setStrokeColorWithColor(state.borderColor);
        context.setLineWidth(w);
        context.addPath(boundsPath(CGRectInset(b, w / 2, w / 2), std::max<CGFloat>(0, state.cornerRadius - w / 2)));
        context.strokePath();
    }
    if (mask)
        context.restoreGState();
}

bool CALayer::drawPartFromCache(CGContext& context, const State& state, bool flippedScreen, Part part,
                                const CGImageRef& image, const CGImageRef& mask)
{
    auto& d = context.privateData();
    // Documents keep their vectors; a context that draws nowhere needs no picture.
    if (d.kind == CGContext::Private::Kind::PDF || !d.painter())
        return false;
    const qreal ratio = d.pixelRatio > 0 ? d.pixelRatio : 1;
    const QTransform toDevice = d.userToQt() * QTransform::fromScale(ratio, ratio);
    if (!isFinite(toDevice) || !(scaleOf(toDevice) > 0))
        return false;

    const CGRect& b = state.bounds;
    CGRect area = b;
    if (image && part != Part::Over && !m_masksToBounds) {
        // Contents may reach past the bounds (a centred picture larger than the layer).
        const CGSize natural =
            CGSizeMake(CGFloat(image->width()) / m_contentsScale, CGFloat(image->height()) / m_contentsScale);
        area = CGRectUnion(area, gravityRect(m_contentsGravity, natural, b, flippedScreen));
    }
    const QRectF onDevice = toDevice.mapRect(QtBridge::toQRectF(area));
    // Pictures larger than a screen would cost more memory than drawing them costs time; a layer
    // placed far away is drawn (or rather clipped) as it is, its pixels beyond whole numbers.
    if (!(onDevice.width() * onDevice.height() < 16.0 * 1024 * 1024) || onDevice.width() > 8192
        || onDevice.height() > 8192 || !(std::abs(onDevice.left()) < 1e8 && std::abs(onDevice.top()) < 1e8))
        return false;

    RenderCache::PictureKey key;
    key.part = part;
    key.bounds = b;
    key.flippedScreen = flippedScreen;
    if (part != Part::Over) {
        key.background = hasBackground(state) ? state.backgroundColor : nullptr;
        key.image = image;
        key.mask = mask;
        key.gravity = m_contentsGravity;
        key.contentsScale = m_contentsScale;
        key.masksToBounds = m_masksToBounds;
    }
    if (part != Part::Under && hasBorder(state)) {
        key.border = state.borderColor;
        key.borderWidth = state.borderWidth;
    }
    key.cornerRadius = state.cornerRadius;

    if (!m_renderCache)
        m_renderCache = std::make_unique<RenderCache>();
    RenderCache::Picture& picture = m_renderCache->pictures[part == Part::Over ? 1 : 0];
    const bool moving = !sameTransform(picture.lastShownAt, toDevice);
    picture.lastShownAt = toDevice;
    const bool sameLook = picture.image && picture.key == key;
    // A moving layer keeps its picture unless it is shown much larger or smaller than made.
    const qreal growth = sameLook ? scaleOf(toDevice) / scaleOf(picture.madeFor) : 0;
    const bool reusable =
        sameLook && (sameUpToWholePixels(picture.madeFor, toDevice) || (moving && growth > 0.8 && growth < 1.25));
    if (!reusable) {
        // On the device's pixel grid, with a pixel to spare around it: a picture shown turned
        // later fades out at its edges rather than stopping sharply.
        const QRect pixels = onDevice.toAlignedRect().adjusted(-1, -1, 1, 1);
        const CGContextRef bitmap = CGBitmapContextCreate(
            nullptr, std::size_t(pixels.width()), std::size_t(pixels.height()), 8, 0, CGColorSpaceCreateDeviceRGB(),
            kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
        if (!bitmap)
            return false;
        const QTransform toPicture = toDevice * QTransform::fromTranslate(-pixels.x(), -pixels.y());
        // The bitmap's own device space has its y axis up.
        bitmap->concatCTM(QtBridge::toCGAffineTransform(toPicture * QtBridge::yUpTransform(pixels.height())));
        drawPart(*bitmap, state, flippedScreen, part, image, mask);
        picture.image = CGBitmapContextCreateImage(bitmap);
        if (!picture.image)
            return false;
        picture.key = std::move(key);
        picture.layerToPicture = toPicture;
        picture.madeFor = toDevice;
    }

    // From the picture's pixels to the device's pixels now.
    bool invertible = false;
    const QTransform pictureToDevice = picture.layerToPicture.inverted(&invertible) * toDevice;
    if (!invertible)
        return false;
    const QImage source = QtBridge::toQImage(*picture.image);
    const bool translates = std::abs(pictureToDevice.m11() - 1) < 1e-6 && std::abs(pictureToDevice.m22() - 1) < 1e-6
        && std::abs(pictureToDevice.m12()) < 1e-6 && std::abs(pictureToDevice.m21()) < 1e-6;
    QtBridge::paintWithQt(context, [&](QPainter& p, const QTransform&) {
        const QTransform deviceToQt = QTransform::fromScale(1 / ratio, 1 / ratio);
        if (translates) {
            // Pixel for pixel: a moving layer snaps to the nearest pixel, one at rest is there.
            p.setWorldTransform(deviceToQt);
            p.drawImage(QPoint(int(std::lround(pictureToDevice.dx())), int(std::lround(pictureToDevice.dy()))), source);
            return;
        }
        // Turned or scaled: filtered, its edges softened by the clear pixel around it.
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setWorldTransform(pictureToDevice * deviceToQt);
        p.drawImage(QPointF(0, 0), source);
    });
    return true;
}

CGImageRef CALayer::maskPicture(const State& state, double now)
{
    // The mask counts its changes and its animations' steps: its picture is kept while the mask
    // and the size it covers stay the same.
    if (!m_renderCache)
        m_renderCache = std::make_unique<RenderCache>();
    RenderCache& cache = *m_renderCache;
    if (cache.mask && cache.maskLayer == m_mask.get() && cache.maskGeneration == m_mask->m_generation
        && CGRectEqualToRect(cache.maskBounds, state.bounds) && cache.maskScale == m_contentsScale
        && cache.maskFlipped == m_geometryFlipped)
        return cache.mask;
    cache.mask = renderMask(state, now);
    cache.maskLayer = m_mask.get();
    cache.maskGeneration = m_mask->m_generation;
    cache.maskBounds = state.bounds;
    cache.maskScale = m_contentsScale;
    cache.maskFlipped = m_geometryFlipped;
    return cache.mask;
}
