/*
 * Gets each font in two steps: the control size is turned into a point size, and the system font
 * is then made at that size.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSFont+Extension.h"

NSFontRef NSFontSystemFontForRegularControlSize()
{
    return NSSystemFontOfSize(NSFontSystemFontSizeForControlSize(NSControlSize::Regular));
}

NSFontRef NSFontSystemFontForSmallControlSize()
{
    return NSSystemFontOfSize(NSFontSystemFontSizeForControlSize(NSControlSize::Small));
}

NSFontRef NSFontSystemFontForMiniControlSize()
{
    return NSSystemFontOfSize(NSFontSystemFontSizeForControlSize(NSControlSize::Mini));
}
