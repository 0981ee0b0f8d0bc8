#pragma once

#include "Platform/AVFoundation/AVAssetImageGenerator.h"

// The generator's picture at a time, or nullptr with exactly the error the generator gave
// (the actual time is dropped).
CGImageRef copyCGImageAtTime(AVAssetImageGenerator& generator, const CMTime& time, NSError* error);
