#include "OrbelFoundation/Core/Sources/Bezier/CGPoint+ConvexHull.h"

#include "OrbelFoundation/Core/Sources/Bezier/Triangle.h"

#include <algorithm>

namespace {

// The last hull point is dropped when it does not turn counter-clockwise towards p.
bool doesNotTurnLeft(const CGPoint& a, const CGPoint& b, const CGPoint& p)
{
    const Triangle::CollinearityState state = Triangle(a, b, p).collinearity();
    return state == Triangle::CollinearityState::Line || state == Triangle::CollinearityState::ClockwiseTurn;
}

void addToChain(std::vector<CGPoint>& hull, std::size_t floor, const CGPoint& p)
{
    while (hull.size() >= floor + 2 && doesNotTurnLeft(hull[hull.size() - 2], hull.back(), p))
        hull.pop_back();
    hull.push_back(p);
}

} // namespace

std::vector<CGPoint> convexHullInPlace(std::vector<CGPoint>& points)
{
    std::sort(points.begin(), points.end(),
              [](const CGPoint& p, const CGPoint& q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
    std::vector<CGPoint> hull;
    // Both chains drop their last point, which a single point would not survive.
    if (points.size() < 2)
        return hull;
    for (const CGPoint& p : points)
        addToChain(hull, 0, p);
    hull.pop_back();
    const std::size_t lower = hull.size();
    for (auto p = points.rbegin(); p != points.rend(); ++p)
        addToChain(hull, lower, *p);
    hull.pop_back();
    return hull;
}

std::vector<CGPoint> convexHull(std::vector<CGPoint> points)
{
    return convexHullInPlace(points);
}
