#pragma once

// What points and sizes share: two numbers taken together, compared, rounded and computed with
// one after the other, the first (x, width) before the second (y, height). CGPoint+Geometry.h and
// CGSize+Geometry.h add what belongs to each.

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"
#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"
#include "Platform/CoreGraphics/CGGeometry.h"

// How a type of two components is read and made.
template <class T>
struct TwoComponents;

template <>
struct TwoComponents<CGPoint> {
    static constexpr CGFloat first(const CGPoint& p) { return p.x; }
    static constexpr CGFloat second(const CGPoint& p) { return p.y; }
    static constexpr CGPoint make(CGFloat x, CGFloat y) { return {x, y}; }
};

template <>
struct TwoComponents<CGSize> {
    static constexpr CGFloat first(const CGSize& s) { return s.width; }
    static constexpr CGFloat second(const CGSize& s) { return s.height; }
    static constexpr CGSize make(CGFloat width, CGFloat height) { return {width, height}; }
};

template <class T>
concept TwoComponentValue = requires(const T& v)
{
    {
        TwoComponents<T>::first(v)
        } -> std::same_as<CGFloat>;
    {
        TwoComponents<T>::make(CGFloat{}, CGFloat{})
        } -> std::same_as<T>;
};

// The first components within the tolerance, then the second (not compared when the first fail).
template <TwoComponentValue T>
bool overlap(const T& v, const T& other, CGFloat tolerance = DefaultOverlapTolerance)
{
    using C = TwoComponents<T>;
    return OrbelFoundation::overlap(C::first(v), C::first(other), tolerance)
        && OrbelFoundation::overlap(C::second(v), C::second(other), tolerance);
}

// The first components similar at the given decimal places, then the second.
template <TwoComponentValue T>
bool isSimilarTo(const T& v, const T& other, Int places = DefaultSimilarityPlaces)
{
    using C = TwoComponents<T>;
    return OrbelFoundation::isSimilarTo(C::first(v), C::first(other), places)
        && OrbelFoundation::isSimilarTo(C::second(v), C::second(other), places);
}

namespace OrbelFoundation {

// The smaller component (the second when it is smaller than the first, else the first) and the
// larger.
template <TwoComponentValue T>
constexpr CGFloat min(const T& v)
{
    using C = TwoComponents<T>;
    return C::second(v) < C::first(v) ? C::second(v) : C::first(v);
}
template <TwoComponentValue T>
constexpr CGFloat max(const T& v)
{
    using C = TwoComponents<T>;
    return C::second(v) < C::first(v) ? C::first(v) : C::second(v);
}

template <TwoComponentValue T>
T abs(const T& v)
{
    using C = TwoComponents<T>;
    return C::make(OrbelFoundation::abs(C::first(v)), OrbelFoundation::abs(C::second(v)));
}
template <TwoComponentValue T>
T floor(const T& v)
{
    using C = TwoComponents<T>;
    return C::make(OrbelFoundation::floor(C::first(v)), OrbelFoundation::floor(C::second(v)));
}
template <TwoComponentValue T>
T ceil(const T& v)
{
    using C = TwoComponents<T>;
    return C::make(OrbelFoundation::ceil(C::first(v)), OrbelFoundation::ceil(C::second(v)));
}
// Halves away from zero.
template <TwoComponentValue T>
T round(const T& v)
{
    using C = TwoComponents<T>;
    return C::make(OrbelFoundation::round(C::first(v)), OrbelFoundation::round(C::second(v)));
}
// To the given number of decimal places.
template <TwoComponentValue T>
T round(const T& v, Int places)
{
    using C = TwoComponents<T>;
    return C::make(OrbelFoundation::round(C::first(v), places), OrbelFoundation::round(C::second(v), places));
}

} // namespace OrbelFoundation

template <TwoComponentValue T>
void absInPlace(T& v)
{
    v = OrbelFoundation::abs(v);
}
template <TwoComponentValue T>
void floorInPlace(T& v)
{
    v = OrbelFoundation::floor(v);
}
template <TwoComponentValue T>
void ceilInPlace(T& v)
{
    v = OrbelFoundation::ceil(v);
}
template <TwoComponentValue T>
void roundInPlace(T& v)
{
    v = OrbelFoundation::round(v);
}
template <TwoComponentValue T>
void roundInPlace(T& v, Int places)
{
    v = OrbelFoundation::round(v, places);
}

// Arithmetic, component by component. There is no product or quotient of two values.
template <TwoComponentValue T>
constexpr T operator+(const T& v)
{
    return v;
}
template <TwoComponentValue T>
constexpr T operator-(const T& v)
{
    using C = TwoComponents<T>;
    return C::make(-C::first(v), -C::second(v));
}
template <TwoComponentValue T>
constexpr T operator+(const T& a, const T& b)
{
    using C = TwoComponents<T>;
    return C::make(C::first(a) + C::first(b), C::second(a) + C::second(b));
}
template <TwoComponentValue T>
constexpr T operator-(const T& a, const T& b)
{
    using C = TwoComponents<T>;
    return C::make(C::first(a) - C::first(b), C::second(a) - C::second(b));
}
template <TwoComponentValue T>
constexpr T operator+(const T& v, CGFloat s)
{
    using C = TwoComponents<T>;
    return C::make(C::first(v) + s, C::second(v) + s);
}
template <TwoComponentValue T>
constexpr T operator+(CGFloat s, const T& v)
{
    using C = TwoComponents<T>;
    return C::make(s + C::first(v), s + C::second(v));
}
template <TwoComponentValue T>
constexpr T operator-(const T& v, CGFloat s)
{
    using C = TwoComponents<T>;
    return C::make(C::first(v) - s, C::second(v) - s);
}
template <TwoComponentValue T>
constexpr T operator-(CGFloat s, const T& v)
{
    using C = TwoComponents<T>;
    return C::make(s - C::first(v), s - C::second(v));
}
template <TwoComponentValue T>
constexpr T operator*(const T& v, CGFloat s)
{
    using C = TwoComponents<T>;
    return C::make(C::first(v) * s, C::second(v) * s);
}
template <TwoComponentValue T>
constexpr T operator*(CGFloat s, const T& v)
{
    using C = TwoComponents<T>;
    return C::make(s * C::first(v), s * C::second(v));
}
template <TwoComponentValue T>
constexpr T operator/(const T& v, CGFloat s)
{
    using C = TwoComponents<T>;
    return C::make(C::first(v) / s, C::second(v) / s);
}
template <TwoComponentValue T>
constexpr T& operator+=(T& a, const T& b)
{
    a = a + b;
    return a;
}
template <TwoComponentValue T>
constexpr T& operator-=(T& a, const T& b)
{
    a = a - b;
    return a;
}
template <TwoComponentValue T>
constexpr T& operator+=(T& v, CGFloat s)
{
    v = v + s;
    return v;
}
template <TwoComponentValue T>
constexpr T& operator-=(T& v, CGFloat s)
{
    v = v - s;
    return v;
}
template <TwoComponentValue T>
constexpr T& operator*=(T& v, CGFloat s)
{
    v = v * s;
    return v;
}
template <TwoComponentValue T>
constexpr T& operator/=(T& v, CGFloat s)
{
    v = v / s;
    return v;
}
