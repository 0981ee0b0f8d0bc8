#include "OrbelFoundation/Core/Sources/Geometry/CGPoint+Geometry.h"

#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"

CGFloat length(const CGPoint& p)
{
    return OrbelFoundation::hypot(p.x, p.y);
}

bool overlap(const CGPoint& p, const CGPoint& other, CGFloat tolerance)
{
    return OrbelFoundation::overlap(p.x, other.x, tolerance)
        && OrbelFoundation::overlap(p.y, other.y, tolerance);
}

bool isSimilarTo(const CGPoint& p, const CGPoint& other, Int places)
{
    return OrbelFoundation::isSimilarTo(p.x, other.x, places)
        && OrbelFoundation::isSimilarTo(p.y, other.y, places);
}

void absInPlace(CGPoint& p) { p = OrbelFoundation::abs(p); }
void floorInPlace(CGPoint& p) { p = OrbelFoundation::floor(p); }
void ceilInPlace(CGPoint& p) { p = OrbelFoundation::ceil(p); }
void roundInPlace(CGPoint& p) { p = OrbelFoundation::round(p); }
void roundInPlace(CGPoint& p, Int places) { p = OrbelFoundation::round(p, places); }

namespace OrbelFoundation {

CGPoint abs(const CGPoint& p) { return {abs(p.x), abs(p.y)}; }
CGPoint floor(const CGPoint& p) { return {floor(p.x), floor(p.y)}; }
CGPoint ceil(const CGPoint& p) { return {ceil(p.x), ceil(p.y)}; }
CGPoint round(const CGPoint& p) { return {round(p.x), round(p.y)}; }
CGPoint round(const CGPoint& p, Int places) { return {round(p.x, places), round(p.y, places)}; }

} // namespace OrbelFoundation

CGFloat distanceFromPoint(const CGPoint& p, const CGPoint& q)
{
    return OrbelFoundation::hypot(q.x - p.x, q.y - p.y);
}

CGPoint unitScale(const CGPoint& p, CGFloat length)
{
    const CGFloat h = OrbelFoundation::hypot(p.x, p.y);
    if (h == 0) {
        return p;
    }
    const CGFloat f = length / h;
    return {p.x * f, p.y * f};
}
