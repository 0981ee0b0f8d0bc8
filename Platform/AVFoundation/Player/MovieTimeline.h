#pragma once

// Private to the playback engine: the movie's span and the time base of its pictures, and the
// conversions between ticks of that base and movie times.
//
// Decode thread only: set when the movie opens, read by the parts of the engine that run there.

#include "Platform/AVFoundation/Engine/MediaProbe.h"
#include "Platform/AVFoundation/Player/PlaybackClock.h"
#include "Platform/CoreMedia/CMTime.h"
#include "Platform/CoreMedia/CMTimeMath.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace PlayerEngine {

inline std::int64_t saturatedTicks(CMTimeMath::Int128 value)
{
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 4;
    return static_cast<std::int64_t>(std::clamp<CMTimeMath::Int128>(value, -limit, limit));
}

struct MovieTimeline {
    CMTime origin = kCMTimeZero;
    CMTime durationTime = kCMTimeIndefinite;
    std::int64_t durationNs = kFarNanoseconds;
    int timeBaseNum = 1;
    int timeBaseDen = 1;
    std::int64_t frameTicks = 1;

    CMTime timeOfTicks(std::int64_t ticks) const
    {
        return CMTimeSubtract(MediaEngine::timeFromTicks(ticks, timeBaseNum, timeBaseDen), origin);
    }
    std::int64_t nanosecondsOfTicks(std::int64_t ticks) const { return nanosecondsOf(timeOfTicks(ticks)); }
    std::int64_t ticksOfTime(const CMTime& time) const
    {
        return MediaEngine::ticksFromTime(CMTimeAdd(time, origin), timeBaseNum, timeBaseDen);
    }
    std::int64_t ticksOfNanoseconds(std::int64_t ns) const { return ticksOfTime(timeOfNanoseconds(ns)); }

    CMTime clampToMovie(const CMTime& time) const
    {
        CMTime t = CMTimeMaximum(time, kCMTimeZero);
        if (CMTIME_IS_NUMERIC(durationTime))
            t = CMTimeMinimum(t, durationTime);
        return t;
    }
};

} // namespace PlayerEngine
