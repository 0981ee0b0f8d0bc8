/*
 * Converts between colours and hexadecimal text, using RGBAComponents for both parsing and
 * formatting.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSColor+Hex.h"

#include "OrbelGraphics/Colour/RGBAComponents.h"

NSColorRef NSColorFromHexString(const std::string& text)
{
    const auto components = RGBAComponents::fromHexString(text);
    if (!components)
        return nullptr;
    return NSColor::colorWithRed(components->r, components->g, components->b, components->a);
}

std::string hexString(const NSColor& color)
{
    // The zeros are placeholders that getRed overwrites through the pointers before the text is
    // made.
    RGBAComponents components(0, 0, 0, 0);
    color.getRed(&components.r, &components.g, &components.b, &components.a);
    return components.hexString();
}
