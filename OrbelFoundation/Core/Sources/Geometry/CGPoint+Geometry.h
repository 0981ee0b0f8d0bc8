#pragma once

// Points as positions and as two-dimensional vectors. Members of the point become free
// functions taking the point first; the ones named like C library functions (abs, floor, ceil,
// round, min, max) are in OrbelFoundation. An `...InPlace` function changes its point; the
// function of the same name without the suffix returns the changed copy.
// What points and sizes share (comparisons, rounding, arithmetic) is in TwoComponents.h.

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"
#include "OrbelFoundation/Core/Sources/Geometry/TwoComponents.h"
#include "Platform/CoreGraphics/CGGeometry.h"

inline constexpr CGPoint CGPointMakeSquare(CGFloat s)
{
    return {s, s};
}

// The point read as a size: width x, height y.
inline constexpr CGSize asSize(const CGPoint& p)
{
    return {p.x, p.y};
}
// Half-way between (0, 0) and the point.
inline constexpr CGPoint middle(const CGPoint& p)
{
    return {p.x * 0.5, p.y * 0.5};
}
inline constexpr CGFloat xyRatio(const CGPoint& p)
{
    return p.x / p.y;
}
inline constexpr CGFloat yxRatio(const CGPoint& p)
{
    return p.y / p.x;
}
// The length of the vector (hypot of x and y).
CGFloat length(const CGPoint& p);
// x and y exchanged, as invertedSize exchanges the sides of a size.
inline constexpr CGPoint invertedPoint(const CGPoint& p)
{
    return {p.y, p.x};
}

inline constexpr CGPoint pointWithZeroX(const CGPoint& p)
{
    return {0, p.y};
}
inline constexpr CGPoint pointWithX(const CGPoint& p, CGFloat x)
{
    return {x, p.y};
}
inline constexpr CGPoint pointWithZeroY(const CGPoint& p)
{
    return {p.x, 0};
}
inline constexpr CGPoint pointWithY(const CGPoint& p, CGFloat y)
{
    return {p.x, y};
}
inline constexpr CGPoint pointByAddingX(const CGPoint& p, CGFloat dx)
{
    return {p.x + dx, p.y};
}
inline constexpr CGPoint pointByAddingY(const CGPoint& p, CGFloat dy)
{
    return {p.x, p.y + dy};
}

inline constexpr CGFloat dotMult(const CGPoint& p, const CGPoint& q)
{
    return p.x * q.x + p.y * q.y;
}
// The Euclidean distance; never negative, the same both ways.
CGFloat distanceFromPoint(const CGPoint& p, const CGPoint& q);
// The vector scaled along its direction to the given length (a negative length points the
// other way). The zero vector stays the zero vector.
CGPoint unitScale(const CGPoint& p, CGFloat length = 1.0);
