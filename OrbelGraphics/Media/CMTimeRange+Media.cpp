/*
 * Forwards range construction, clamping, containment, intersection and union to the platform's
 * CMTimeRange functions, and cuts a range into equal parts through CMTimeSplit.
 */
#include "OrbelGraphics/Media/CMTimeRange+Media.h"

CMTimeRange makeTimeRange(const CMTime& duration)
{
    return CMTimeRangeMake(kCMTimeZero, duration);
}
CMTimeRange makeTimeRange(const CMTime& start, const CMTime& duration)
{
    return CMTimeRangeMake(start, duration);
}
// The range comes first here but second in the platform call.
CMTime clampTime(const CMTimeRange& range, const CMTime& time)
{
    return CMTimeClampToRange(time, range);
}
bool containsTime(const CMTimeRange& range, const CMTime& time)
{
    return CMTimeRangeContainsTime(range, time);
}
bool containsTimeRange(const CMTimeRange& range, const CMTimeRange& other)
{
    return CMTimeRangeContainsTimeRange(range, other);
}
CMTimeRange intersection(const CMTimeRange& range, const CMTimeRange& other)
{
    return CMTimeRangeGetIntersection(range, other);
}
CMTimeRange unionRange(const CMTimeRange& range, const CMTimeRange& other)
{
    return CMTimeRangeGetUnion(range, other);
}
// A range starting at 10 s and lasting 4 s, split in 2, gives 11 s and 13 s.
CMTimeSplit split(const CMTimeRange& range, std::int64_t count)
{
    return CMTimeSplit(range.start, range.duration, count);
}
