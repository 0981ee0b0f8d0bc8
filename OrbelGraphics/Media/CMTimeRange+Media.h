#pragma once

#include "OrbelGraphics/Media/CMTime+Media.h"
#include "Platform/CoreMedia/CMTimeRange.h"

// What the graphics library adds to time ranges. The named ranges are the platform
// constants kCMTimeRangeZero and kCMTimeRangeInvalid.

// The range from time zero lasting the duration.
CMTimeRange makeTimeRange(const CMTime& duration);
CMTimeRange makeTimeRange(const CMTime& start, const CMTime& duration);

CMTime clampTime(const CMTimeRange& range, const CMTime& time);
bool containsTime(const CMTimeRange& range, const CMTime& time);
bool containsTimeRange(const CMTimeRange& range, const CMTimeRange& other);
CMTimeRange intersection(const CMTimeRange& range, const CMTimeRange& other);
CMTimeRange unionRange(const CMTimeRange& range, const CMTimeRange& other);

// The middles of n equal parts of the range, lazily; neither end is ever given. Nothing when
// n <= 0.
CMTimeSplit split(const CMTimeRange& range, std::int64_t count);
