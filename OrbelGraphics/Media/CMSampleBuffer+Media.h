#pragma once

#include "Platform/CoreMedia/CMSampleBuffer.h"

// What the graphics library adds to sample buffers.

// The buffer's format description; nullptr when it has none.
inline CMFormatDescriptionRef formatDescription(const CMSampleBuffer& buffer)
{
    return buffer.formatDescription();
}
