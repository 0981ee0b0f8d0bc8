/*
 * Converts colours, paths, transforms and images between the platform's types and Qt's, and lets
 * platform contexts draw with a QPainter. A per-thread stack holds the current contexts: each
 * scope pushes one when made and pops one when destroyed, and the top is the current one. A scope
 * made from a painter also brackets the drawing with the painter's save and restore.
 */
#include "Platform/CoreGraphics/QtBridge.h"

#include "Platform/CoreGraphics/CGContextPrivate.h"
#include "Platform/CoreGraphics/UnitInterval.h"

#include <QGuiApplication>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Filled only by the scopes below, so the current context lives beside them.
thread_local std::vector<CGContextRef> currentContexts;

} // namespace

CGContextRef CGContextGetCurrent()
{
    return currentContexts.empty() ? nullptr : currentContexts.back();
}

CGContextRef CGContextCreateWithQPainter(QPainter& painter, CGFloat height)
{
    if (!painter.isActive() || !painter.device())
        return nullptr;
    auto d = std::make_unique<CGContext::Private>();
    d->kind = CGContext::Private::Kind::Painter;
    d->externalPainter = &painter;
    QPaintDevice* device = painter.device();
    d->logicalSize = QSizeF(device->width(), device->height());
    d->pixelRatio = device->devicePixelRatioF();
    // Dots per inch become dots per metre, an inch being 0.0254 m: 96 / 0.0254 = 3779.5, stored as
    // 3780.
    d->dotsPerMeterX = int(std::lround(device->logicalDpiX() / 0.0254));
    d->dotsPerMeterY = int(std::lround(device->logicalDpiY() / 0.0254));
    // Qt applies the left factor first, so a point is flipped and then goes through the painter's
    // own transform. With height 100 and a painter moved by (10, 20), (0, 0) becomes (0, 100) and
    // then (10, 120). A height that is not finite counts as 0.
    d->base = QtBridge::yUpTransform(std::isfinite(height) ? height : 0) * painter.worldTransform();
    if (painter.hasClipping()) {
        // The painter gives its clip in logical coordinates. Mapping it through the world
        // transform puts it in the space that base maps to, so it no longer depends on the
        // painter's transform.
        const QPainterPath clip = painter.worldTransform().map(painter.clipPath());
        d->initialClips.push_back(clip);
    }
    d->resetState();
    return CGContextFactory::make(std::move(d));
}

CGContextCurrentScope::CGContextCurrentScope(CGContextRef context) : m_context(std::move(context))
{
    currentContexts.push_back(m_context);
}

CGContextCurrentScope::CGContextCurrentScope(QPainter& painter, CGFloat height)
{
    // The state is saved before a context is made on the painter. For an inactive painter
    // m_painter stays null, so the destructor restores only what was saved here.
    if (painter.isActive()) {
        painter.save();
        m_painter = &painter;
    }
    m_context = CGContextCreateWithQPainter(painter, height);
    // Pushed even when null, to match the pop in the destructor; within such a scope there is no
    // current context, even if an outer scope has one.
    currentContexts.push_back(m_context);
}

CGContextCurrentScope::~CGContextCurrentScope()
{
    // This removes whatever is on top, so scopes must end in reverse order and on the thread that
    // made them.
    if (!currentContexts.empty())
        currentContexts.pop_back();
    if (m_painter) {
        // Other holders may keep the context alive after the scope, so it is detached before the
        // painter gets its old state back.
        if (m_context)
            m_context->privateData().detach();
        m_painter->restore();
    }
}

namespace QtBridge {

bool hasGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QTransform yUpTransform(qreal height)
{
    // The flip is its own inverse: at height 100, y = 30 goes to 70 and 70 back to 30.
    return QTransform(1, 0, 0, -1, 0, height);
}

QTransform toQTransform(const CGAffineTransform& t)
{
    return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty);
}

CGAffineTransform toCGAffineTransform(const QTransform& t)
{
    return CGAffineTransformMake(t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy());
}

QColor toQColor(const CGColor::RGBA& color)
{
    return QColor::fromRgbF(float(UnitInterval::clamped(color.red)), float(UnitInterval::clamped(color.green)),
                            float(UnitInterval::clamped(color.blue)), float(UnitInterval::clamped(color.alpha)));
}

QColor toQColor(const CGColor& color)
{
    return toQColor(color.rgba());
}

QPainterPath toQPainterPath(const CGPath& path)
{
    QPainterPath out;
    for (const auto& e : path.elements()) {
        switch (e.type) {
        case kCGPathElementMoveToPoint: out.moveTo(e.points[0].x, e.points[0].y); break;
        case kCGPathElementAddLineToPoint: out.lineTo(e.points[0].x, e.points[0].y); break;
        case kCGPathElementAddQuadCurveToPoint:
            out.quadTo(e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y);
            break;
        case kCGPathElementAddCurveToPoint:
            out.cubicTo(e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
            break;
        case kCGPathElementCloseSubpath: out.closeSubpath(); break;
        }
    }
    return out;
}

// Not an exact inverse of toQPainterPath: QPainterPath stores quadratic curves as cubic ones and a
// closed subpath as ending at its starting point, so they return in that form.
CGMutablePathRef toCGPath(const QPainterPath& path)
{
    auto out = CGPathCreateMutable();
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement: out->moveToPoint(nullptr, e.x, e.y); break;
        case QPainterPath::LineToElement: out->addLineToPoint(nullptr, e.x, e.y); break;
        case QPainterPath::CurveToElement:
            // Qt spreads a cubic curve over three elements: first control point, second control
            // point, end point. All three are used here and the index skips the last two; a curve
            // cut short is dropped.
            if (i + 2 < path.elementCount()) {
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                out->addCurveToPoint(nullptr, e.x, e.y, c2.x, c2.y, end.x, end.y);
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement: break;
        }
    }
    return out;
}

QImage toQImage(const CGImage& image)
{
    return QImage(reinterpret_cast<const uchar*>(image.pixels()), int(image.width()), int(image.height()),
                  qsizetype(image.bytesPerRow()), QImage::Format_ARGB32_Premultiplied);
}

CGImageRef toCGImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    const QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::size_t width = std::size_t(converted.width()), height = std::size_t(converted.height());
    std::vector<std::uint32_t> pixels(width * height);
    // Copied row by row because the source rows may be further apart than width * 4 bytes, while
    // the destination is tightly packed.
    for (std::size_t y = 0; y < height; ++y)
        std::memcpy(pixels.data() + y * width, converted.constScanLine(int(y)), width * 4);
    return CGImage::create(width, height, std::move(pixels));
}

void paintWithQt(CGContext& context, const std::function<void(QPainter&, const QTransform&)>& paint)
{
    auto& d = context.privateData();
    if (!paint || !d.painter())
        return;
    const QTransform world = d.userToQt();
    d.paint([&](QPainter& p) { paint(p, world); });
    // The step may have narrowed the painter's clip for itself: set it again next time.
    d.appliedClipIdOfTop() = std::numeric_limits<std::uint64_t>::max();
}

} // namespace QtBridge
