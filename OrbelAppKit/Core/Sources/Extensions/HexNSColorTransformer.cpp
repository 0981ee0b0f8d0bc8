/*
 * Converts between hexadecimal strings and colours for bindings, with the parsing and formatting
 * left to the NSColor+Hex functions.
 */
#include "OrbelAppKit/Core/Sources/Extensions/HexNSColorTransformer.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSColor+Hex.h"

void HexNSColorTransformer::registerIfNeeded()
{
    // Checking first makes repeated calls harmless: an earlier registration is not replaced.
    if (valueTransformerForName(name))
        return;
    setValueTransformer(std::make_shared<HexNSColorTransformer>(), name);
}

NSObjectValue HexNSColorTransformer::transformedValue(const NSObjectValue& value) const
{
    // A string that does not parse yields a null colour here and does not fall through to black.
    if (const std::string* text = value.string())
        return NSObjectValue(std::const_pointer_cast<NSColor>(NSColorFromHexString(*text)));
    return NSObjectValue(std::const_pointer_cast<NSColor>(NSColor::blackColor()));
}

NSObjectValue HexNSColorTransformer::reverseTransformedValue(const NSObjectValue& value) const
{
    if (const auto color = value.objectOfClass<NSColor>())
        return hexString(*color);
    return hexString(*NSColor::blackColor());
}
