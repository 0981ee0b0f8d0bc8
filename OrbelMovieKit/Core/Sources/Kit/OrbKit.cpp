/*
 * Serves the movie library's bundle and its template images. Each image method is generated from
 * the list in the header and loads its picture through nsImageNamed.
 */
#include "OrbelMovieKit/Core/Sources/Kit/OrbKit.h"

#include "Platform/AppKit/NSBundle+Images.h"
#include "Platform/Foundation/Console.h"

#include <memory>

const NSBundle& OrbKit::bundle()
{
    // Kept for the whole run: texts may be looked up from any thread until the process ends.
    static const std::shared_ptr<NSBundle> bundle = NSBundle::bundleWithPath(":/OrbelMovieKit");
    return *bundle;
}

NSImageRef OrbKit::nsImageNamed(const std::string& name)
{
    NSImageRef image = imageForResource(bundle(), name);
    // A missing image is fatal, so callers need no check for null.
    if (!image)
        fatalError("Image named " + name + " was not found");
    return image;
}

// The local static gives each method one load, which C++ guarantees even when threads race.
#define ORBKIT_DEFINE_IMAGE(member, name)                                                                              \
    const NSImageRef& OrbKit::member()                                                                                 \
    {                                                                                                                  \
        static const NSImageRef image = nsImageNamed(name);                                                            \
        return image;                                                                                                  \
    }
// The entry for playTemplate, for example, becomes OrbKit::playTemplate(), which loads
// "PlayTemplate".
ORBKIT_TEMPLATE_IMAGES(ORBKIT_DEFINE_IMAGE)
#undef ORBKIT_DEFINE_IMAGE
