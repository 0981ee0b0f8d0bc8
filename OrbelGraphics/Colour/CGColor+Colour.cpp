/*
 * Makes Core Graphics colours from fixed values, components, hexadecimal text or random numbers,
 * and reads or compares existing ones. The makers end in the platform's generic gray or generic
 * RGB create functions, and the hexadecimal form first passes through RGBAComponents. The free
 * functions take a colour by reference; where a platform function wants a shared reference
 * instead, borrowed lends it for that call.
 */
#include "OrbelGraphics/Colour/CGColor+Colour.h"

#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"
#include "OrbelGraphics/Drawing/BorrowedReference.h"

CGColorRef CGColors::black()
{
    return CGColorCreateGenericGray(0, 1);
}
CGColorRef CGColors::blue()
{
    return CGColorCreateGenericRGB(0, 0, 1, 1);
}
CGColorRef CGColors::brown()
{
    return CGColorCreateGenericRGB(0.6, 0.4, 0.2, 1);
}
CGColorRef CGColors::clear()
{
    // Black with alpha 0, so it differs from black() only in its alpha.
    return CGColorCreateGenericGray(0, 0);
}
CGColorRef CGColors::cyan()
{
    return CGColorCreateGenericRGB(0, 1, 1, 1);
}
CGColorRef CGColors::darkGray()
{
    // Written with decimal points because 1 / 3 in integers would be 0, which is black.
    return CGColorCreateGenericGray(1.0 / 3.0, 1);
}
CGColorRef CGColors::gray()
{
    return CGColorCreateGenericGray(0.5, 1);
}
CGColorRef CGColors::green()
{
    return CGColorCreateGenericRGB(0, 1, 0, 1);
}
CGColorRef CGColors::lightGray()
{
    return CGColorCreateGenericGray(2.0 / 3.0, 1);
}
CGColorRef CGColors::magenta()
{
    return CGColorCreateGenericRGB(1, 0, 1, 1);
}
CGColorRef CGColors::orange()
{
    return CGColorCreateGenericRGB(1, 0.5, 0, 1);
}
CGColorRef CGColors::purpleColor()
{
    return CGColorCreateGenericRGB(0.5, 0, 0.5, 1);
}
CGColorRef CGColors::red()
{
    return CGColorCreateGenericRGB(1, 0, 0, 1);
}
CGColorRef CGColors::white()
{
    return CGColorCreateGenericGray(1, 1);
}
CGColorRef CGColors::yellow()
{
    return CGColorCreateGenericRGB(1, 1, 0, 1);
}

CGColorRef CGColors::colorWithHexString(const std::string& text)
{
    const auto components = RGBAComponents::fromHexString(text);
    // Rejected text gives a null colour, so callers must test the result before they dereference
    // it.
    return components ? colorWithRGBAComponents(*components) : nullptr;
}

CGColorRef CGColors::colorWithRGBAComponents(const RGBAComponents& components)
{
    return CGColorCreateGenericRGB(components.r, components.g, components.b, components.a);
}

CGColorRef CGColors::colorWithRGBA(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    return CGColorCreateGenericRGB(red, green, blue, alpha);
}

CGColorRef CGColors::colorWithGray(CGFloat gray, CGFloat alpha)
{
    return CGColorCreateGenericGray(gray, alpha);
}

CGColorRef CGColors::randomColor()
{
    // Three separate draws, one for each component, so the result is not limited to grays.
    const CGFloat red = OrbelFoundation::randomUnitValue<CGFloat>();
    const CGFloat green = OrbelFoundation::randomUnitValue<CGFloat>();
    const CGFloat blue = OrbelFoundation::randomUnitValue<CGFloat>();
    return CGColorCreateGenericRGB(red, green, blue, 1);
}

// The platform's functions take shared colours and keep none of them: the caller's colour is lent.
CGColorRef copy(const CGColor& color)
{
    return CGColorCreateCopy(borrowed(color));
}

CGColorRef copyWithAlpha(const CGColor& color, CGFloat alpha)
{
    return CGColorCreateCopyWithAlpha(borrowed(color), alpha);
}

CGColorSpaceRef colorSpace(const CGColor& color)
{
    return color.colorSpace();
}

CGFloat alphaComponents(const CGColor& color)
{
    return color.alpha();
}

std::vector<CGFloat> componentsValues(const CGColor& color)
{
    return color.components();
}

std::size_t componentsCount(const CGColor& color)
{
    // Alpha is counted too, so a generic RGB colour gives 4 and a generic gray one 2.
    return color.components().size();
}

bool operator==(const CGColor& a, const CGColor& b)
{
    // Goes to the platform's comparison of contents, so two separately made colours can be equal.
    // Colours from different spaces are not: white() is gray and differs from colorWithRGBA(1, 1,
    // 1).
    return CGColorEqualToColor(borrowed(a), borrowed(b));
}
