/*
 * Looks up platform appearances by their name constants; the lookup is repeated on each call, and
 * callers must be ready for null.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSAppearance+Extension.h"

std::shared_ptr<NSAppearance> NSAppearanceAqua()
{
    return NSAppearance::appearanceNamed(NSAppearanceNameAqua);
}

std::shared_ptr<NSAppearance> NSAppearanceVibrantDark()
{
    return NSAppearance::appearanceNamed(NSAppearanceNameVibrantDark);
}

std::shared_ptr<NSAppearance> NSAppearanceVibrantLight()
{
    return NSAppearance::appearanceNamed(NSAppearanceNameVibrantLight);
}
