#pragma once

// Private to the media engine: decoded pictures to CGImage, with the picture's own colour
// matrix and range, scaled and turned as asked.

#include "Platform/AVFoundation/Engine/FFmpegPtr.h"
#include "Platform/CoreGraphics/CGImage.h"

namespace MediaEngine {

// A turn and mirror that keep the picture's pixels on the grid: quarter turns clockwise (as
// shown on screen), then a left-right mirror.
struct PictureTurn {
    int clockwiseQuarterTurns = 0; // 0 to 3
    bool mirrored = false;
    bool swapsSides() const { return clockwiseQuarterTurns % 2 != 0; }
};

class FrameConverter {
public:
    // The picture `frame` holds, `width` × `height` pixels before the turn (the scaled stored
    // picture), then turned. nullptr when the frame cannot be converted.
    CGImageRef convert(const AVFrame* frame, int width, int height, PictureTurn turn);

private:
    SwsPtr m_context;
};

} // namespace MediaEngine
