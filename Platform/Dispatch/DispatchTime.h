#pragma once

#include <cstdint>
#include <ctime>

// Dispatch times are nanoseconds on the monotonic clock (std::chrono::steady_clock).
// DISPATCH_TIME_NOW (0) stands for "the moment the time is used" and DISPATCH_TIME_FOREVER for
// "never". Every finite time that dispatch_time() answers lies strictly between the two and
// below 2^63, so it always converts to a steady_clock time point without overflow.
using dispatch_time_t = std::uint64_t;

inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
inline constexpr dispatch_time_t DISPATCH_TIME_FOREVER = ~std::uint64_t{0};

inline constexpr std::uint64_t NSEC_PER_SEC = 1000000000ull;
inline constexpr std::uint64_t NSEC_PER_MSEC = 1000000ull;
inline constexpr std::uint64_t NSEC_PER_USEC = 1000ull;
inline constexpr std::uint64_t USEC_PER_SEC = 1000000ull;

// `when` (DISPATCH_TIME_NOW for the current time) plus `delta` nanoseconds.
// Saturates: a result beyond the clock's range is DISPATCH_TIME_FOREVER, a result before the
// clock's origin is the earliest finite time (a moment in the past). FOREVER plus anything
// stays FOREVER.
dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t delta);

// A wall-clock moment (`when`, or the current wall-clock time when null) plus `delta`
// nanoseconds, converted to the monotonic clock at the moment of the call: a later change of
// the system clock does not move it. Saturates as dispatch_time() does.
dispatch_time_t dispatch_walltime(const struct timespec* when, std::int64_t delta);

// The current monotonic time in nanoseconds (never DISPATCH_TIME_NOW nor FOREVER).
dispatch_time_t dispatch_time_now_nanoseconds();
