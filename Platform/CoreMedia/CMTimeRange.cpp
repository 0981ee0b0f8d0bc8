/*
 * Builds, tests and combines spans of media time on top of the CMTime functions. Queries and
 * combinations check validity first and then work on start and end, where the end is derived by
 * CMTimeRangeGetEnd and not stored. Results go back to start and duration through
 * CMTimeRangeFromTimeToTime.
 */
#include "Platform/CoreMedia/CMTimeRange.h"

// An indefinite or positive infinite duration passes; a negative one, finite or infinite, does
// not.
bool CMTIMERANGE_IS_VALID(const CMTimeRange& range)
{
    if (!CMTIME_IS_VALID(range.start) || !CMTIME_IS_VALID(range.duration) || range.duration.epoch != 0)
        return false;
    if (CMTIME_IS_NEGATIVE_INFINITY(range.duration))
        return false;
    return !CMTIME_IS_NUMERIC(range.duration) || range.duration.value >= 0;
}

bool CMTIMERANGE_IS_INDEFINITE(const CMTimeRange& range)
{
    return CMTIMERANGE_IS_VALID(range) && (CMTIME_IS_INDEFINITE(range.start) || CMTIME_IS_INDEFINITE(range.duration));
}

// Comparing with kCMTimeZero accepts zero at any scale, such as 0/600.
bool CMTIMERANGE_IS_EMPTY(const CMTimeRange& range)
{
    return CMTIMERANGE_IS_VALID(range) && CMTimeCompare(range.duration, kCMTimeZero) == 0;
}

CMTimeRange CMTimeRangeMake(const CMTime& start, const CMTime& duration)
{
    return {start, duration};
}

// An end before the start yields a negative duration, which CMTIMERANGE_IS_VALID rejects.
CMTimeRange CMTimeRangeFromTimeToTime(const CMTime& start, const CMTime& end)
{
    return {start, CMTimeSubtract(end, start)};
}

CMTime CMTimeRangeGetEnd(const CMTimeRange& range)
{
    if (!CMTIMERANGE_IS_VALID(range))
        return kCMTimeInvalid;
    return CMTimeAdd(range.start, range.duration);
}

// Unlike in CMTimeRangeContainsTime, the end itself is a possible result.
CMTime CMTimeClampToRange(const CMTime& time, const CMTimeRange& range)
{
    if (!CMTIMERANGE_IS_VALID(range) || !CMTIME_IS_VALID(time))
        return kCMTimeInvalid;
    if (CMTimeCompare(time, range.start) < 0)
        return range.start;
    const CMTime end = CMTimeRangeGetEnd(range);
    if (CMTimeCompare(time, end) > 0)
        return end;
    return time;
}

// The end is excluded, so an empty range contains no time, not even its start.
bool CMTimeRangeContainsTime(const CMTimeRange& range, const CMTime& time)
{
    if (!CMTIMERANGE_IS_VALID(range) || !CMTIME_IS_VALID(time))
        return false;
    return CMTimeCompare(time, range.start) >= 0 && CMTimeCompare(time, CMTimeRangeGetEnd(range)) < 0;
}

// Ends may coincide, so a range contains itself.
bool CMTimeRangeContainsTimeRange(const CMTimeRange& range, const CMTimeRange& other)
{
    if (!CMTIMERANGE_IS_VALID(range) || !CMTIMERANGE_IS_VALID(other))
        return false;
    return CMTimeCompare(other.start, range.start) >= 0
        && CMTimeCompare(CMTimeRangeGetEnd(other), CMTimeRangeGetEnd(range)) <= 0;
}

CMTimeRange CMTimeRangeGetIntersection(const CMTimeRange& range, const CMTimeRange& other)
{
    if (!CMTIMERANGE_IS_VALID(range) || !CMTIMERANGE_IS_VALID(other))
        return kCMTimeRangeInvalid;
    const CMTime start = CMTimeMaximum(range.start, other.start);
    const CMTime end = CMTimeMinimum(CMTimeRangeGetEnd(range), CMTimeRangeGetEnd(other));
    // Without this check, ranges lying apart would produce a negative duration. Ranges that merely
    // touch, such as 0 to 5 and 5 to 10, give an empty range at 5.
    if (CMTimeCompare(end, start) <= 0)
        return {start, kCMTimeZero};
    return CMTimeRangeFromTimeToTime(start, end);
}

// Any gap is covered too: 0 to 2 and 5 to 6 give 0 to 6.
CMTimeRange CMTimeRangeGetUnion(const CMTimeRange& range, const CMTimeRange& other)
{
    if (!CMTIMERANGE_IS_VALID(range) || !CMTIMERANGE_IS_VALID(other))
        return kCMTimeRangeInvalid;
    const CMTime start = CMTimeMinimum(range.start, other.start);
    const CMTime end = CMTimeMaximum(CMTimeRangeGetEnd(range), CMTimeRangeGetEnd(other));
    return CMTimeRangeFromTimeToTime(start, end);
}

// Validity is not checked, so two ranges made of invalid times are equal; 1/2 equals 300/600.
bool CMTimeRangeEqual(const CMTimeRange& range, const CMTimeRange& other)
{
    return CMTimeCompare(range.start, other.start) == 0 && CMTimeCompare(range.duration, other.duration) == 0;
}

std::string CMTimeRangeCopyDescription(const CMTimeRange& range)
{
    return "{" + CMTimeCopyDescription(range.start) + ", " + CMTimeCopyDescription(range.duration) + "}";
}
