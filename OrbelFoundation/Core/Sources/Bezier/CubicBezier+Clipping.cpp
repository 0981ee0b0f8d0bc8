/*
 * Cuts a cubic curve into parts and narrows the parameter range in which it can meet another
 * curve. De Casteljau splitting is the base: the subcurve methods press their interval into [0,
 * 1], split at its lower end, then split the right part again at a rescaled parameter. Clipping
 * turns the other curve into two fat lines and keeps the parameters whose distance hull reaches
 * both bands. The methods are const and return new values, so they can be called in any order.
 */
#include "OrbelFoundation/Core/Sources/Bezier/CGPoint+ConvexHull.h"
#include "OrbelFoundation/Core/Sources/Bezier/CubicBezier.h"

#include <algorithm>

namespace {

// NaN fails both comparisons and passes through unchanged.
CGFloat clampToUnit(CGFloat t)
{
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}

// The interval cut to [0, 1]; one wholly outside is pressed onto the nearer end.
Interval cutToUnit(const Interval& interval)
{
    if (const std::optional<Interval> cut = Interval::unit().intersection(interval))
        return *cut;
    return Interval::fromValues(clampToUnit(interval.min), clampToUnit(interval.max));
}

} // namespace

CubicBezier::Split CubicBezier::splitAtParameter(CGFloat t) const
{
    const CGFloat u = clampToUnit(t);
    const CGFloat s = 1 - u;
    const CGPoint ab = a * s + b * u, bc = b * s + c * u, cd = c * s + d * u;
    const CGPoint abc = ab * s + bc * u, bcd = bc * s + cd * u;
    const CGPoint p = abc * s + bcd * u;
    return {p, {a, ab, abc, p}, {p, bcd, cd, d}};
}

CubicBezier CubicBezier::subcurveInInterval(const Interval& interval) const
{
    const Interval j = cutToUnit(interval);
    const CubicBezier right = splitAtParameter(j.min).right;
    if (j.min == 1)
        return right;
    // The right part has its own [0, 1], so the upper end must be rescaled: [0.25, 0.75] gives 0.5
    // / 0.75 = 2/3. A lower end of 1 would make this 0 / 0, hence the early return.
    return right.splitAtParameter((j.max - j.min) / (1 - j.min)).left;
}

CubicBezier::Pieces CubicBezier::splitSubcurvesWithInterval(const Interval& interval) const
{
    const Interval j = cutToUnit(interval);
    if (j.min == 1)
        return {};
    CubicBezier left;
    CubicBezier working = *this;
    if (j.min != 0) {
        const Split split = splitAtParameter(j.min);
        left = split.left;
        working = split.right;
    }
    const Split rest = working.splitAtParameter((j.max - j.min) / (1 - j.min));
    return {left, rest.left, rest.right};
}

CGFloat CubicBezier::refineParameter(CGFloat t, const CGPoint& point) const
{
    const CGFloat u = clampToUnit(t);
    const CGPoint e = pointAtParameter(u) - point;
    // The derivative of a cubic is a quadratic with control points 3(b - a), 3(c - b) and 3(d -
    // c); raising it to cubic form lets pointAtParameter evaluate it.
    const CGPoint velocity = fromQuadratic((b - a) * 3.0, (c - b) * 3.0, (d - c) * 3.0).pointAtParameter(u);
    const CGPoint acceleration = Segment((a - b * 2.0 + c) * 6.0, (b - c * 2.0 + d) * 6.0).pointAtParameter(t);
    return t - dotMult(velocity, e) / (dotMult(velocity, velocity) + dotMult(acceleration, e));
}

Interval CubicBezier::projectionIntervalOfSegment(const Segment& segment) const
{
    // Only the segment's two end points are projected. Their parameters may come in either order
    // or lie outside [0, 1]; subcurveInInterval cuts the latter.
    return Interval::fromValues(distanceFromPoint(segment.start).param, distanceFromPoint(segment.end).param);
}

CubicBezier::Projection CubicBezier::projectSegment(const Segment& segment) const
{
    const Interval interval = projectionIntervalOfSegment(segment);
    return {subcurveInInterval(interval), interval};
}

FatLine CubicBezier::regularFatLine() const
{
    const Line line = mainLine();
    const CGFloat db = line.distanceFromPoint(b), dc = line.distanceFromPoint(c);
    // The end points a and d have distance 0 from their own chord, so 0 joins the extremes and the
    // band holds all four points, hence the whole curve. Distances 2 and -1 for b and c give [-1,
    // 2].
    return {line, std::min({db, dc, 0.0}), std::max({db, dc, 0.0})};
}

FatLine CubicBezier::perpendicularFatLine() const
{
    const Line line = perpendicularLine();
    // All four points count here, since a and d lie half a chord length to either side of the
    // line. The list form of minmax returns values, not references into the temporary list.
    const auto [low, high] = std::minmax(
        {line.distanceFromPoint(a), line.distanceFromPoint(b), line.distanceFromPoint(c), line.distanceFromPoint(d)});
    return {line, low, high};
}

std::optional<Interval> CubicBezier::clipIntervalOFatLine(const FatLine& fatLine) const
{
    const Line& line = fatLine.line;
    // The distance along the curve is itself a cubic in t with these four distances as
    // coefficients. Spacing them at thirds makes x equal t, so the graph of the distance stays
    // inside their hull.
    std::vector<CGPoint> polygon{{0, line.distanceFromPoint(a)},
                                 {1.0 / 3.0, line.distanceFromPoint(b)},
                                 {2.0 / 3.0, line.distanceFromPoint(c)},
                                 {1, line.distanceFromPoint(d)}};
    const std::vector<CGPoint> hull = convexHullInPlace(polygon);
    std::optional<Interval> clip;
    const auto take = [&clip](CGFloat x) {
        if (clip)
            clip->expandToValueInPlace(x);
        else
            clip = Interval(x, x);
    };
    // Each hull edge, the last one closing back to the first vertex, gives its crossings with the
    // band's two ends; vertices strictly inside the band count too. Distances 2, 1, -1, -2 against
    // [-0.5, 0.5] cross between x = 1/3 and x = 2/3, which is the result.
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const Segment edge(hull[i], hull[(i + 1) % hull.size()]);
        if (const std::optional<CGPoint> p = edge.intersectsHorizontal(fatLine.min))
            take(p->x);
        if (const std::optional<CGPoint> p = edge.intersectsHorizontal(fatLine.max))
            take(p->x);
        if (fatLine.min < hull[i].y && hull[i].y < fatLine.max)
            take(hull[i].x);
    }
    return clip;
}

std::optional<Interval> CubicBezier::clipIntervalOfCubicBezier(const CubicBezier& other) const
{
    const std::optional<Interval> regular = clipIntervalOFatLine(other.regularFatLine());
    if (!regular)
        return std::nullopt;
    const std::optional<Interval> perpendicular = clipIntervalOFatLine(other.perpendicularFatLine());
    if (!perpendicular)
        return std::nullopt;
    return perpendicular->intersection(*regular);
}

std::optional<CurveIntersection> CubicBezier::findIntersection(const CubicBezier&) const
{
    return std::nullopt;
}
