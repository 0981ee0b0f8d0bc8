#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstdlib>

// The floating types of the system (CGFloat/Double and Float) and the generic helpers written
// once over them: each computes in the precision of its argument type (Float uses the
// single-precision C functions). They live in OrbelFoundation because most of their names are
// also names of the C library.

template <typename T>
concept RealNumberType = BasicNumberType<T> && std::floating_point<T>;

namespace OrbelFoundation {

// --- The type's own functions ------------------------------------------------------------

template <RealNumberType T>
T abs(T x)
{
    return std::fabs(x);
} // -0.0 gives +0.0
template <RealNumberType T>
T floor(T x)
{
    return std::floor(x);
}
template <RealNumberType T>
T ceil(T x)
{
    return std::ceil(x);
}
// Halves away from zero: 2.5 gives 3, -2.5 gives -3.
template <RealNumberType T>
T round(T x)
{
    return std::round(x);
}
// The C library's fmod: the result has the sign of x; a zero divisor gives NaN.
template <RealNumberType T>
T mod(T x, T y)
{
    return std::fmod(x, y);
}
template <RealNumberType T>
T pow(T x, T y)
{
    return std::pow(x, y);
}
template <RealNumberType T>
T hypot(T x, T y)
{
    return std::hypot(x, y);
}
template <RealNumberType T>
T atan2(T y, T x)
{
    return std::atan2(y, x);
}
template <RealNumberType T>
T exp(T x)
{
    return std::exp(x);
}
template <RealNumberType T>
T log(T x)
{
    return std::log(x);
}
template <RealNumberType T>
T sqrt(T x)
{
    return std::sqrt(x);
}
template <RealNumberType T>
T cos(T x)
{
    return std::cos(x);
}
template <RealNumberType T>
T sin(T x)
{
    return std::sin(x);
}
template <RealNumberType T>
T tan(T x)
{
    return std::tan(x);
}
template <RealNumberType T>
T atan(T x)
{
    return std::atan(x);
}
template <RealNumberType T>
T asin(T x)
{
    return std::asin(x);
}
template <RealNumberType T>
T acos(T x)
{
    return std::acos(x);
}
template <RealNumberType T>
T sinh(T x)
{
    return std::sinh(x);
}
template <RealNumberType T>
T cosh(T x)
{
    return std::cosh(x);
}
template <RealNumberType T>
T tanh(T x)
{
    return std::tanh(x);
}
template <RealNumberType T>
T asinh(T x)
{
    return std::asinh(x);
}
template <RealNumberType T>
T acosh(T x)
{
    return std::acosh(x);
}
template <RealNumberType T>
T atanh(T x)
{
    return std::atanh(x);
}

// The power operator of the numbers: `x ** y` is pow(x, y) and `x **= y` is powInPlace(x, y).
template <RealNumberType T>
void powInPlace(T& x, T y)
{
    x = OrbelFoundation::pow(x, y);
}

// --- Properties --------------------------------------------------------------------------

// True for infinities, false for NaN.
template <RealNumberType T>
bool isInteger(T x)
{
    return x == OrbelFoundation::floor(x);
}
// x when x >= 0, else -x; so -0.0 stays -0.0 and NaN becomes -NaN.
template <RealNumberType T>
T norm(T x)
{
    return x >= 0 ? x : -x;
}

// --- Unit conversions (factors as the literals, in the type's precision) -----------------

template <RealNumberType T>
T mm2inches(T x)
{
    return x * T(0.0393700787);
}
template <RealNumberType T>
T mm2points(T x)
{
    return x * T(2.834645669);
}
template <RealNumberType T>
T points2inches(T x)
{
    return x * T(0.0138889);
}
template <RealNumberType T>
T points2mm(T x)
{
    return x * T(0.352778);
}
template <RealNumberType T>
T days2seconds(T x)
{
    return x * T(86400);
}
template <RealNumberType T>
T weeks2seconds(T x)
{
    return x * T(604800);
}

// --- Comparisons -------------------------------------------------------------------------

// Absolute tolerance: |x - other| within the tolerance. A negative tolerance or a NaN never
// overlaps.
template <RealNumberType T>
bool overlap(T x, T other, T tolerance = fromCGFloat<T>(DefaultOverlapTolerance))
{
    const T d = x - other;
    return -tolerance <= d && d <= tolerance;
}

namespace Detail {
template <RealNumberType T>
T placesFactor(Int places)
{
    return OrbelFoundation::pow(T(10), fromInt<T>(places));
}
} // namespace Detail

// Both values scaled by 10^places and rounded to whole numbers compare equal. Values much
// closer than 10^-places can differ when a rounding boundary lies between them.
template <RealNumberType T>
bool isSimilarTo(T x, T other, Int places = DefaultSimilarityPlaces)
{
    const T f = Detail::placesFactor<T>(places);
    return OrbelFoundation::round(x * f) == OrbelFoundation::round(other * f);
}

// --- Rounding and whole numbers ----------------------------------------------------------
// The conversions to Int share toInt's total domain: NaN gives 0 and out-of-range values
// saturate.

template <RealNumberType T>
T round(T x, Int places)
{
    const T f = Detail::placesFactor<T>(places);
    return OrbelFoundation::round(x * f) / f;
}

// Cut toward zero at the given decimal place: 2.567 at 2 places gives 2.56, -2.567 gives -2.56.
template <RealNumberType T>
T truncate(T x, Int places)
{
    const T f = Detail::placesFactor<T>(places);
    return fromInt<T>(toInt(x * f)) / f;
}

template <RealNumberType T>
Int ceilInt(T x)
{
    return toInt(OrbelFoundation::ceil(x));
}
template <RealNumberType T>
Int floorInt(T x)
{
    return toInt(OrbelFoundation::floor(x));
}
template <RealNumberType T>
Int roundInt(T x)
{
    return toInt(OrbelFoundation::round(x));
}
// Rounded at the given places, then cut toward zero: 2.567 at one place gives 2.
template <RealNumberType T>
Int roundInt(T x, Int places)
{
    return toInt(OrbelFoundation::round(x, places));
}
// x × 255 cut toward zero, not clamped: 1 gives 255, 0.5 gives 127, 1.2 gives 306.
template <RealNumberType T>
Int toByte(T x)
{
    return toInt(x * T(255));
}

// --- Arithmetic --------------------------------------------------------------------------

// fmod moved up by one m when negative: keeps cyclic values in [0, m] for a positive m.
template <RealNumberType T>
T positiveMod(T x, T m)
{
    T r = OrbelFoundation::mod(x, m);
    if (r < 0) {
        r += m;
    }
    return r;
}

// Snaps x to a when it lies strictly within b of a; a negative b leaves every value alone,
// and NaN gives a.
template <RealNumberType T>
T glue(T x, T a, T b)
{
    if (x <= a - b) {
        return x;
    }
    if (x >= a + b) {
        return x;
    }
    return a;
}

// --- Random values (arc4random) ----------------------------------------------------------

// A whole number from 0 to 2^32 - 1.
template <RealNumberType T>
T randomValue()
{
    return static_cast<T>(::arc4random());
}
// One of 0, 0.01, ..., 0.99: never 1.
template <RealNumberType T>
T randomUnitValue()
{
    return static_cast<T>(::arc4random() % 100u) / T(100);
}
// min plus a whole number of hundredths of the span; never max unless max equals min.
template <RealNumberType T>
T randomValue(T min, T max)
{
    return min + randomUnitValue<T>() * (max - min);
}

} // namespace OrbelFoundation
