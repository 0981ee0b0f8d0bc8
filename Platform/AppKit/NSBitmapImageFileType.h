#pragma once

#include "Platform/Foundation/NSObjCRuntime.h"

// The image file formats a bitmap can be written in.
enum class NSBitmapImageFileType : NSUInteger {
    TIFF = 0,
    BMP = 1,
    GIF = 2,
    JPEG = 3,
    PNG = 4,
    JPEG2000 = 5,
};
