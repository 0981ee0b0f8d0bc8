/*
 * Reads and writes a colour well through graphics colours; a well without a colour reads as null.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSColorWell+Extension.h"

CGColorRef cgcolor(const NSColorWell& well)
{
    const NSColorRef color = well.color();
    return color ? color->CGColor() : nullptr;
}

void setCgcolor(NSColorWell& well, const CGColorRef& color)
{
    if (NSColorRef made = NSColor::colorWithCGColor(color))
        well.setColor(std::move(made));
}
