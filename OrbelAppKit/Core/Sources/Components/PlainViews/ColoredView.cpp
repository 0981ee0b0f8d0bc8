/*
 * Paints its bounds with a stored colour each time it draws. Setting the colour, directly or by
 * key, goes through setBackgroundColor and so requests a redraw.
 */
#include "OrbelAppKit/Core/Sources/Components/PlainViews/ColoredView.h"

#include "OrbelGraphics/Drawing/CGContext+Drawing.h"

void ColoredView::setBackgroundColor(NSColorRef color)
{
    m_backgroundColor = std::move(color);
    setNeedsDisplay(true);
}

void ColoredView::drawRect(CGRect dirtyRect)
{
    NSView::drawRect(dirtyRect);
    CGContextRef context = CGContexts::getCurrentGraphicsContext();
    if (!m_backgroundColor || !context)
        return;
    // The copy blend mode would otherwise stay in the context and affect whatever is drawn there
    // next.
    context->saveGState();
    context->setBlendMode(kCGBlendModeCopy);
    context->setFillColorWithColor(m_backgroundColor->CGColor());
    context->fillRect(bounds());
    context->restoreGState();
}

NSObjectValue ColoredView::valueForKey(const std::string& key) const
{
    // The stored colour is a pointer to const, which the cast lifts for the value object.
    if (key == "backgroundColor")
        return m_backgroundColor ? NSObjectValue(std::const_pointer_cast<NSColor>(m_backgroundColor)) : NSObjectValue();
    return NSView::valueForKey(key);
}

bool ColoredView::setValueForKey(const NSObjectValue& value, const std::string& key)
{
    if (key != "backgroundColor")
        return NSView::setValueForKey(value, key);
    // Null clears the colour, whereas an object of another class is refused below and leaves the
    // present colour in place.
    if (value.isNull()) {
        setBackgroundColor(nullptr);
        return true;
    }
    auto color = value.objectOfClass<NSColor>();
    if (!color)
        return false;
    setBackgroundColor(std::move(color));
    return true;
}
