/*
 * Does rectangle arithmetic on values, with no shared state. Most functions first turn a rectangle
 * into its standardized form, with a non-negative size, so the edge formulas can add the size to
 * the origin without looking at signs. The null and infinite rectangles are special values: where
 * plain arithmetic would spoil them they are answered before it starts. Comparisons are exact,
 * without a tolerance.
 */
#include "Platform/CoreGraphics/CGGeometry.h"

#include <cmath>

namespace {

// When either argument is NaN the comparison is false and the first argument is returned, so the
// order of arguments matters then; larger() behaves the same way.
CGFloat smaller(CGFloat a, CGFloat b)
{
    return b < a ? b : a;
}
CGFloat larger(CGFloat a, CGFloat b)
{
    return b > a ? b : a;
}

bool sameRect(const CGRect& r1, const CGRect& r2)
{
    return r1.origin.x == r2.origin.x && r1.origin.y == r2.origin.y && r1.size.width == r2.size.width
        && r1.size.height == r2.size.height;
}

CGRect fromEdges(CGFloat minX, CGFloat minY, CGFloat maxX, CGFloat maxY)
{
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

} // namespace

// An infinity of either sign in one coordinate is enough. The size is not looked at, and a NaN
// origin does not count as null.
bool CGRectIsNull(const CGRect& rect)
{
    return std::isinf(rect.origin.x) || std::isinf(rect.origin.y);
}

// Only the exact edges of the constant match, though a flipped spelling of it also does, because
// it is standardized first.
bool CGRectIsInfinite(const CGRect& rect)
{
    return sameRect(CGRectStandardize(rect), CGRectInfinite);
}

// A negative width or height is not empty: it describes an area once standardized.
bool CGRectIsEmpty(const CGRect& rect)
{
    return CGRectIsNull(rect) || rect.size.width == 0 || rect.size.height == 0;
}

CGRect CGRectStandardize(const CGRect& rect)
{
    if (CGRectIsNull(rect)) {
        return CGRectNull;
    }
    CGRect result = rect;
    // The origin has to move before the sign is flipped. For x 10 and width -4 it becomes x 6 and
    // width 4, the same span from 6 to 10.
    if (result.size.width < 0) {
        result.origin.x += result.size.width;
        result.size.width = -result.size.width;
    }
    if (result.size.height < 0) {
        result.origin.y += result.size.height;
        result.size.height = -result.size.height;
    }
    return result;
}

CGFloat CGRectGetMinX(const CGRect& rect)
{
    return CGRectStandardize(rect).origin.x;
}
CGFloat CGRectGetMinY(const CGRect& rect)
{
    return CGRectStandardize(rect).origin.y;
}

CGFloat CGRectGetMaxX(const CGRect& rect)
{
    const CGRect r = CGRectStandardize(rect);
    return r.origin.x + r.size.width;
}

CGFloat CGRectGetMaxY(const CGRect& rect)
{
    const CGRect r = CGRectStandardize(rect);
    return r.origin.y + r.size.height;
}

CGFloat CGRectGetMidX(const CGRect& rect)
{
    const CGRect r = CGRectStandardize(rect);
    // Adding half the width to the minimum gives 0 for the infinite rectangle, whose origin is
    // minus half its width.
    return r.origin.x + r.size.width / 2;
}

CGFloat CGRectGetMidY(const CGRect& rect)
{
    const CGRect r = CGRectStandardize(rect);
    return r.origin.y + r.size.height / 2;
}

CGFloat CGRectGetWidth(const CGRect& rect)
{
    return CGRectStandardize(rect).size.width;
}
CGFloat CGRectGetHeight(const CGRect& rect)
{
    return CGRectStandardize(rect).size.height;
}

CGRect CGRectInset(const CGRect& rect, CGFloat dx, CGFloat dy)
{
    // Infinite passes through unchanged as well, whatever the amounts.
    if (CGRectIsNull(rect) || CGRectIsInfinite(rect)) {
        return CGRectIsNull(rect) ? CGRectNull : CGRectInfinite;
    }
    CGRect r = CGRectStandardize(rect);
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    // Width 10 with dx 5 leaves width 0, which is kept as an empty rectangle; dx 6 leaves -2 and
    // gives null. One negative dimension is enough.
    if (r.size.width < 0 || r.size.height < 0) {
        return CGRectNull;
    }
    return r;
}

CGRect CGRectOffset(const CGRect& rect, CGFloat dx, CGFloat dy)
{
    if (CGRectIsNull(rect) || CGRectIsInfinite(rect)) {
        return CGRectIsNull(rect) ? CGRectNull : CGRectInfinite;
    }
    CGRect r = CGRectStandardize(rect);
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

CGRect CGRectIntegral(const CGRect& rect)
{
    if (CGRectIsNull(rect) || CGRectIsInfinite(rect)) {
        return CGRectIsNull(rect) ? CGRectNull : CGRectInfinite;
    }
    const CGRect r = CGRectStandardize(rect);
    // The edges are rounded outwards, not the width: x 1.5 with width 2 ends at 3.5, so the result
    // runs from 1 to 4. Rounding the width alone would stop at 3 and cut off the end.
    return fromEdges(std::floor(r.origin.x), std::floor(r.origin.y), std::ceil(r.origin.x + r.size.width),
                     std::ceil(r.origin.y + r.size.height));
}

CGRect CGRectUnion(const CGRect& r1, const CGRect& r2)
{
    if (CGRectIsNull(r1)) {
        return CGRectStandardize(r2);
    }
    if (CGRectIsNull(r2)) {
        return CGRectStandardize(r1);
    }
    if (CGRectIsInfinite(r1) || CGRectIsInfinite(r2)) {
        // The general formula could overflow the width past the largest value.
        return CGRectInfinite;
    }
    const CGRect a = CGRectStandardize(r1);
    const CGRect b = CGRectStandardize(r2);
    // Rectangles without area still count here: (0, 0, 1, 1) joined with a zero-sized one at (5,
    // 5) gives (0, 0, 5, 5).
    return fromEdges(smaller(a.origin.x, b.origin.x), smaller(a.origin.y, b.origin.y),
                     larger(a.origin.x + a.size.width, b.origin.x + b.size.width),
                     larger(a.origin.y + a.size.height, b.origin.y + b.size.height));
}

CGRect CGRectIntersection(const CGRect& r1, const CGRect& r2)
{
    if (CGRectIsNull(r1) || CGRectIsNull(r2)) {
        return CGRectNull;
    }
    // Infinite needs no case of its own, since its edges are finite numbers.
    const CGRect a = CGRectStandardize(r1);
    const CGRect b = CGRectStandardize(r2);
    const CGFloat aMaxX = a.origin.x + a.size.width;
    const CGFloat aMaxY = a.origin.y + a.size.height;
    const CGFloat bMaxX = b.origin.x + b.size.width;
    const CGFloat bMaxY = b.origin.y + b.size.height;
    // Written so that a NaN edge makes every comparison false and lands on null.
    if (!(aMaxX > b.origin.x && bMaxX > a.origin.x && aMaxY > b.origin.y && bMaxY > a.origin.y)) {
        return CGRectNull;
    }
    // The test above guarantees a size of zero or more here. Spans 0 to 4 and 3 to 8 give 3 to 4.
    return fromEdges(larger(a.origin.x, b.origin.x), larger(a.origin.y, b.origin.y), smaller(aMaxX, bMaxX),
                     smaller(aMaxY, bMaxY));
}

bool CGRectContainsPoint(const CGRect& rect, const CGPoint& point)
{
    if (CGRectIsNull(rect)) {
        return false;
    }
    const CGRect r = CGRectStandardize(rect);
    // With the maximum edges left out, a point on an edge shared by two neighbours belongs to just
    // one of them, and a rectangle without area contains no point.
    return point.x >= r.origin.x && point.x < r.origin.x + r.size.width && point.y >= r.origin.y
        && point.y < r.origin.y + r.size.height;
}

bool CGRectContainsRect(const CGRect& outer, const CGRect& inner)
{
    // Tested before the outer rectangle, so that null within null answers true.
    if (CGRectIsNull(inner)) {
        return true;
    }
    if (CGRectIsNull(outer)) {
        return false;
    }
    // Edge comparisons rather than "the union equals the outer rectangle": recomputing a width
    // from its two edges can round differently from the stored width.
    const CGRect o = CGRectStandardize(outer);
    const CGRect i = CGRectStandardize(inner);
    // Maximum edges may coincide, so a zero-sized rectangle at the outer maximum corner is
    // contained although the point there is not.
    return i.origin.x >= o.origin.x && i.origin.y >= o.origin.y
        && i.origin.x + i.size.width <= o.origin.x + o.size.width
        && i.origin.y + i.size.height <= o.origin.y + o.size.height;
}

bool CGRectIntersectsRect(const CGRect& r1, const CGRect& r2)
{
    return !CGRectIsNull(CGRectIntersection(r1, r2));
}

bool CGPointEqualToPoint(const CGPoint& p1, const CGPoint& p2)
{
    return p1.x == p2.x && p1.y == p2.y;
}

bool CGSizeEqualToSize(const CGSize& s1, const CGSize& s2)
{
    return s1.width == s2.width && s1.height == s2.height;
}

bool CGRectEqualToRect(const CGRect& r1, const CGRect& r2)
{
    const bool null1 = CGRectIsNull(r1);
    const bool null2 = CGRectIsNull(r2);
    // Null rectangles may differ in their infinite coordinate or their size, so they must be
    // matched before the fields are compared.
    if (null1 || null2) {
        return null1 && null2;
    }
    return sameRect(CGRectStandardize(r1), CGRectStandardize(r2));
}
