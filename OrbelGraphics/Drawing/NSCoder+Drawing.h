#pragma once

// Images in keyed archives, as PNG data.

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/NSCoder.h"

#include <string>

// Writes the image's PNG data under the key. With no image, or when no PNG data can be made,
// nothing is written and the key stays absent.
void encodeCGImageAsPNG(NSCoder& coder, const CGImageRef& image, const std::string& key);
// The image of the data under the key; nullptr when the key is absent, holds another kind of
// value, or data that is no image.
CGImageRef decodeCGImagePNGForKey(NSCoder& coder, const std::string& key);
