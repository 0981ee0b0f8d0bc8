#pragma once

#include "Platform/AppKit/NSImage.h"
#include "Platform/Foundation/NSBundle.h"

#include <string>

// The platform's imageForResource: the image resource of that name (without extension) in the
// bundle, an SVG drawing first, then a PNG; nullptr when the bundle holds neither.
NSImageRef imageForResource(const NSBundle& bundle, const std::string& name);
