#pragma once

#include "Platform/CoreGraphics/CGImage.h"

#include <cstddef>
#include <cstdint>

// The frame index drawn into the indexed fixture movies (Fixtures.h), read back from pixels.
//
// The drawing fills the whole stored picture with a grid of 8 columns by 6 rows of cells, each
// black (luma 16) or white (luma 235): the top-left cell is white and the three other corners black
// (the start marker, which also tells the orientation); the 44 other cells, in reading order, hold
// 22 bits of the index, least significant first, each as a pair (bit, inverted bit). The reader
// samples the middle of every cell and compares cells with each other, never with fixed levels, so
// it survives H.264 compression, scaling down (to cells of about 3 pixels), colour conversion with
// either range, and letterbox-free resizing that changes the aspect ratio. Every marker and every
// pair must agree, so a picture that is not such a frame (blank, another movie, a wrong turn)
// answers -1 instead of a number.
//
// The picture must be the whole frame: a frame drawn inside a larger picture (with bars or a margin)
// does not read.
namespace OrbelTest {

// Reads the frame index drawn into a picture; -1 when no index can be read.
// `argb`: native-endian 0xAARRGGBB words (as CGImage holds them), `bytesPerRow` apart, first row on
// top. The picture is read as stored, without rotation.
int frameIndexFromPixels(const std::uint32_t* argb, std::size_t width, std::size_t height, std::size_t bytesPerRow);

// The same for a picture that shows the stored frame turned clockwise by `clockwiseDegrees`
// (0, 90, 180 or 270; anything else answers -1), such as a grab of Rotated90 that honours the
// display matrix (FixtureFacts::rotationDegrees).
int frameIndexFromPixels(const std::uint32_t* argb, std::size_t width, std::size_t height, std::size_t bytesPerRow,
                         int clockwiseDegrees);

int frameIndexFromPixels(const CGImage& image, int clockwiseDegrees = 0);
int frameIndexFromPixels(const CGImageRef& image, int clockwiseDegrees = 0); // -1 for nullptr

// For a picture whose turn is not known: tries the four quarter turns (the start marker allows at
// most one) and answers the index with the clockwise turn that the picture shows.
struct FrameIndexReading {
    int frameIndex = -1; // -1 when no turn reads
    int clockwiseDegrees = 0; // 0, 90, 180 or 270 when frameIndex >= 0
};

FrameIndexReading frameIndexInAnyOrientation(const std::uint32_t* argb, std::size_t width, std::size_t height,
                                             std::size_t bytesPerRow);
FrameIndexReading frameIndexInAnyOrientation(const CGImageRef& image);

} // namespace OrbelTest
