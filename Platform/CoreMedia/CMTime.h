#pragma once

#include <cstdint>
#include <string>

// A media time: a rational number of seconds, value / timescale, with flags that mark the
// times that are not numbers (invalid, indefinite, the two infinities) and an epoch that
// separates otherwise equal times of different loops of a timeline.
//
// All arithmetic works on 128-bit intermediates: no operation overflows silently, and none
// stops the program. A result that no longer fits its time scale moves to a coarser one
// (marked as rounded); a result that fits no time scale at all becomes an infinity.

using CMTimeValue = std::int64_t;
using CMTimeScale = std::int32_t;
using CMTimeEpoch = std::int64_t;

enum CMTimeFlags : std::uint32_t {
    kCMTimeFlags_Valid = 1u << 0,
    kCMTimeFlags_HasBeenRounded = 1u << 1,
    kCMTimeFlags_PositiveInfinity = 1u << 2,
    kCMTimeFlags_NegativeInfinity = 1u << 3,
    kCMTimeFlags_Indefinite = 1u << 4,
    kCMTimeFlags_ImpliedValueFlagsMask =
        kCMTimeFlags_PositiveInfinity | kCMTimeFlags_NegativeInfinity | kCMTimeFlags_Indefinite,
};

enum class CMTimeRoundingMethod {
    RoundHalfAwayFromZero = 1,
    RoundTowardZero = 2,
    RoundAwayFromZero = 3,
    QuickTime = 4, // toward zero when shrinking the time scale, away from zero otherwise
    RoundTowardPositiveInfinity = 5,
    RoundTowardNegativeInfinity = 6,
    Default = RoundHalfAwayFromZero,
};

inline constexpr CMTimeScale kCMTimeMaxTimescale = 0x7fffffff;

struct CMTime {
    CMTimeValue value = 0;
    CMTimeScale timescale = 0;
    std::uint32_t flags = 0;
    CMTimeEpoch epoch = 0;
};

inline constexpr CMTime kCMTimeInvalid{0, 0, 0, 0};
inline constexpr CMTime kCMTimeZero{0, 1, kCMTimeFlags_Valid, 0};
inline constexpr CMTime kCMTimeIndefinite{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_Indefinite, 0};
inline constexpr CMTime kCMTimePositiveInfinity{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity, 0};
inline constexpr CMTime kCMTimeNegativeInfinity{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_NegativeInfinity, 0};

inline constexpr bool CMTIME_IS_VALID(const CMTime& t)
{
    return (t.flags & kCMTimeFlags_Valid) != 0;
}
inline constexpr bool CMTIME_IS_INVALID(const CMTime& t)
{
    return !CMTIME_IS_VALID(t);
}
inline constexpr bool CMTIME_IS_POSITIVE_INFINITY(const CMTime& t)
{
    return CMTIME_IS_VALID(t) && (t.flags & kCMTimeFlags_PositiveInfinity) != 0;
}
inline constexpr bool CMTIME_IS_NEGATIVE_INFINITY(const CMTime& t)
{
    return CMTIME_IS_VALID(t) && (t.flags & kCMTimeFlags_NegativeInfinity) != 0;
}
inline constexpr bool CMTIME_IS_INDEFINITE(const CMTime& t)
{
    return CMTIME_IS_VALID(t) && (t.flags & kCMTimeFlags_Indefinite) != 0;
}
// A number of seconds: valid, neither infinite nor indefinite, with a time scale to divide by
// (a hand-made time marked valid without one is no number).
inline constexpr bool CMTIME_IS_NUMERIC(const CMTime& t)
{
    return (t.flags & (kCMTimeFlags_Valid | kCMTimeFlags_ImpliedValueFlagsMask)) == kCMTimeFlags_Valid
        && t.timescale > 0;
}
inline constexpr bool CMTIME_HAS_BEEN_ROUNDED(const CMTime& t)
{
    return CMTIME_IS_NUMERIC(t) && (t.flags & kCMTimeFlags_HasBeenRounded) != 0;
}

// value / timescale; a time scale that is not positive gives the invalid time.
CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale);
CMTime CMTimeMakeWithEpoch(CMTimeValue value, CMTimeScale timescale, CMTimeEpoch epoch);
// The seconds at the preferred time scale, rounded half away from zero. When the value does
// not fit, the time scale is halved until it does. NaN gives the invalid time, infinities
// the infinite times.
CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale);

// NaN for the invalid and the indefinite time, the infinities for the infinite ones.
double CMTimeGetSeconds(const CMTime& time);

// The same time at another time scale, rounded by the method (marked rounded when inexact).
CMTime CMTimeConvertScale(const CMTime& time, CMTimeScale newTimescale, CMTimeRoundingMethod method);

// Sums and differences keep a shared time scale; otherwise they use the least common
// multiple of the two when it fits in 32 bits, else the largest time scale (rounded).
// Invalid operands or different epochs give the invalid time; an indefinite operand the
// indefinite time; +inf + -inf the invalid time.
CMTime CMTimeAdd(const CMTime& lhs, const CMTime& rhs);
CMTime CMTimeSubtract(const CMTime& lhs, const CMTime& rhs);
CMTime CMTimeMultiply(const CMTime& time, std::int32_t multiplier);
CMTime CMTimeMultiplyByFloat64(const CMTime& time, double multiplier);
// time × multiplier / divisor, exact when the fraction can be represented (at the time's own
// scale when possible, else at the reduced fraction's scale); rounded otherwise. A zero
// divisor gives the invalid time.
CMTime CMTimeMultiplyByRatio(const CMTime& time, std::int32_t multiplier, std::int32_t divisor);

// Negative, zero or positive. Order: negative infinity < numbers < indefinite < positive
// infinity < invalid; times of different epochs compare by epoch first.
std::int32_t CMTimeCompare(const CMTime& lhs, const CMTime& rhs);
CMTime CMTimeAbsoluteValue(const CMTime& time);
CMTime CMTimeMinimum(const CMTime& lhs, const CMTime& rhs);
CMTime CMTimeMaximum(const CMTime& lhs, const CMTime& rhs);

// A debugging text: "{value/timescale = seconds}", or the name of a time that is not a number.
std::string CMTimeCopyDescription(const CMTime& time);

// Comparison and arithmetic of two times through the functions above.
inline bool operator==(const CMTime& a, const CMTime& b)
{
    return CMTimeCompare(a, b) == 0;
}
inline bool operator!=(const CMTime& a, const CMTime& b)
{
    return CMTimeCompare(a, b) != 0;
}
inline bool operator<(const CMTime& a, const CMTime& b)
{
    return CMTimeCompare(a, b) < 0;
}
inline bool operator<=(const CMTime& a, const CMTime& b)
{
    return CMTimeCompare(a, b) <= 0;
}
inline bool operator>(const CMTime& a, const CMTime& b)
{
    return CMTimeCompare(a, b) > 0;
}
inline bool operator>=(const CMTime& a, const CMTime& b)
{
    return CMTimeCompare(a, b) >= 0;
}
inline CMTime operator+(const CMTime& a, const CMTime& b)
{
    return CMTimeAdd(a, b);
}
inline CMTime operator-(const CMTime& a, const CMTime& b)
{
    return CMTimeSubtract(a, b);
}
inline CMTime operator-(const CMTime& a)
{
    return CMTimeMultiply(a, -1);
}
