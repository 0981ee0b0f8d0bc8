/*
 * Turns a relative delay in seconds into an absolute dispatch time, sorting out the values that a
 * signed 64-bit integer cannot hold before the cast.
 */
#include "OrbelFoundation/Core/Sources/Dispatch/GCDDispatchTimeFromNowForSeconds.h"

#include "Platform/Dispatch/DispatchTime.h"

#include <cmath>

std::uint64_t GCDDispatchTimeFromNowForSeconds(double seconds)
{
    // 2^63 nanoseconds, exactly representable; every double below it converts to int64.
    constexpr double range = 9223372036854775808.0;
    const double nanoseconds = seconds * 1e9;
    // NaN would fail both range comparisons below and reach the cast, which is undefined for it.
    if (std::isnan(nanoseconds))
        return dispatch_time(DISPATCH_TIME_NOW, 0);
    if (nanoseconds >= range)
        return DISPATCH_TIME_FOREVER;
    if (nanoseconds < -range)
        return dispatch_time(DISPATCH_TIME_NOW, 0);
    return dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(nanoseconds));
}
