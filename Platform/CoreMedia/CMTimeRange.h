#pragma once

#include "Platform/CoreMedia/CMTime.h"

#include <string>

// A span of media time: a start and a duration.
struct CMTimeRange {
    CMTime start;
    CMTime duration;
};

inline constexpr CMTimeRange kCMTimeRangeZero{kCMTimeZero, kCMTimeZero};
inline constexpr CMTimeRange kCMTimeRangeInvalid{kCMTimeInvalid, kCMTimeInvalid};

// Valid when both times are valid, the duration is neither negative nor indefinite and both
// epochs are 0 for the duration.
bool CMTIMERANGE_IS_VALID(const CMTimeRange& range);
inline bool CMTIMERANGE_IS_INVALID(const CMTimeRange& range)
{
    return !CMTIMERANGE_IS_VALID(range);
}
bool CMTIMERANGE_IS_INDEFINITE(const CMTimeRange& range);
bool CMTIMERANGE_IS_EMPTY(const CMTimeRange& range);

CMTimeRange CMTimeRangeMake(const CMTime& start, const CMTime& duration);
CMTimeRange CMTimeRangeFromTimeToTime(const CMTime& start, const CMTime& end);
// start + duration.
CMTime CMTimeRangeGetEnd(const CMTimeRange& range);
// The time moved into [start, end]; an invalid range or time gives the invalid time.
CMTime CMTimeClampToRange(const CMTime& time, const CMTimeRange& range);
// start <= time < end.
bool CMTimeRangeContainsTime(const CMTimeRange& range, const CMTime& time);
bool CMTimeRangeContainsTimeRange(const CMTimeRange& range, const CMTimeRange& other);
// The overlap, or an empty range at the later start when the ranges do not meet.
CMTimeRange CMTimeRangeGetIntersection(const CMTimeRange& range, const CMTimeRange& other);
// The smallest range that holds both.
CMTimeRange CMTimeRangeGetUnion(const CMTimeRange& range, const CMTimeRange& other);
bool CMTimeRangeEqual(const CMTimeRange& range, const CMTimeRange& other);
std::string CMTimeRangeCopyDescription(const CMTimeRange& range);
