/*
 * Fills the bounds with a linear gradient between two colours, and lets the colours and the angle
 * be read and set by key. Each setter stores its value and asks for a redisplay, and drawRect
 * builds the gradient anew from the stored values, so nothing cached can go stale. The keyed
 * setter converts its value first and then goes through the same setters.
 */
#include "OrbelAppKit/Core/Sources/Components/PlainViews/GradientView.h"

#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "Platform/CoreGraphics/CGGradient.h"

#include <cmath>
#include <numbers>

void GradientView::setStartingColor(NSColorRef color)
{
    m_startingColor = std::move(color);
    setNeedsDisplay(true);
}

void GradientView::setEndingColor(NSColorRef color)
{
    m_endingColor = std::move(color);
    setNeedsDisplay(true);
}

void GradientView::setAngle(CGFloat angle)
{
    m_angle = angle;
    setNeedsDisplay(true);
}

void GradientView::drawRect(CGRect dirtyRect)
{
    NSView::drawRect(dirtyRect);
    CGContextRef context = CGContexts::getCurrentGraphicsContext();
    if (!m_startingColor || !m_endingColor || !context)
        return;
    CGGradientRef gradient =
        CGGradientCreateWithColors(nullptr, {m_startingColor->CGColor(), m_endingColor->CGColor()}, {});
    if (!gradient)
        return;
    // The gradient line passes through the centre in the angle's direction and is long enough
    // that both corners the line meets last get the end colours, as a rectangle fill at an
    // angle does.
    const CGRect b = bounds();
    const CGFloat radians = m_angle * std::numbers::pi / 180.0;
    const CGFloat dx = std::cos(radians);
    const CGFloat dy = std::sin(radians);
    // Half the length of the bounds projected on the gradient's direction: for 200 by 100 it is
    // 100 at 0 degrees, 50 at 90 and about 106 at 45.
    const CGFloat half = (std::abs(dx) * b.size.width + std::abs(dy) * b.size.height) * 0.5;
    const CGPoint centre = {b.origin.x + b.size.width * 0.5, b.origin.y + b.size.height * 0.5};
    context->saveGState();
    // The draw flags carry the end colours on past both ends of the line, so this clip keeps the
    // paint inside the bounds.
    context->clipToRect(b);
    context->drawLinearGradient(gradient, {centre.x - dx * half, centre.y - dy * half},
                                {centre.x + dx * half, centre.y + dy * half},
                                kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    context->restoreGState();
}

NSObjectValue GradientView::valueForKey(const std::string& key) const
{
    const auto colour = [](const NSColorRef& color) {
        return color ? NSObjectValue(std::const_pointer_cast<NSColor>(color)) : NSObjectValue();
    };
    if (key == "startingColor")
        return colour(m_startingColor);
    if (key == "endingColor")
        return colour(m_endingColor);
    if (key == "angle")
        return NSObjectValue(m_angle);
    return NSView::valueForKey(key);
}

bool GradientView::setValueForKey(const NSObjectValue& value, const std::string& key)
{
    if (key == "angle") {
        const NSNumber* number = value.number();
        if (!number)
            return false;
        setAngle(number->doubleValue());
        return true;
    }
    if (key != "startingColor" && key != "endingColor")
        return NSView::setValueForKey(value, key);
    NSColorRef color;
    // Null clears the colour. A value of another class is refused before a setter runs, so the old
    // colour stays.
    if (!value.isNull()) {
        color = value.objectOfClass<NSColor>();
        if (!color)
            return false;
    }
    if (key == "startingColor")
        setStartingColor(std::move(color));
    else
        setEndingColor(std::move(color));
    return true;
}
