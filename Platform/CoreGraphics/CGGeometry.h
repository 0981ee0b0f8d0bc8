#pragma once

// Core Graphics geometry: points, y axis up, as the rest of the system reasons in.
// Conversion to Qt's y-down pixels happens only in the drawing context and the view base.

#include <limits>

using CGFloat = double;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
};

inline constexpr CGPoint CGPointMake(CGFloat x, CGFloat y)
{
    return {x, y};
}
inline constexpr CGSize CGSizeMake(CGFloat width, CGFloat height)
{
    return {width, height};
}
inline constexpr CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height)
{
    return {{x, y}, {width, height}};
}

inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};

// The "no rectangle" value: what an intersection of disjoint rectangles answers. Any rectangle
// whose origin has an infinite coordinate counts as null.
inline constexpr CGRect CGRectNull{{std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()},
                                   {0, 0}};

// The rectangle that contains every other one. Its origin is half the largest value so that
// origin + size stays finite.
inline constexpr CGRect CGRectInfinite{
    {-std::numeric_limits<CGFloat>::max() / 2, -std::numeric_limits<CGFloat>::max() / 2},
    {std::numeric_limits<CGFloat>::max(), std::numeric_limits<CGFloat>::max()}};

// --- Classification ---------------------------------------------------------------------

bool CGRectIsNull(const CGRect& rect);
bool CGRectIsInfinite(const CGRect& rect);
// Null, or no area: a zero width or height.
bool CGRectIsEmpty(const CGRect& rect);

// --- Normalising and reading edges ------------------------------------------------------

// The same rectangle with a non-negative width and height. Null stays null.
CGRect CGRectStandardize(const CGRect& rect);

// Edges of the standardized rectangle; on the null rectangle the minimum, middle and maximum
// are infinite and the width and height zero.
CGFloat CGRectGetMinX(const CGRect& rect);
CGFloat CGRectGetMidX(const CGRect& rect);
CGFloat CGRectGetMaxX(const CGRect& rect);
CGFloat CGRectGetMinY(const CGRect& rect);
CGFloat CGRectGetMidY(const CGRect& rect);
CGFloat CGRectGetMaxY(const CGRect& rect);
CGFloat CGRectGetWidth(const CGRect& rect);
CGFloat CGRectGetHeight(const CGRect& rect);

// --- Deriving rectangles ----------------------------------------------------------------

// Moves each edge inwards by dx (left and right) and dy (bottom and top); negative values grow
// the rectangle. Insetting past the size gives the null rectangle; null stays null.
CGRect CGRectInset(const CGRect& rect, CGFloat dx, CGFloat dy);
// The standardized rectangle moved by (dx, dy). Null and infinite stay as they are.
CGRect CGRectOffset(const CGRect& rect, CGFloat dx, CGFloat dy);
// The smallest rectangle with whole-number edges that contains the rectangle. Null stays null.
CGRect CGRectIntegral(const CGRect& rect);
// The smallest rectangle containing both; null is the neutral element.
CGRect CGRectUnion(const CGRect& r1, const CGRect& r2);
// The common part; null when either is null, when they are apart, or when they only touch
// along an edge. A rectangle without area lying strictly inside the other is kept.
CGRect CGRectIntersection(const CGRect& r1, const CGRect& r2);

// --- Tests ------------------------------------------------------------------------------

// Half-open: the minimum edges belong to the rectangle, the maximum edges do not.
bool CGRectContainsPoint(const CGRect& rect, const CGPoint& point);
// True when `inner` lies within `outer`, edges included; every rectangle contains null, and
// null contains only null.
bool CGRectContainsRect(const CGRect& outer, const CGRect& inner);
// True when the intersection is not null.
bool CGRectIntersectsRect(const CGRect& r1, const CGRect& r2);

// Exact comparisons. Rectangles compare standardized, and all null rectangles are equal.
bool CGPointEqualToPoint(const CGPoint& p1, const CGPoint& p2);
bool CGSizeEqualToSize(const CGSize& s1, const CGSize& s2);
bool CGRectEqualToRect(const CGRect& r1, const CGRect& r2);

// Exact equality, as the comparison functions above (rectangles standardized, all null
// rectangles equal).
inline bool operator==(const CGPoint& p1, const CGPoint& p2)
{
    return CGPointEqualToPoint(p1, p2);
}
inline bool operator==(const CGSize& s1, const CGSize& s2)
{
    return CGSizeEqualToSize(s1, s2);
}
inline bool operator==(const CGRect& r1, const CGRect& r2)
{
    return CGRectEqualToRect(r1, r2);
}
