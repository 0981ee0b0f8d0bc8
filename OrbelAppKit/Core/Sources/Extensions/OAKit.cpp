#include "OrbelAppKit/Core/Sources/Extensions/OAKit.h"

std::shared_ptr<NSBundle> OAKit::bundle()
{
    // One bundle for the whole run, so its string table is read once.
    static const std::shared_ptr<NSBundle> bundle = NSBundle::bundleWithPath(":/OrbelAppKit");
    return bundle;
}
