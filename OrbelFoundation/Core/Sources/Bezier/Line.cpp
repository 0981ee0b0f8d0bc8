/*
 * Builds normalised lines from two points and intersects lines by Cramer's rule.
 */
#include "OrbelFoundation/Core/Sources/Bezier/Line.h"

#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"

Line Line::through(const CGPoint& p1, const CGPoint& p2)
{
    const CGFloat dy = p1.y - p2.y;
    const CGFloat dx = p2.x - p1.x;
    const CGFloat length = OrbelFoundation::hypot(dx, dy);
    // Coincident points give no direction to divide by.
    if (length == 0)
        return {};
    return {dy / length, dx / length, (p1.x * p2.y - p1.y * p2.x) / length};
}

std::optional<CGPoint> Line::intersectsLine(const Line& other) const
{
    const CGFloat d = a * other.b - other.a * b;
    // The second test catches NaN, which is unequal to itself. Nearly parallel lines still yield a
    // point, possibly far away.
    if (d == 0 || d != d)
        return std::nullopt;
    return CGPoint{(b * other.c - other.b * c) / d, (other.a * c - a * other.c) / d};
}
