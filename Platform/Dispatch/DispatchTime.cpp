/*
 * Turns requested moments into nanoseconds of the monotonic clock, clamping where 64 bits would
 * overflow. Finite results stay within 1 to 2^63 - 1, because 0 and the all-ones value are the
 * markers for now and never. A wall-clock moment is reduced to its distance from the present and
 * then handled as a relative time; timePoint() turns the number back into a clock value for
 * waiting.
 */
#include "Platform/Dispatch/DispatchTime.h"

#include "Platform/Dispatch/DispatchInternal.h"

#include <chrono>
#include <limits>

namespace {

constexpr std::int64_t latestFinite = std::numeric_limits<std::int64_t>::max();

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which end
    // was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return product;
}

std::int64_t wallNowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

dispatch_time_t dispatch_time_now_nanoseconds()
{
    const std::int64_t ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    return ns < 1 ? 1 : static_cast<dispatch_time_t>(ns);
}

dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t delta)
{
    if (when == DISPATCH_TIME_FOREVER)
        return DISPATCH_TIME_FOREVER;
    const dispatch_time_t base = when == DISPATCH_TIME_NOW ? dispatch_time_now_nanoseconds() : when;
    if (base > static_cast<dispatch_time_t>(latestFinite))
        return DISPATCH_TIME_FOREVER;
    const auto start = static_cast<std::int64_t>(base);
    if (delta >= 0) {
        // Compared by subtraction, as start + delta could itself overflow.
        if (start > latestFinite - delta)
            return DISPATCH_TIME_FOREVER;
        return static_cast<dispatch_time_t>(start + delta);
    }
    // start >= 1, so 1 - start cannot overflow.
    if (delta < 1 - start)
        return 1;
    return static_cast<dispatch_time_t>(start + delta);
}

dispatch_time_t dispatch_walltime(const struct timespec* when, std::int64_t delta)
{
    const std::int64_t wallNow = wallNowNanoseconds();
    std::int64_t target = wallNow;
    if (when) {
        target = saturatingAdd(
            saturatingMultiply(static_cast<std::int64_t>(when->tv_sec), static_cast<std::int64_t>(NSEC_PER_SEC)),
            static_cast<std::int64_t>(when->tv_nsec));
    }
    // Both lie within the 64-bit range, so the difference saturates at worst.
    std::int64_t offset = 0;
    if (__builtin_sub_overflow(target, wallNow, &offset))
        offset = target > wallNow ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    // With the wall clock at 1000 s, when at 1005 s and a delta of -2 s, offset is 5 s and the
    // result lies 3 s from now.
    return dispatch_time(DISPATCH_TIME_NOW, saturatingAdd(offset, delta));
}

namespace DispatchInternal {

// DISPATCH_TIME_FOREVER becomes the latest finite moment; cast directly it would be -1, a time in
// the past, and a wait until then would end at once.
std::chrono::steady_clock::time_point timePoint(dispatch_time_t when)
{
    // Finite times are at most 2^63 - 1 nanoseconds.
    const dispatch_time_t bounded =
        when > static_cast<dispatch_time_t>(latestFinite) ? static_cast<dispatch_time_t>(latestFinite) : when;
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(static_cast<std::int64_t>(bounded)));
}

} // namespace DispatchInternal
