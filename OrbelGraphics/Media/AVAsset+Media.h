#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/Orientation.h"
#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <string>
#include <vector>

// What the graphics library adds to assets: the picture's stored size, its display transform
// and orientation, taken from the video tracks.

// The largest width and the largest height over the video tracks, compared separately; the
// zero size without video. No transform is applied: a movie stored sideways keeps its stored
// sides.
CGSize computeNaturalSize(const AVAsset& asset);
// The preferred transform of the last video track whose transform is not the identity; the
// identity when there is none.
CGAffineTransform computeNaturalTransform(const AVAsset& asset);
// The orientation of the natural transform (a, b, c, d compared exactly; the translation plays
// no part): (0, 1, -1, 0) is Left, (0, -1, 1, 0) Right, (-1, 0, 0, -1) Down, anything else Up.
Orientation computeNaturalOrientation(const AVAsset& asset);
Orientation orientationForTransform(const CGAffineTransform& transform);

// The extensions (lower case, no dot) of the movie and sound files the system offers.
const std::vector<std::string>& AVVideoFilesExtension();
const std::vector<std::string>& AVAudioFilesExtension();
