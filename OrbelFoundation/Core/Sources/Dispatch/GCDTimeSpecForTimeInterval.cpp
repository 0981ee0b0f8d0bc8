/*
 * Splits seconds into whole seconds and nanoseconds, leaving early for values that the cast to
 * time_t cannot take.
 */
#include "OrbelFoundation/Core/Sources/Dispatch/GCDTimeSpecForTimeInterval.h"

#include <cmath>
#include <limits>

timespec GCDTimeSpecForTimeInterval(double seconds)
{
    timespec spec{};
    if (std::isnan(seconds))
        return spec;
    double whole = 0;
    // Both parts keep the sign of the input: 2.25 splits into 2 and 0.25, which ends as 250000000
    // ns.
    const double fraction = std::modf(seconds, &whole);
    // time_t is 64 bits: 2^63 is the first whole number beyond it.
    constexpr double limit = 9223372036854775808.0;
    // An infinite input has an infinite whole part, so it saturates here or in the next test.
    if (whole >= limit) {
        spec.tv_sec = std::numeric_limits<time_t>::max();
        return spec;
    }
    if (whole < -limit) {
        spec.tv_sec = std::numeric_limits<time_t>::min();
        return spec;
    }
    spec.tv_sec = static_cast<time_t>(whole);
    spec.tv_nsec = static_cast<long>(fraction * 1e9);
    return spec;
}
