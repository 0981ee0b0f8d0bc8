#pragma once

#include "Platform/CoreImage/CIImage.h"

// The image mirrored left to right within its extent's width w: (x, y) goes to (w - x, y).
// Only the extent's size enters, so an image whose extent starts at the origin keeps it.
CIImage horizontallyMirroredImage(const CIImage& image);
// The image mirrored top to bottom within its extent's height h: (x, y) goes to (x, h - y).
CIImage verticallyMirroredImage(const CIImage& image);
