#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

// The five number types of the system and the conversions between them. CGFloat and Double
// are the same 64-bit type here, so four C++ types stand for the five.
//
// Every conversion to an integer is total: where the value has no integer counterpart the result
// saturates instead of being undefined. NaN gives 0; values at or beyond an end of the range
// (infinities included) give that end. Negative values converted to UInt give 0.

using Int = std::int64_t;
using UInt = std::uint64_t;
using Float = float;
using Double = double;

// Default iteration limit of the equation solver and of polynomial root finding.
inline constexpr Int DefaultSolverMaxIterations = 100;
// Default absolute tolerance of every `overlap` test.
inline constexpr CGFloat DefaultOverlapTolerance = 5e-6;
// Default number of decimal places of every `isSimilarTo` test.
inline constexpr Int DefaultSimilarityPlaces = 6;

template <typename T>
concept BasicNumberType =
    std::same_as<T, Int> || std::same_as<T, UInt> || std::same_as<T, Float> || std::same_as<T, Double>;

namespace OrbelFoundation {

namespace Detail {

// 2^63 and 2^64 are exact in both floating types, so the range tests below are exact.
template <std::floating_point T>
Int floatingToInt(T value)
{
    constexpr T upper = T(9223372036854775808.0); // 2^63
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= upper) {
        return std::numeric_limits<Int>::max();
    }
    if (value < -upper) {
        return std::numeric_limits<Int>::min();
    }
    return static_cast<Int>(value);
}

template <std::floating_point T>
UInt floatingToUInt(T value)
{
    constexpr T upper = T(18446744073709551616.0); // 2^64
    if (std::isnan(value) || value <= 0) {
        return 0;
    }
    if (value >= upper) {
        return std::numeric_limits<UInt>::max();
    }
    return static_cast<UInt>(value);
}

// A double beyond the float range is rounded as IEEE 754 does (to the largest float or to
// infinity), written out because the language leaves that conversion undefined.
Float doubleToFloat(Double value);

} // namespace Detail

// --- To a type (the static `from...` requirements) ---------------------------------------

template <BasicNumberType T>
T fromInt(Int value);
template <BasicNumberType T>
T fromUInt(UInt value);
template <BasicNumberType T>
T fromFloat(Float value);
template <BasicNumberType T>
T fromDouble(Double value);
template <BasicNumberType T>
T fromCGFloat(CGFloat value);

// --- From a type (the `to...` requirements) ----------------------------------------------

inline Int toInt(Int value)
{
    return value;
}
inline Int toInt(UInt value)
{
    return value > static_cast<UInt>(std::numeric_limits<Int>::max()) ? std::numeric_limits<Int>::max()
                                                                      : static_cast<Int>(value);
}
inline Int toInt(Float value)
{
    return Detail::floatingToInt(value);
}
inline Int toInt(Double value)
{
    return Detail::floatingToInt(value);
}

inline UInt toUInt(Int value)
{
    return value < 0 ? 0 : static_cast<UInt>(value);
}
inline UInt toUInt(UInt value)
{
    return value;
}
inline UInt toUInt(Float value)
{
    return Detail::floatingToUInt(value);
}
inline UInt toUInt(Double value)
{
    return Detail::floatingToUInt(value);
}

inline Float toFloat(Int value)
{
    return static_cast<Float>(value);
}
inline Float toFloat(UInt value)
{
    return static_cast<Float>(value);
}
inline Float toFloat(Float value)
{
    return value;
}
inline Float toFloat(Double value)
{
    return Detail::doubleToFloat(value);
}

inline Double toDouble(Int value)
{
    return static_cast<Double>(value);
}
inline Double toDouble(UInt value)
{
    return static_cast<Double>(value);
}
inline Double toDouble(Float value)
{
    return value;
}
inline Double toDouble(Double value)
{
    return value;
}

inline CGFloat toCGFloat(Int value)
{
    return static_cast<CGFloat>(value);
}
inline CGFloat toCGFloat(UInt value)
{
    return static_cast<CGFloat>(value);
}
inline CGFloat toCGFloat(Float value)
{
    return value;
}
inline CGFloat toCGFloat(Double value)
{
    return value;
}

template <BasicNumberType T>
T fromInt(Int value)
{
    if constexpr (std::same_as<T, Int>) {
        return value;
    } else if constexpr (std::same_as<T, UInt>) {
        return toUInt(value);
    } else {
        return static_cast<T>(value);
    }
}

template <BasicNumberType T>
T fromUInt(UInt value)
{
    if constexpr (std::same_as<T, Int>) {
        return toInt(value);
    } else {
        return static_cast<T>(value);
    }
}

template <BasicNumberType T>
T fromFloat(Float value)
{
    if constexpr (std::same_as<T, Int>) {
        return toInt(value);
    } else if constexpr (std::same_as<T, UInt>) {
        return toUInt(value);
    } else {
        return static_cast<T>(value);
    }
}

template <BasicNumberType T>
T fromDouble(Double value)
{
    if constexpr (std::same_as<T, Int>) {
        return toInt(value);
    } else if constexpr (std::same_as<T, UInt>) {
        return toUInt(value);
    } else if constexpr (std::same_as<T, Float>) {
        return toFloat(value);
    } else {
        return value;
    }
}

template <BasicNumberType T>
T fromCGFloat(CGFloat value)
{
    return fromDouble<T>(value);
}

// --- Ordering helpers shared by every number type ----------------------------------------

// y when y < x, else x: a tie, or a NaN in either place, gives x. Not std::min / std::fmin,
// which treat NaN differently.
template <BasicNumberType T>
constexpr T min(T x, T y)
{
    return y < x ? y : x;
}

// x when y < x, else y: a tie, or a NaN in either place, gives y.
template <BasicNumberType T>
constexpr T max(T x, T y)
{
    return y < x ? x : y;
}

// 1 when the value is zero or positive, -1 otherwise (NaN included).
template <BasicNumberType T>
constexpr T sign(T x)
{
    if constexpr (std::same_as<T, UInt>) {
        return 1;
    } else {
        return x >= 0 ? T(1) : T(-1);
    }
}

// The larger of `min` and the smaller of the value and `max`; when min > max the result is min.
template <BasicNumberType T>
constexpr T clamp(T x, T min, T max)
{
    return OrbelFoundation::max(min, OrbelFoundation::min(x, max));
}

} // namespace OrbelFoundation
