/*
 * Turns a named image into a rendered bitmap, or ends the program.
 */
#include "Kadrix/Core/Sources/Document/NSImage+Application.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSImage+Extension.h"
#include "Platform/Foundation/Console.h"

CGImageRef requiredApplicationImage(const std::string& name)
{
    const NSImageRef image = NSImage::imageNamed(name);
    // Null covers both a failed lookup and an invalid image, so one check suffices.
    CGImageRef rendered = image && image->isValid() ? toCGImage(*image) : nullptr;
    if (!rendered)
        fatalError("The image \"" + name + "\" is missing");
    return rendered;
}
