#pragma once

// The meeting point of the platform's drawing types and Qt. The platform draws in points with
// the y axis up; Qt paints with the y axis down. The one conversion between the two is
// QtBridge::yUpTransform, used by the drawing context and by the view base; nothing else
// flips coordinates by hand.

#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreGraphics/CGPath.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <functional>
#include <string>

namespace QtBridge {

// Fonts, text layout and glyph drawing need a Qt GUI application; without one they answer
// empty results.
bool hasGuiApplication();

// From a y-up space of the given height to Qt's y-down coordinates: (x, y) -> (x, height - y).
QTransform yUpTransform(qreal height);

// The same mapping (a, b, c, d, tx, ty are Qt's m11, m12, m21, m22, dx, dy).
QTransform toQTransform(const CGAffineTransform& transform);
CGAffineTransform toCGAffineTransform(const QTransform& transform);

// Plain conversions; no axis changes direction.
inline QPointF toQPointF(CGPoint point)
{
    return {point.x, point.y};
}
inline QRectF toQRectF(CGRect rect)
{
    return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}
inline CGPoint toCGPoint(QPointF point)
{
    return {point.x(), point.y()};
}
inline CGRect toCGRect(const QRectF& rect)
{
    return CGRectMake(rect.x(), rect.y(), rect.width(), rect.height());
}

QColor toQColor(const CGColor::RGBA& color);
QColor toQColor(const CGColor& color);
QPainterPath toQPainterPath(const CGPath& path);
CGMutablePathRef toCGPath(const QPainterPath& path);

// A read-only view of the image's pixels, without a copy: valid while the image lives.
QImage toQImage(const CGImage& image);
// A copy in CGImage's layout; nullptr for a null image.
CGImageRef toCGImage(const QImage& image);

// The Qt font that draws a platform font of `size` points (one point per unit of the device)
// on the device. Needs a running Qt GUI application.
QFont toQFont(const std::string& name, CGFloat size, const QPaintDevice* device);
// A device of 72 dots per inch on which a point is a unit: font metrics and text layout away
// from any drawing context.
const QPaintDevice* pointDevice();

// Runs `paint` with the context's painter set up for its graphics state (clip, alpha, blend
// mode, shadow, clip mask) and the transform from the context's user space to Qt's
// coordinates. Drawing code of the platform layer (text) paints through it.
void paintWithQt(CGContext& context, const std::function<void(QPainter& painter, const QTransform& userToQt)>& paint);

} // namespace QtBridge

// A context that draws with a painter that is already painting (a view's paint event): its
// device space is the painter's coordinates turned y-up over the given height, its transform
// starts as the identity. It changes the painter's state (transform, clip, pen...) as it
// draws and must not be used once the painter stops: prefer CGContextCurrentScope, which
// restores the painter and cuts the context off at its end. nullptr for a painter that is not
// painting.
CGContextRef CGContextCreateWithQPainter(QPainter& painter, CGFloat height);

// Makes a context current on this thread (CGContextGetCurrent) for the scope's lifetime;
// scopes nest. Made from a painter, the scope saves the painter's state, owns a context
// drawing with it, and at its end cuts that context off (later calls on it do nothing) and
// restores the painter's state.
class CGContextCurrentScope {
public:
    explicit CGContextCurrentScope(CGContextRef context);
    CGContextCurrentScope(QPainter& painter, CGFloat height);
    ~CGContextCurrentScope();
    CGContextCurrentScope(const CGContextCurrentScope&) = delete;
    CGContextCurrentScope& operator=(const CGContextCurrentScope&) = delete;

    const CGContextRef& context() const { return m_context; }

private:
    CGContextRef m_context;
    QPainter* m_painter = nullptr;
};
