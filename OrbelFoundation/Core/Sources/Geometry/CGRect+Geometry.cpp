/*
 * Builds, measures, moves and fits rectangles. Most in-place functions assign the result of their
 * copying counterpart back to the argument, while shrinking, translating and expanding to a point
 * work on the argument directly. Corners and midpoints come from the platform's standardized
 * measures, whereas edge moves and scalings use the stored fields, so a negative side is seen
 * differently by the two groups. Centring and fitting hand only the stored size to the size
 * overloads, which do the arithmetic.
 */
#include "OrbelFoundation/Core/Sources/Geometry/CGRect+Geometry.h"

#include "OrbelFoundation/Core/Sources/Geometry/CGPoint+Geometry.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGSize+Geometry.h"

CGRect CGRectMakeWithPoints(const CGPoint& p1, const CGPoint& p2)
{
    CGRect r;
    // Each axis is ordered by itself, so any two opposite corners will do: (5, 1) and (2, 4) give
    // origin (2, 1) and size 3 × 3.
    if (p2.x < p1.x) {
        r.origin.x = p2.x;
        r.size.width = p1.x - p2.x;
    } else {
        r.origin.x = p1.x;
        r.size.width = p2.x - p1.x;
    }
    if (p2.y < p1.y) {
        r.origin.y = p2.y;
        r.size.height = p1.y - p2.y;
    } else {
        r.origin.y = p1.y;
        r.size.height = p2.y - p1.y;
    }
    return r;
}

CGRect CGRectMakeWithCenter(const CGPoint& center, const CGSize& size)
{
    // The size is stored as given, so a negative width puts the origin to the right of the centre.
    return {{center.x - size.width * 0.5, center.y - size.height * 0.5}, size};
}

CGFloat whRatio(const CGRect& r)
{
    // A zero height is not caught: the quotient is then infinite, or NaN when the width is zero
    // too.
    return CGRectGetWidth(r) / CGRectGetHeight(r);
}
CGFloat hwRatio(const CGRect& r)
{
    return CGRectGetHeight(r) / CGRectGetWidth(r);
}
CGFloat xwRatio(const CGRect& r)
{
    return r.origin.x / CGRectGetWidth(r);
}
CGFloat wxRatio(const CGRect& r)
{
    return CGRectGetWidth(r) / r.origin.x;
}
CGFloat yhRatio(const CGRect& r)
{
    return r.origin.y / CGRectGetHeight(r);
}
CGFloat hyRatio(const CGRect& r)
{
    return CGRectGetHeight(r) / r.origin.y;
}

bool overlap(const CGRect& r, const CGRect& other, CGFloat tolerance)
{
    return overlap(r.origin, other.origin, tolerance) && overlap(r.size, other.size, tolerance);
}

bool isSimilarTo(const CGRect& r, const CGRect& other, Int places)
{
    return isSimilarTo(r.origin, other.origin, places) && isSimilarTo(r.size, other.size, places);
}

CGPoint getCorner(const CGRect& r, CGRectCorner corner)
{
    switch (corner) {
    case CGRectCorner::TopLeft: return topLeft(r);
    case CGRectCorner::TopRight: return topRight(r);
    case CGRectCorner::BottomLeft: return bottomLeft(r);
    case CGRectCorner::BottomRight: return bottomRight(r);
    }
    // Reached only by a value cast from outside the four enumerators.
    return bottomLeft(r);
}

CGPoint topLeft(const CGRect& r)
{
    return {CGRectGetMinX(r), CGRectGetMaxY(r)};
}
CGPoint topRight(const CGRect& r)
{
    return {CGRectGetMaxX(r), CGRectGetMaxY(r)};
}
CGPoint bottomLeft(const CGRect& r)
{
    return {CGRectGetMinX(r), CGRectGetMinY(r)};
}
CGPoint bottomRight(const CGRect& r)
{
    return {CGRectGetMaxX(r), CGRectGetMinY(r)};
}
CGPoint center(const CGRect& r)
{
    return {CGRectGetMidX(r), CGRectGetMidY(r)};
}
CGPoint leftMid(const CGRect& r)
{
    return {CGRectGetMinX(r), CGRectGetMidY(r)};
}
CGPoint rightMid(const CGRect& r)
{
    return {CGRectGetMaxX(r), CGRectGetMidY(r)};
}
CGPoint bottomMid(const CGRect& r)
{
    return {CGRectGetMidX(r), CGRectGetMinY(r)};
}
CGPoint topMid(const CGRect& r)
{
    return {CGRectGetMidX(r), CGRectGetMaxY(r)};
}

CGRect moveBottomDownBy(const CGRect& r, CGFloat d)
{
    // Origin and height change by the same amount in opposite directions, which holds the top
    // edge: y 10, height 20 and d 5 give y 5 and height 25, with the top still at 30.
    return CGRectMake(r.origin.x, r.origin.y - d, r.size.width, r.size.height + d);
}

CGRect moveBottomUpBy(const CGRect& r, CGFloat d)
{
    // Nothing is clamped, so a d above the stored height leaves a negative height.
    return CGRectMake(r.origin.x, r.origin.y + d, r.size.width, r.size.height - d);
}

CGRect moveLeftToLeftBy(const CGRect& r, CGFloat d)
{
    return CGRectMake(r.origin.x - d, r.origin.y, r.size.width + d, r.size.height);
}

CGRect moveLeftToRightBy(const CGRect& r, CGFloat d)
{
    return CGRectMake(r.origin.x + d, r.origin.y, r.size.width - d, r.size.height);
}

void moveBottomDownByInPlace(CGRect& r, CGFloat d)
{
    // The new rectangle is complete before the assignment, so the helper never reads a
    // half-changed r.
    r = moveBottomDownBy(r, d);
}
void moveBottomUpByInPlace(CGRect& r, CGFloat d)
{
    r = moveBottomUpBy(r, d);
}
void moveLeftToLeftByInPlace(CGRect& r, CGFloat d)
{
    r = moveLeftToLeftBy(r, d);
}
void moveLeftToRightByInPlace(CGRect& r, CGFloat d)
{
    r = moveLeftToRightBy(r, d);
}

CGRect innerSquare(const CGRect& r)
{
    const CGFloat w = CGRectGetWidth(r);
    const CGFloat h = CGRectGetHeight(r);
    // Only the longer side is replaced, and the origin moves by half the excess: 10 × 4 at (0, 0)
    // becomes 4 × 4 at (3, 0).
    if (h < w) {
        return CGRectMake(r.origin.x + (w - h) * 0.5, r.origin.y, h, r.size.height);
    }
    return CGRectMake(r.origin.x, r.origin.y + (h - w) * 0.5, r.size.width, w);
}

CGRect outerSquare(const CGRect& r)
{
    const CGFloat w = CGRectGetWidth(r);
    const CGFloat h = CGRectGetHeight(r);
    // Here (w - h) is negative, so the origin moves outwards: 4 × 10 at (0, 0) becomes 10 × 10 at
    // (-3, 0).
    if (h > w) {
        return CGRectMake(r.origin.x + (w - h) * 0.5, r.origin.y, h, r.size.height);
    }
    return CGRectMake(r.origin.x, r.origin.y + (h - w) * 0.5, r.size.width, w);
}

CGRect scale(const CGRect& r, CGFloat s)
{
    return CGRectMake(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

void scaleInPlace(CGRect& r, CGFloat s)
{
    r = scale(r, s);
}

CGRect scale(const CGRect& r, CGFloat sx, CGFloat sy)
{
    return CGRectMake(r.origin.x * sx, r.origin.y * sy, r.size.width * sx, r.size.height * sy);
}

void scaleInPlace(CGRect& r, CGFloat sx, CGFloat sy)
{
    r = scale(r, sx, sy);
}

void shrinkInPlace(CGRect& r, CGFloat f)
{
    // CGRectInset takes its amount off both ends of an axis, hence the half: f 0.2 on a width of
    // 100 insets 10 at each end and leaves 80.
    const CGFloat d = f * 0.5;
    r = CGRectInset(r, r.size.width * d, r.size.height * d);
}

CGRect insetBy(const CGRect& r, CGFloat d)
{
    return CGRectInset(r, d, d);
}

void insetInPlace(CGRect& r, CGFloat d)
{
    r = insetBy(r, d);
}

CGRect offsetBy(const CGRect& r, CGFloat d)
{
    return CGRectOffset(r, d, d);
}

void translateInPlace(CGRect& r, const CGPoint& p)
{
    r.origin.x += p.x;
    r.origin.y += p.y;
}

void expandToPointInPlace(CGRect& r, const CGPoint& p)
{
    // With a non-negative width, a point between the two edges or on one of them meets neither
    // condition and leaves this axis alone.
    if (r.origin.x > p.x) {
        // The width has to be set before the origin, because CGRectGetMaxX reads the old origin.
        // From x 2, width 3 and p.x 0, the right edge 5 gives width 5 and then x 0.
        r.size.width = CGRectGetMaxX(r) - p.x;
        r.origin.x = p.x;
    } else if (CGRectGetMaxX(r) < p.x) {
        r.size.width = p.x - r.origin.x;
    }
    if (r.origin.y > p.y) {
        r.size.height = CGRectGetMaxY(r) - p.y;
        r.origin.y = p.y;
    } else if (CGRectGetMaxY(r) < p.y) {
        r.size.height = p.y - r.origin.y;
    }
}

CGRect applyAffineTransform(const CGRect& r, const CGAffineTransform& t)
{
    return CGRectApplyAffineTransform(r, t);
}

void applyAffineTransformInPlace(CGRect& r, const CGAffineTransform& t)
{
    r = applyAffineTransform(r, t);
}

CGRect centerInRect(const CGRect& r, const CGRect& rect)
{
    // Passing a size selects the overload for sizes, so this is not a call to itself.
    return centerInRect(r.size, rect);
}
CGRect fitInRect(const CGRect& r, const CGRect& rect)
{
    return fitInRect(r.size, rect);
}
CGRect fitFillInRect(const CGRect& r, const CGRect& rect)
{
    return fitFillInRect(r.size, rect);
}
void centerInRectInPlace(CGRect& r, const CGRect& rect)
{
    r = centerInRect(r, rect);
}
void fitInRectInPlace(CGRect& r, const CGRect& rect)
{
    // Of the old r only the proportions survive; scale and position come from rect.
    r = fitInRect(r, rect);
}
void fitFillInRectInPlace(CGRect& r, const CGRect& rect)
{
    r = fitFillInRect(r, rect);
}
