/*
 * Measures, compares and intersects straight segments. Projection works on the infinite line
 * through the segment, while intersects accepts a crossing only if it lies on both segments.
 * findIntersection builds on that result and adds the parameter on each segment, and containsPoint
 * borrows the triangle's area test.
 */
#include "OrbelFoundation/Core/Sources/Bezier/Segment.h"

#include "OrbelFoundation/Core/Sources/Bezier/Triangle.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGRect+Geometry.h"
#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"

namespace OF = OrbelFoundation;

CGFloat Segment::length() const
{
    return ::distanceFromPoint(start, end);
}

CGRect Segment::bounds() const
{
    return CGRectMakeWithPoints(start, end);
}

CGPoint Segment::normal() const
{
    // This is the direction turned a quarter counter-clockwise: from (0, 0) to (2, 0) it is (0, 2)
    // before scaling.
    return unitScale(CGPoint{start.y - end.y, end.x - start.x});
}

bool Segment::overlap(const Segment& other, CGFloat tolerance) const
{
    // The leading :: is needed, because the member of the same name hides the function for points.
    return ::overlap(start, other.start, tolerance) && ::overlap(end, other.end, tolerance);
}

bool Segment::overlapReversed(const Segment& other, CGFloat tolerance) const
{
    return ::overlap(start, other.end, tolerance) && ::overlap(end, other.start, tolerance);
}

bool Segment::isSimilarTo(const Segment& other, Int places) const
{
    return ::isSimilarTo(start, other.start, places) && ::isSimilarTo(end, other.end, places);
}

bool Segment::isSimilarToReversed(const Segment& other, Int places) const
{
    return ::isSimilarTo(start, other.end, places) && ::isSimilarTo(end, other.start, places);
}

bool Segment::isColinearTo(const Segment& other, CGFloat tolerance) const
{
    // Tested first to keep a near-zero deltaX out of the slope division. A zero-length segment
    // counts as vertical. Slopes ignore orientation, so segments running opposite ways are
    // colinear as well.
    const bool vertical = OF::overlap(deltaX(), 0.0, tolerance);
    const bool otherVertical = OF::overlap(other.deltaX(), 0.0, tolerance);
    if (vertical || otherVertical)
        return vertical && otherVertical;
    return OF::overlap(deltaY() / deltaX(), other.deltaY() / other.deltaX(), tolerance);
}

bool Segment::isPoint(Int places) const
{
    return ::isSimilarTo(end, start, places);
}

bool Segment::containsPoint(const CGPoint& point) const
{
    // The area test accepts the whole infinite line, so the bounds must then limit it to the
    // segment. For a zero-length segment the area is 0 for any finite point, and the bounds alone
    // decide.
    if (!Triangle(start, point, end).isLine())
        return false;
    const CGRect r = bounds();
    return r.origin.x <= point.x && point.x <= r.origin.x + r.size.width && r.origin.y <= point.y
        && point.y <= r.origin.y + r.size.height;
}

ParameterDistance Segment::distanceFromPoint(const CGPoint& point) const
{
    const CGFloat l = length();
    if (l == 0)
        return {::distanceFromPoint(point, start), 0};
    // The projection onto the direction, as a share of the length: for (0, 0) to (4, 0) and the
    // point (6, 3), t = 24 / 16 = 1.5, the foot is (6, 0) and the distance 3.
    const CGFloat t = ((point.x - start.x) * (end.x - start.x) + (point.y - start.y) * (end.y - start.y)) / (l * l);
    return {::distanceFromPoint(point, pointAtParameter(t)), t};
}

CGFloat Segment::parameterForPoint(const CGPoint& point) const
{
    // The side is lost: on a segment of length 6, points 3 before and 3 after start both give 0.5.
    return ::distanceFromPoint(point, start) / length();
}

std::optional<CGPoint> Segment::intersects(const Segment& other) const
{
    const CGPoint r = end - start;
    const CGPoint s = other.end - other.start;
    const CGPoint w = start - other.start;
    // d is the cross product of the directions, and t / d and u / d are the parameters here and on
    // other. A zero-length segment gives d = 0 and so no crossing, as do segments on one line.
    CGFloat d = r.x * s.y - r.y * s.x;
    if (OF::overlap(d, 0.0))
        return std::nullopt;
    CGFloat u = r.x * w.y - r.y * w.x;
    CGFloat t = s.x * w.y - s.y * w.x;
    // With the signs made positive, both parameters are accepted on [0, 1] with their ends,
    // whichever segment asks: exchanging the segments only flips the sign of d.
    if (d < 0)
        d = -d, u = -u, t = -t;
    // The range is tested before dividing: (0, 0) to (4, 0) against (1, -1) to (1, 3) has d = 16
    // and t = u = 4, so the crossing is at 0.25, the point (1, 0).
    if (u < 0 || t < 0 || u > d || t > d)
        return std::nullopt;
    return start + r * (t / d);
}

std::optional<CurveIntersection> Segment::findIntersection(const Segment& other) const
{
    const std::optional<CGPoint> point = intersects(other);
    if (!point)
        return std::nullopt;
    // The distance ratio equals the true parameter here, because the crossing never lies before
    // either start.
    return CurveIntersection{*point, parameterForPoint(*point), other.parameterForPoint(*point)};
}

std::optional<CGPoint> Segment::intersectsHorizontal(CGFloat y) const
{
    const CGFloat lower = start.y < end.y ? start.y : end.y;
    const CGFloat upper = start.y < end.y ? end.y : start.y;
    if (lower > y && !OF::overlap(y, lower))
        return std::nullopt;
    if (upper < y && !OF::overlap(y, upper))
        return std::nullopt;
    if (start.x == end.x)
        return CGPoint{start.x, y};
    // A y accepted just past an end is extrapolated, not clamped. From (0, 0) to (4, 2) at y = 1,
    // the slope 0.5 gives x = 2.
    const CGFloat slope = (end.y - start.y) / (end.x - start.x);
    return CGPoint{start.x + (y - start.y) / slope, y};
}
