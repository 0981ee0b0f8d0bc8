/*
 * Wraps a CGColorRef as an object. The named colours and the component factories build a new
 * object at each call, so colours are compared with isEqual rather than by pointer. Reading
 * components goes through an RGBA form, while equality and the hash use the wrapped colour itself.
 */
#include "Platform/AppKit/NSColor.h"

#include <cstdio>
#include <functional>

NSColorRef NSColor::colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    return std::make_shared<NSColor>(CGColorCreateGenericRGB(red, green, blue, alpha));
}

NSColorRef NSColor::colorWithWhite(CGFloat white, CGFloat alpha)
{
    return std::make_shared<NSColor>(CGColorCreateGenericGray(white, alpha));
}

NSColorRef NSColor::colorWithCGColor(const CGColorRef& color)
{
    return color ? std::make_shared<NSColor>(color) : nullptr;
}

NSColorRef NSColor::blackColor()
{
    return colorWithWhite(0, 1);
}
NSColorRef NSColor::whiteColor()
{
    return colorWithWhite(1, 1);
}
NSColorRef NSColor::clearColor()
{
    return colorWithWhite(0, 0);
}

void NSColor::getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const
{
    const CGColor::RGBA rgba = m_color->rgba();
    // A caller passes null for a component it does not want.
    if (red)
        *red = rgba.red;
    if (green)
        *green = rgba.green;
    if (blue)
        *blue = rgba.blue;
    if (alpha)
        *alpha = rgba.alpha;
}

std::string NSColor::description() const
{
    CGFloat r = 0, g = 0, b = 0, a = 0;
    getRed(&r, &g, &b, &a);
    char text[96];
    std::snprintf(text, sizeof text, "NSColor(%g, %g, %g, %g)", r, g, b, a);
    return text;
}

bool NSColor::isEqual(const NSObject& other) const
{
    const auto* color = dynamic_cast<const NSColor*>(&other);
    // Another kind of object fails the cast and compares unequal.
    return color && CGColorEqualToColor(m_color, color->m_color);
}

std::size_t NSColor::hash() const
{
    std::size_t h = 0;
    // Order counts: two components with hashes a and b give 31a + b.
    for (CGFloat component : m_color->components())
        h = h * 31 + std::hash<CGFloat>{}(component);
    return h;
}
