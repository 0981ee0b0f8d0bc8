#include "OrbelMovieKit/Core/Sources/Kit/OMKit.h"

#include <memory>

const NSBundle& OMKit::bundle()
{
    // Kept for the whole run: texts may be looked up from any thread until the process ends.
    static const std::shared_ptr<NSBundle> bundle = NSBundle::bundleWithPath(":/OrbelMovieKit");
    return *bundle;
}
