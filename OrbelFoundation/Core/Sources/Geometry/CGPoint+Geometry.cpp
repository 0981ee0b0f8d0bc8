/*
 * Vector length, distance and rescaling, all resting on one hypot of two components.
 */
#include "OrbelFoundation/Core/Sources/Geometry/CGPoint+Geometry.h"

#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"

CGFloat length(const CGPoint& p)
{
    return OrbelFoundation::hypot(p.x, p.y);
}

CGFloat distanceFromPoint(const CGPoint& p, const CGPoint& q)
{
    return OrbelFoundation::hypot(q.x - p.x, q.y - p.y);
}

CGPoint unitScale(const CGPoint& p, CGFloat length)
{
    const CGFloat h = OrbelFoundation::hypot(p.x, p.y);
    // Without this return, the zero vector would be multiplied by infinity and become NaN.
    if (h == 0) {
        return p;
    }
    const CGFloat f = length / h;
    return {p.x * f, p.y * f};
}
