/*
 * Holds three ordered points with a signed area, a classification of their turn and arithmetic on
 * all corners at once. The order of the corners carries meaning, since exchanging two of them
 * reverses the turn. Arithmetic passes each corner to the point operators, and the compound forms
 * reuse the binary ones.
 */
#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGPoint+Geometry.h"

#include <cstddef>

// Three points, mostly asked how they turn.
struct Triangle {
    // rawValue exposes these by position, Point as 0 up to CounterClockwiseTurn as 3, so
    // reordering them changes its results.
    enum class CollinearityState { Point, Line, ClockwiseTurn, CounterClockwiseTurn };

    CGPoint a{0, 0};
    CGPoint b{0, 0};
    CGPoint c{0, 0};

    constexpr Triangle() = default;
    constexpr Triangle(const CGPoint& a, const CGPoint& b, const CGPoint& c) : a(a), b(b), c(c) {}
    // All corners lie at the origin, so collinearity answers Point.
    static constexpr Triangle zero() { return {}; }

    bool overlap(const Triangle& other, CGFloat tolerance = DefaultOverlapTolerance) const;
    bool isSimilarTo(const Triangle& other, Int places = DefaultSimilarityPlaces) const;
    // Point when all three are similar, Line when the area rounds to zero, else the turn
    // (counter-clockwise with y up for a non-negative area).
    CollinearityState collinearity(Int places = DefaultSimilarityPlaces) const;
    bool isPoint(Int places = DefaultSimilarityPlaces) const;
    // Three coinciding points are a line too.
    bool isLine(Int places = DefaultSimilarityPlaces) const;
    // Positive when a, b, c turn counter-clockwise with y up.
    constexpr CGFloat signedArea() const { return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5; }

    // Exact, without the allowance that overlap and isSimilarTo make.
    friend bool operator==(const Triangle& t, const Triangle& u) { return t.a == u.a && t.b == u.b && t.c == u.c; }
};

inline constexpr std::size_t rawValue(Triangle::CollinearityState state)
{
    return static_cast<std::size_t>(state);
}

inline constexpr Triangle operator+(const Triangle& t)
{
    return t;
}
// Negating all corners is a half turn about the origin, so the signed area keeps its sign.
inline constexpr Triangle operator-(const Triangle& t)
{
    return {-t.a, -t.b, -t.c};
}
// Adds corner to corner, so each corner may move by a different amount and the turn can change.
inline constexpr Triangle operator+(const Triangle& t, const Triangle& u)
{
    return {t.a + u.a, t.b + u.b, t.c + u.c};
}
inline constexpr Triangle operator-(const Triangle& t, const Triangle& u)
{
    return {t.a - u.a, t.b - u.b, t.c - u.c};
}
inline constexpr Triangle operator+(const Triangle& t, CGFloat s)
{
    return {t.a + s, t.b + s, t.c + s};
}
inline constexpr Triangle operator+(CGFloat s, const Triangle& t)
{
    return {s + t.a, s + t.b, s + t.c};
}
inline constexpr Triangle operator-(const Triangle& t, CGFloat s)
{
    return {t.a - s, t.b - s, t.c - s};
}
inline constexpr Triangle operator-(CGFloat s, const Triangle& t)
{
    return {s - t.a, s - t.b, s - t.c};
}
// Scaling is about the origin and multiplies the signed area by s * s: an area of 2 scaled by 3
// becomes 18. A negative s therefore keeps the turn.
inline constexpr Triangle operator*(const Triangle& t, CGFloat s)
{
    return {t.a * s, t.b * s, t.c * s};
}
inline constexpr Triangle operator*(CGFloat s, const Triangle& t)
{
    return t * s;
}
inline constexpr Triangle operator/(const Triangle& t, CGFloat s)
{
    return {t.a / s, t.b / s, t.c / s};
}
// The sum is complete before t is assigned, so t += t is well defined.
inline constexpr Triangle& operator+=(Triangle& t, const Triangle& u)
{
    return t = t + u;
}
inline constexpr Triangle& operator-=(Triangle& t, const Triangle& u)
{
    return t = t - u;
}
inline constexpr Triangle& operator+=(Triangle& t, CGFloat s)
{
    return t = t + s;
}
inline constexpr Triangle& operator-=(Triangle& t, CGFloat s)
{
    return t = t - s;
}
inline constexpr Triangle& operator*=(Triangle& t, CGFloat s)
{
    return t = t * s;
}
inline constexpr Triangle& operator/=(Triangle& t, CGFloat s)
{
    return t = t / s;
}
