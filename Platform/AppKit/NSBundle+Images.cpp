#include "Platform/AppKit/NSBundle+Images.h"

NSImageRef imageForResource(const NSBundle& bundle, const std::string& name)
{
    // A name is never a path: "../x" or "a/b" must not reach other resources.
    if (name.empty() || name.find('/') != std::string::npos)
        return nullptr;
    for (const char* extension : {"svg", "png"}) {
        if (const auto url = bundle.URLForResource(name, extension))
            if (NSImageRef image = NSImage::imageWithContentsOfURL(*url))
                return image;
    }
    return nullptr;
}
