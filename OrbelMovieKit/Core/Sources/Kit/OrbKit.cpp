#include "OrbelMovieKit/Core/Sources/Kit/OrbKit.h"

#include <memory>

const NSBundle& OrbKit::bundle()
{
    // Kept for the whole run: texts may be looked up from any thread until the process ends.
    static const std::shared_ptr<NSBundle> bundle = NSBundle::bundleWithPath(":/OrbelMovieKit");
    return *bundle;
}
