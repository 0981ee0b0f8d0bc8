/*
 * Holds a control's value to colours and paints it as a swatch: the constructors start it white,
 * and both setters ignore what is not a colour.
 */
#include "Platform/AppKit/NSColorWell.h"

#include "Platform/CoreGraphics/CGContext.h"

NSColorWell::NSColorWell(QWidget* parent) : NSControl(parent)
{
    NSControl::setObjectValue(NSObjectValue(std::const_pointer_cast<NSColor>(NSColor::whiteColor())));
}

NSColorWell::NSColorWell(CGRect frame) : NSControl(frame)
{
    NSControl::setObjectValue(NSObjectValue(std::const_pointer_cast<NSColor>(NSColor::whiteColor())));
}

NSColorRef NSColorWell::color() const
{
    return objectValue().objectOfClass<NSColor>();
}

void NSColorWell::setColor(NSColorRef color)
{
    // The base is named because the override calls setColor: an unqualified call would recurse
    // without end.
    if (color)
        NSControl::setObjectValue(NSObjectValue(std::const_pointer_cast<NSColor>(std::move(color))));
}

void NSColorWell::setObjectValue(const NSObjectValue& value)
{
    if (const auto color = value.objectOfClass<NSColor>())
        setColor(color);
}

void NSColorWell::drawRect(CGRect)
{
    CGContextRef context = CGContextGetCurrent();
    if (!context)
        return;
    const CGRect frame = bounds();
    context->setGrayFillColor(0.55, 1);
    context->fillRect(frame);
    if (const NSColorRef current = color()) {
        context->setFillColorWithColor(current->CGColor());
        // A 40 by 20 well shows 34 by 14 of colour inside a gray edge.
        context->fillRect(CGRectInset(frame, 3, 3));
    }
}
