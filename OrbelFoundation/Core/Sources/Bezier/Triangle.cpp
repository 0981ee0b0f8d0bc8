/*
 * Compares triangles corner by corner and classifies how their points turn. The classification
 * rests on the signed area, rounded to a number of decimals.
 */
#include "OrbelFoundation/Core/Sources/Bezier/Triangle.h"

#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"

bool Triangle::overlap(const Triangle& other, CGFloat tolerance) const
{
    // Corners are paired by position, so the same triangle listed from another corner does not
    // match.
    return ::overlap(a, other.a, tolerance) && ::overlap(b, other.b, tolerance) && ::overlap(c, other.c, tolerance);
}

bool Triangle::isSimilarTo(const Triangle& other, Int places) const
{
    return ::isSimilarTo(a, other.a, places) && ::isSimilarTo(b, other.b, places) && ::isSimilarTo(c, other.c, places);
}

Triangle::CollinearityState Triangle::collinearity(Int places) const
{
    // Coinciding points have no area either, so this test must precede the one for a line.
    if (isPoint(places))
        return CollinearityState::Point;
    const CGFloat area = signedArea();
    if (OrbelFoundation::isSimilarTo(area, 0.0, places))
        return CollinearityState::Line;
    return area >= 0 ? CollinearityState::CounterClockwiseTurn : CollinearityState::ClockwiseTurn;
}

bool Triangle::isPoint(Int places) const
{
    return ::isSimilarTo(b, a, places) && ::isSimilarTo(c, a, places);
}

bool Triangle::isLine(Int places) const
{
    return OrbelFoundation::isSimilarTo(signedArea(), 0.0, places);
}
