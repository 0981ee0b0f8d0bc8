#pragma once

#include "Platform/CoreMedia/CMTime.h"

// Exact rational arithmetic behind the time functions, shared with the media engine, which
// converts between stream time bases and media times with the same rules.
namespace CMTimeMath {

using Int128 = __int128;

// n / d rounded by the method (d may be negative; d must not be 0).
Int128 roundedQuotient(Int128 n, Int128 d, CMTimeRoundingMethod method);
Int128 gcd(Int128 a, Int128 b);

// The time whose value is num / den units of 1/timescale, rounded by the method; a value that
// does not fit moves to a coarser scale, and one that fits none becomes an infinity.
CMTime timeFromValue(Int128 num, Int128 den, CMTimeScale timescale, CMTimeEpoch epoch, CMTimeRoundingMethod method,
                     bool alreadyRounded);
// The time of num / den seconds at the time scale, rounded by the method.
CMTime timeFromRational(Int128 num, Int128 den, CMTimeScale timescale, CMTimeEpoch epoch, CMTimeRoundingMethod method,
                        bool alreadyRounded);

} // namespace CMTimeMath
