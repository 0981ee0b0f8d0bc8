#pragma once

#include "Platform/CoreMedia/CMFormatDescription.h"

// What the graphics library adds to format descriptions: the clean aperture of a picture's
// description, in pixels.

// With its origin at the bottom left of the picture.
inline CGRect aperture(const CMFormatDescriptionRef& description)
{
    return CMVideoFormatDescriptionGetCleanAperture(description, false);
}

// With its origin at the top left of the picture.
inline CGRect flippedAperture(const CMFormatDescriptionRef& description)
{
    return CMVideoFormatDescriptionGetCleanAperture(description, true);
}
