#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreImage/CIImage.h"

// Renders described pictures into bitmaps.
class CIContext {
public:
    // The part `rect` of the picture's space (y up) as a bitmap of the rectangle's size in
    // whole pixels. Transforms that only mirror and move by whole pixels copy pixels exactly;
    // others are drawn with smoothing. nullptr for an empty image or rectangle.
    CGImageRef createCGImage(const CIImage& image, CGRect rect) const;
};
