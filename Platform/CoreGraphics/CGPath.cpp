/*
 * Builds outlines out of lines and Bézier curves, measures them and tests whether a point lies
 * inside. The drawing methods map their arguments by an optional transform before storing them, so
 * the element list, the current point and the subpath start are all in transformed space.
 * Rectangles, ellipses and arcs are broken down into the basic move, line, curve and close steps,
 * which keep those three in agreement. A line or curve is dropped until a move, a shape or an arc
 * has set a current point. The point test works on a flattened copy of the elements, and the free
 * functions add null handling around the methods.
 */
#include "Platform/CoreGraphics/CGPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr CGFloat kTwoPi = 2 * std::numbers::pi;

// A null transform leaves the point as it is.
CGPoint mapped(const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    return m ? CGPointApplyAffineTransform({x, y}, *m) : CGPoint{x, y};
}

// The bounding box of a set of points, or null for none.
struct Bounds {
    // The limits start inside out, so the first point added becomes both the minimum and the
    // maximum.
    CGFloat minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    bool empty = true;

    void add(CGPoint p)
    {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
        empty = false;
    }
    // The flag is needed because without a point the limits are still infinite and their
    // differences would be no usable size. A single point gives a rectangle of zero size at that
    // point, which is not the null one.
    CGRect rect() const { return empty ? CGRectNull : CGRectMake(minX, minY, maxX - minX, maxY - minY); }
};

// Weighs the four points by the Bernstein polynomials, whose sum is 1: t = 0 gives p0, t = 1 gives
// p3, and t = 0.5 gives weights 1/8, 3/8, 3/8, 1/8.
CGPoint cubicPoint(CGPoint p0, CGPoint p1, CGPoint p2, CGPoint p3, CGFloat t)
{
    const CGFloat u = 1 - t;
    const CGFloat a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

CGPoint quadPoint(CGPoint p0, CGPoint p1, CGPoint p2, CGFloat t)
{
    const CGFloat u = 1 - t;
    return {u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y};
}

// The parameters in (0, 1) where one coordinate of a cubic curve has a turning point.
void cubicExtrema(CGFloat p0, CGFloat p1, CGFloat p2, CGFloat p3, std::vector<CGFloat>& out)
{
    // The derivative is a quadratic a t^2 + b t + c.
    const CGFloat a = -p0 + 3 * p1 - 3 * p2 + p3;
    // The common factor 3 of the derivative is left out of a, b and c; it does not move the roots.
    const CGFloat b = 2 * (p0 - 2 * p1 + p2);
    const CGFloat c = p1 - p0;
    // The ends 0 and 1 are left out because the caller adds the end points of the curve itself.
    const auto keep = [&out](CGFloat t) {
        if (t > 0 && t < 1)
            out.push_back(t);
    };
    // Without a square term the derivative is a line with one root at most, and the quadratic
    // formula would divide by zero. A quadratic curve raised to a cubic is such a case. When b
    // vanishes too, the coordinate changes evenly and has no turning point.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12)
            keep(-c / b);
        return;
    }
    const CGFloat discriminant = b * b - 4 * a * c;
    // No real root means the coordinate runs in one direction along the whole curve, so its end
    // points bound it.
    if (discriminant < 0)
        return;
    const CGFloat root = std::sqrt(discriminant);
    keep((-b + root) / (2 * a));
    keep((-b - root) / (2 * a));
}

CGRect standardized(CGRect rect)
{
    return CGRectStandardize(rect);
}

// False for an infinite or NaN origin or size, so that the shape methods can leave the path
// untouched instead of storing such corners.
bool usable(CGRect rect)
{
    return std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) && std::isfinite(rect.size.width)
        && std::isfinite(rect.size.height);
}

} // namespace

// Compares just the points that the type uses, so leftovers in the other slots do not matter.
// Coordinates must match exactly, without a tolerance, and a NaN makes two elements differ.
bool operator==(const CGPathElement& a, const CGPathElement& b)
{
    if (a.type != b.type)
        return false;
    const int count = a.type == kCGPathElementAddCurveToPoint ? 3
        : a.type == kCGPathElementAddQuadCurveToPoint         ? 2
        : a.type == kCGPathElementCloseSubpath                ? 0
                                                              : 1;
    for (int i = 0; i < count; ++i)
        if (!(a.points[i].x == b.points[i].x && a.points[i].y == b.points[i].y))
            return false;
    return true;
}

CGRect CGPath::boundingBox() const
{
    Bounds bounds;
    for (const auto& e : m_elements) {
        switch (e.type) {
        case kCGPathElementAddCurveToPoint: bounds.add(e.points[2]); [[fallthrough]];
        case kCGPathElementAddQuadCurveToPoint: bounds.add(e.points[1]); [[fallthrough]];
        case kCGPathElementMoveToPoint:
        case kCGPathElementAddLineToPoint: bounds.add(e.points[0]); break;
        // A close leads back to the start of the subpath, which its move has already added.
        case kCGPathElementCloseSubpath: break;
        }
    }
    return bounds.rect();
}

// Adds the end points of each element and, for curves, the points where x or y turns back, since a
// curve reaches its extremes only there or at its ends. A curve from (0, 0) with control point (1,
// 2) to (2, 0) has its top at t = 0.5, so the height is 1 here but 2 in boundingBox. A move counts
// even when nothing is drawn from it.
CGRect CGPath::pathBoundingBox() const
{
    Bounds bounds;
    CGPoint current{};
    CGPoint start{};
    std::vector<CGFloat> ts;
    for (const auto& e : m_elements) {
        switch (e.type) {
        case kCGPathElementMoveToPoint:
            current = start = e.points[0];
            bounds.add(current);
            break;
        case kCGPathElementAddLineToPoint:
            current = e.points[0];
            bounds.add(current);
            break;
        case kCGPathElementAddQuadCurveToPoint: {
            // Raise to a cubic curve: the same curve with control points 2/3 of the way.
            const CGPoint c1{current.x + 2.0 / 3.0 * (e.points[0].x - current.x),
                             current.y + 2.0 / 3.0 * (e.points[0].y - current.y)};
            const CGPoint c2{e.points[1].x + 2.0 / 3.0 * (e.points[0].x - e.points[1].x),
                             e.points[1].y + 2.0 / 3.0 * (e.points[0].y - e.points[1].y)};
            // The list is reused for each curve and cubicExtrema only appends to it, so it must be
            // emptied first. The turning points of x and y are gathered together: each gives a
            // point on the curve, which cannot make the box too large.
            ts.clear();
            cubicExtrema(current.x, c1.x, c2.x, e.points[1].x, ts);
            cubicExtrema(current.y, c1.y, c2.y, e.points[1].y, ts);
            for (CGFloat t : ts)
                bounds.add(cubicPoint(current, c1, c2, e.points[1], t));
            current = e.points[1];
            bounds.add(current);
            break;
        }
        case kCGPathElementAddCurveToPoint:
            ts.clear();
            cubicExtrema(current.x, e.points[0].x, e.points[1].x, e.points[2].x, ts);
            cubicExtrema(current.y, e.points[0].y, e.points[1].y, e.points[2].y, ts);
            for (CGFloat t : ts)
                bounds.add(cubicPoint(current, e.points[0], e.points[1], e.points[2], t));
            current = e.points[2];
            bounds.add(current);
            break;
        // A line or curve may follow a close without a new move, and it then begins at the start
        // of the closed subpath.
        case kCGPathElementCloseSubpath: current = start; break;
        }
    }
    return bounds.rect();
}

// Gives one list of points per subpath, without repeating the first point at the end. A close
// begins a new list straight away, so a list with a single point may follow a closed subpath;
// callers have to expect it.
std::vector<std::vector<CGPoint>> CGPath::flattened(int segments) const
{
    // Zero or a negative count would leave out the curves, even their end points.
    segments = std::max(1, segments);
    std::vector<std::vector<CGPoint>> polygons;
    CGPoint current{};
    for (const auto& e : m_elements) {
        switch (e.type) {
        case kCGPathElementMoveToPoint:
            polygons.push_back({e.points[0]});
            current = e.points[0];
            break;
        case kCGPathElementAddLineToPoint:
            if (polygons.empty())
                polygons.push_back({current});
            polygons.back().push_back(e.points[0]);
            current = e.points[0];
            break;
        case kCGPathElementAddQuadCurveToPoint:
            if (polygons.empty())
                polygons.push_back({current});
            // Counting starts at 1 because the start of the curve is already the last point of the
            // list. The last step has t equal to 1 and lands on the end point. With two segments,
            // the curve from (0, 0) by (1, 2) to (2, 0) adds (1, 1) and (2, 0).
            for (int i = 1; i <= segments; ++i)
                polygons.back().push_back(quadPoint(current, e.points[0], e.points[1], CGFloat(i) / segments));
            current = e.points[1];
            break;
        case kCGPathElementAddCurveToPoint:
            if (polygons.empty())
                polygons.push_back({current});
            for (int i = 1; i <= segments; ++i)
                polygons.back().push_back(
                    cubicPoint(current, e.points[0], e.points[1], e.points[2], CGFloat(i) / segments));
            current = e.points[2];
            break;
        case kCGPathElementCloseSubpath:
            if (!polygons.empty()) {
                current = polygons.back().front();
                // A subpath drawn after a close starts at the same point.
                polygons.push_back({current});
            }
            break;
        }
    }
    return polygons;
}

// Sends a ray from the point towards larger x and looks at the edges it meets. The crossings count
// serves the even-odd rule, the signed winding sum the non-zero rule. Inside two nested squares
// drawn in the same direction, the winding is 2 and the crossings are 2: covered by the non-zero
// rule, not by even-odd.
bool CGPath::containsPoint(CGPoint point, bool evenOdd) const
{
    int winding = 0;
    int crossings = 0;
    for (const auto& polygon : flattened()) {
        const std::size_t n = polygon.size();
        // Fewer than three points enclose no area; this also drops the single points that
        // flattened leaves after a close.
        if (n < 3)
            continue;
        for (std::size_t i = 0; i < n; ++i) {
            // Every subpath is closed for filling.
            const CGPoint a = polygon[i];
            const CGPoint b = polygon[(i + 1) % n];
            // Only one end of the edge may count as at or below the ray, so a corner lying on the
            // ray is not counted twice where the outline passes through it. Horizontal edges never
            // pass, which keeps the division below from dividing by zero.
            if ((a.y <= point.y) != (b.y <= point.y)) {
                const CGFloat x = a.x + (point.y - a.y) / (b.y - a.y) * (b.x - a.x);
                if (x > point.x) {
                    ++crossings;
                    // Rising edges add one and falling edges take one away. For the point (5, 5)
                    // in a counter-clockwise square from 0 to 10, only the right side at x = 10
                    // counts, giving a winding of 1.
                    winding += b.y > a.y ? 1 : -1;
                }
            }
        }
    }
    return evenOdd ? (crossings % 2) != 0 : winding != 0;
}

// Stores points that are already mapped, at most three of them, and leaves unused slots at zero.
// It does not touch the current point; each caller updates that itself.
void CGMutablePath::append(CGPathElementType type, std::initializer_list<CGPoint> points)
{
    CGPathElement element;
    element.type = type;
    std::size_t i = 0;
    for (const CGPoint& p : points)
        element.points[i++] = p;
    m_elements.push_back(element);
}

void CGMutablePath::moveToPoint(const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    const CGPoint p = mapped(m, x, y);
    append(kCGPathElementMoveToPoint, {p});
    // The start is kept for closeSubpath, which returns the current point to it.
    m_currentPoint = m_subpathStart = p;
    m_hasCurrentPoint = true;
}

void CGMutablePath::addLineToPoint(const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    if (!m_hasCurrentPoint)
        return;
    const CGPoint p = mapped(m, x, y);
    append(kCGPathElementAddLineToPoint, {p});
    m_currentPoint = p;
}

void CGMutablePath::addQuadCurveToPoint(const CGAffineTransform* m, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y)
{
    if (!m_hasCurrentPoint)
        return;
    const CGPoint p = mapped(m, x, y);
    append(kCGPathElementAddQuadCurveToPoint, {mapped(m, cpx, cpy), p});
    m_currentPoint = p;
}

void CGMutablePath::addCurveToPoint(const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y,
                                    CGFloat x, CGFloat y)
{
    if (!m_hasCurrentPoint)
        return;
    const CGPoint p = mapped(m, x, y);
    append(kCGPathElementAddCurveToPoint, {mapped(m, cp1x, cp1y), mapped(m, cp2x, cp2y), p});
    m_currentPoint = p;
}

void CGMutablePath::closeSubpath()
{
    // A second close in a row adds nothing. After a close the current point remains set, so
    // drawing can go on from the start of the subpath without a move.
    if (!m_hasCurrentPoint || m_elements.empty() || m_elements.back().type == kCGPathElementCloseSubpath)
        return;
    append(kCGPathElementCloseSubpath, {});
    m_currentPoint = m_subpathStart;
}

// The corners are mapped one by one, so a rotation gives a turned rectangle and not its bounding
// box. A negative size is first turned positive: origin (10, 10) with size (-4, -6) gives corners
// from (6, 4) to (10, 10). A rectangle without area is still added.
void CGMutablePath::addRect(const CGAffineTransform* m, CGRect rect)
{
    const CGRect r = standardized(rect);
    if (!usable(r))
        return;
    const CGFloat minX = r.origin.x, minY = r.origin.y;
    const CGFloat maxX = minX + r.size.width, maxY = minY + r.size.height;
    moveToPoint(m, minX, minY);
    addLineToPoint(m, maxX, minY);
    addLineToPoint(m, maxX, maxY);
    addLineToPoint(m, minX, maxY);
    closeSubpath();
}

void CGMutablePath::addRoundedRect(const CGAffineTransform* m, CGRect rect, CGFloat cornerWidth, CGFloat cornerHeight)
{
    const CGRect r = standardized(rect);
    if (!usable(r))
        return;
    // Corners beyond half a side (or negative, or not a number) would fold the outline over
    // itself; they are held to what the rectangle can take.
    const auto held = [](CGFloat radius, CGFloat side) {
        // Written as a negation so that NaN, which fails every comparison, also becomes zero.
        if (!(radius > 0))
            return CGFloat(0);
        return std::min(radius, side / 2);
    };
    // The two radii are limited separately: corners of 30 by 30 in a rectangle of 100 by 40 become
    // 30 by 20, and the straight parts of the left and right sides shrink to nothing.
    const CGFloat rx = held(cornerWidth, r.size.width);
    const CGFloat ry = held(cornerHeight, r.size.height);
    // One zero radius is enough to make all corners square. The outline then starts at the corner
    // with the smallest x and y, not on the right side as below.
    if (rx <= 0 || ry <= 0) {
        addRect(m, r);
        return;
    }
    const CGFloat minX = r.origin.x, minY = r.origin.y;
    const CGFloat maxX = minX + r.size.width, maxY = minY + r.size.height;
    // The cubic approximation of a quarter ellipse puts its control points this far along
    // the tangents.
    constexpr CGFloat k = 0.55228474983079339840;
    // The factor is scaled by each radius separately, so the corners may be elliptical.
    const CGFloat kx = rx * k, ky = ry * k;
    moveToPoint(m, maxX, minY + ry);
    addLineToPoint(m, maxX, maxY - ry);
    addCurveToPoint(m, maxX, maxY - ry + ky, maxX - rx + kx, maxY, maxX - rx, maxY);
    addLineToPoint(m, minX + rx, maxY);
    addCurveToPoint(m, minX + rx - kx, maxY, minX, maxY - ry + ky, minX, maxY - ry);
    addLineToPoint(m, minX, minY + ry);
    addCurveToPoint(m, minX, minY + ry - ky, minX + rx - kx, minY, minX + rx, minY);
    addLineToPoint(m, maxX - rx, minY);
    addCurveToPoint(m, maxX - rx + kx, minY, maxX, minY + ry - ky, maxX, minY + ry);
    closeSubpath();
}

// Draws four quarter curves, by way of the largest y, the smallest x and the smallest y, back to
// the start. A width or height of zero gives a flat outline, not an empty path.
void CGMutablePath::addEllipseInRect(const CGAffineTransform* m, CGRect rect)
{
    const CGRect r = standardized(rect);
    if (!usable(r))
        return;
    const CGFloat rx = r.size.width / 2, ry = r.size.height / 2;
    const CGFloat cx = r.origin.x + rx, cy = r.origin.y + ry;
    constexpr CGFloat k = 0.55228474983079339840;
    const CGFloat kx = rx * k, ky = ry * k;
    moveToPoint(m, cx + rx, cy);
    addCurveToPoint(m, cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    addCurveToPoint(m, cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    addCurveToPoint(m, cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    addCurveToPoint(m, cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    closeSubpath();
}

// The common end of the three arc methods, which check their input first. Angles and centre are in
// the space of the arguments, and a negative sweep turns clockwise. When there is a current point
// the arc continues the subpath, otherwise it starts one.
void CGMutablePath::addArcSegments(const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
                                   CGFloat sweep)
{
    const CGPoint start{x + radius * std::cos(startAngle), y + radius * std::sin(startAngle)};
    if (m_hasCurrentPoint) {
        // The current point is stored mapped, so the start must be mapped before the two are
        // compared. addLineToPoint still gets the unmapped start, as it maps its arguments itself.
        const CGPoint p = mapped(m, start.x, start.y);
        if (!(p.x == m_currentPoint.x && p.y == m_currentPoint.y))
            addLineToPoint(m, start.x, start.y);
    } else {
        moveToPoint(m, start.x, start.y);
    }
    // An arc without a turn still leaves its start joined to the path.
    if (sweep == 0)
        return;
    // Many turns would only repeat the circle: at most 1024 quarter turns are drawn.
    const int count = int(std::min<CGFloat>(1024, std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    // A half turn gives a count of 2 and steps of π/2; the small amount taken off in the count
    // stops rounding from adding a third curve. A sweep tiny enough to give a count of 0 is
    // divided by 1 and draws no curve.
    const CGFloat step = sweep / std::max(count, 1);
    // The length of the tangent handles for one step; for a quarter turn it is about 0.5523 times
    // the radius. It takes the sign of the step, so the same formulas serve both directions.
    const CGFloat k = 4.0 / 3.0 * std::tan(step / 4) * radius;
    CGFloat a0 = startAngle;
    for (int i = 0; i < count; ++i) {
        const CGFloat a1 = a0 + step;
        const CGFloat c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        // The first control point goes forward along the tangent at a0, the second back along the
        // tangent at a1. A quarter of the unit circle from angle 0 has control points (1, 0.5523)
        // and (0.5523, 1) and ends at (0, 1).
        addCurveToPoint(m, x + radius * c0 - k * s0, y + radius * s0 + k * c0, x + radius * c1 + k * s1,
                        y + radius * s1 - k * c1, x + radius * c1, y + radius * s1);
        a0 = a1;
    }
}

void CGMutablePath::addArc(const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
                           CGFloat endAngle, bool clockwise)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius) || radius < 0 || !std::isfinite(startAngle)
        || !std::isfinite(endAngle))
        return;
    CGFloat sweep = endAngle - startAngle;
    // Only the direction asked for is kept, so the arc may go the long way round. From 0 to -π/2
    // counter-clockwise the sweep becomes 3π/2; from 0 to π/2 clockwise it becomes -3π/2. Equal
    // angles give no turn, while a difference of -2π counter-clockwise gives a full circle.
    if (!clockwise) {
        if (sweep >= kTwoPi)
            sweep = kTwoPi;
        else if (sweep < 0)
            sweep = std::fmod(sweep, kTwoPi) + kTwoPi;
    } else {
        if (sweep <= -kTwoPi)
            sweep = -kTwoPi;
        else if (sweep > 0)
            sweep = std::fmod(sweep, kTwoPi) - kTwoPi;
    }
    addArcSegments(m, x, y, radius, startAngle, sweep);
}

// Unlike addArc, the turn is not cut to one circle: a delta of 4π goes round twice, which adds to
// the winding number of the points inside.
void CGMutablePath::addRelativeArc(const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
                                   CGFloat delta)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius) || radius < 0 || !std::isfinite(startAngle)
        || !std::isfinite(delta))
        return;
    addArcSegments(m, x, y, radius, startAngle, delta);
}

void CGMutablePath::addArcToPoint(const CGAffineTransform* m, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2,
                                  CGFloat radius)
{
    if (!m_hasCurrentPoint || !std::isfinite(radius) || radius < 0)
        return;
    // The current point is stored transformed; the tangents are worked out in the space of
    // the arguments.
    CGPoint p0 = m_currentPoint;
    // The stored point is taken back through the inverse, because tangents and a circle found in
    // transformed space would be wrong under a transform that skews or scales unevenly.
    if (m) {
        const CGAffineTransform inverse = CGAffineTransformInvert(*m);
        p0 = CGPointApplyAffineTransform(p0, inverse);
    }
    const CGFloat ux = p0.x - x1, uy = p0.y - y1; // towards the current point
    const CGFloat vx = x2 - x1, vy = y2 - y1; // towards the second point
    const CGFloat lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    // Equals lu * lv times the sine of the angle between the two directions, so comparing it with
    // a fraction of lu * lv tests the angle alone, whatever the lengths.
    const CGFloat cross = ux * vy - uy * vx;
    // No circle can touch both lines when they have no angle between them or one has no length,
    // and a zero radius has no arc. Leaving with a line to the corner also keeps the divisions
    // below away from zero.
    if (radius == 0 || lu == 0 || lv == 0 || std::abs(cross) < 1e-12 * lu * lv) {
        addLineToPoint(m, x1, y1);
        return;
    }
    // Rounding can push the quotient just past 1 or -1, where acos would give NaN.
    const CGFloat cosTheta = std::clamp((ux * vx + uy * vy) / (lu * lv), CGFloat(-1), CGFloat(1));
    const CGFloat theta = std::acos(cosTheta); // the angle at (x1, y1)
    const CGFloat distance = radius / std::tan(theta / 2); // from the corner to each tangent point
    // From (0, 0) with corner (10, 0), second point (10, 10) and radius 2, the angle is π/2 and
    // the distance 2, so the tangent points are (8, 0) and (10, 2), the centre is (8, 2) and the
    // sweep π/2. The distance is not limited by the lengths of the lines, so a large radius can
    // put a tangent point beyond their ends.
    const CGPoint t0{x1 + ux / lu * distance, y1 + uy / lu * distance};
    const CGPoint t1{x1 + vx / lv * distance, y1 + vy / lv * distance};
    // The centre lies on the bisector, radius / sin(theta / 2) from the corner.
    const CGFloat bx = ux / lu + vx / lv, by = uy / lu + vy / lv;
    const CGFloat lb = std::hypot(bx, by);
    const CGFloat centreDistance = radius / std::sin(theta / 2);
    const CGPoint centre{x1 + bx / lb * centreDistance, y1 + by / lb * centreDistance};
    const CGFloat a0 = std::atan2(t0.y - centre.y, t0.x - centre.x);
    const CGFloat a1 = std::atan2(t1.y - centre.y, t1.x - centre.x);
    CGFloat sweep = a1 - a0;
    // The arc is the short way round, turning as the corner turns.
    while (sweep > std::numbers::pi)
        sweep -= kTwoPi;
    // The difference of two atan2 results can be nearly a full turn too large or too small: from
    // 170 to -170 degrees it is -340, which becomes 20.
    while (sweep < -std::numbers::pi)
        sweep += kTwoPi;
    // This must come before the arc, which starts from the current point. The path ends at the
    // second tangent point, not at (x2, y2).
    addLineToPoint(m, t0.x, t0.y);
    addArcSegments(m, centre.x, centre.y, radius, a0, sweep);
}

// Replays the elements through the drawing methods, so the points are mapped by m on top of any
// transform they were stored with, and the current point and subpath start follow along. Appending
// while reading the same vector could invalidate the loop's iterators.
void CGMutablePath::addPath(const CGAffineTransform* m, const CGPath& path)
{
    // Copy first: the path may be this one.
    const std::vector<CGPathElement> elements = path.elements();
    for (const auto& e : elements) {
        switch (e.type) {
        case kCGPathElementMoveToPoint: moveToPoint(m, e.points[0].x, e.points[0].y); break;
        case kCGPathElementAddLineToPoint: addLineToPoint(m, e.points[0].x, e.points[0].y); break;
        case kCGPathElementAddQuadCurveToPoint:
            addQuadCurveToPoint(m, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y);
            break;
        case kCGPathElementAddCurveToPoint:
            addCurveToPoint(m, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                            e.points[2].y);
            break;
        case kCGPathElementCloseSubpath: closeSubpath(); break;
        }
    }
}

CGMutablePathRef CGPathCreateMutable()
{
    return std::make_shared<CGMutablePath>();
}

// Makes a separate object, so later changes to a mutable original do not show in the copy.
CGPathRef CGPathCreateCopy(const CGPathRef& path)
{
    return CGPathCreateMutableCopy(path);
}

CGMutablePathRef CGPathCreateMutableCopy(const CGPathRef& path)
{
    if (!path)
        return nullptr;
    auto copy = std::make_shared<CGMutablePath>();
    // The current point and subpath start are copied along with the elements, so drawing can
    // continue where the original stopped.
    copy->assign(*path);
    return copy;
}

// A rectangle that is not finite gives an empty path, not null.
CGPathRef CGPathCreateWithRect(CGRect rect, const CGAffineTransform* transform)
{
    auto path = std::make_shared<CGMutablePath>();
    path->addRect(transform, rect);
    return path;
}

CGPathRef CGPathCreateWithEllipseInRect(CGRect rect, const CGAffineTransform* transform)
{
    auto path = std::make_shared<CGMutablePath>();
    path->addEllipseInRect(transform, rect);
    return path;
}

CGPathRef CGPathCreateWithRoundedRect(CGRect rect, CGFloat cornerWidth, CGFloat cornerHeight,
                                      const CGAffineTransform* transform)
{
    auto path = std::make_shared<CGMutablePath>();
    path->addRoundedRect(transform, rect, cornerWidth, cornerHeight);
    return path;
}

// As with the other drawing functions below, a null path is ignored without a report.
void CGPathMoveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    if (path)
        path->moveToPoint(m, x, y);
}

void CGPathAddLineToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    if (path)
        path->addLineToPoint(m, x, y);
}

void CGPathAddQuadCurveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat cpx, CGFloat cpy,
                               CGFloat x, CGFloat y)
{
    if (path)
        path->addQuadCurveToPoint(m, cpx, cpy, x, y);
}

void CGPathAddCurveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y,
                           CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y)
{
    if (path)
        path->addCurveToPoint(m, cp1x, cp1y, cp2x, cp2y, x, y);
}

void CGPathAddRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect)
{
    if (path)
        path->addRect(m, rect);
}

void CGPathAddRoundedRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect, CGFloat cornerWidth,
                          CGFloat cornerHeight)
{
    if (path)
        path->addRoundedRect(m, rect, cornerWidth, cornerHeight);
}

void CGPathAddEllipseInRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect)
{
    if (path)
        path->addEllipseInRect(m, rect);
}

void CGPathAddArc(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius,
                  CGFloat startAngle, CGFloat endAngle, bool clockwise)
{
    if (path)
        path->addArc(m, x, y, radius, startAngle, endAngle, clockwise);
}

void CGPathAddRelativeArc(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y,
                          CGFloat radius, CGFloat startAngle, CGFloat delta)
{
    if (path)
        path->addRelativeArc(m, x, y, radius, startAngle, delta);
}

void CGPathAddArcToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x1, CGFloat y1, CGFloat x2,
                         CGFloat y2, CGFloat radius)
{
    if (path)
        path->addArcToPoint(m, x1, y1, x2, y2, radius);
}

// Does nothing unless both paths are given; they may be the same path.
void CGPathAddPath(const CGMutablePathRef& path, const CGAffineTransform* m, const CGPathRef& other)
{
    if (path && other)
        path->addPath(m, *other);
}

void CGPathCloseSubpath(const CGMutablePathRef& path)
{
    if (path)
        path->closeSubpath();
}

// A path with just a move is not empty.
bool CGPathIsEmpty(const CGPathRef& path)
{
    return !path || path->isEmpty();
}

// Null gives the same answer as an empty path, so the result alone cannot tell either from a path
// that stands at (0, 0).
CGPoint CGPathGetCurrentPoint(const CGPathRef& path)
{
    return path ? path->currentPoint() : CGPointZero;
}

CGRect CGPathGetBoundingBox(const CGPathRef& path)
{
    return path ? path->boundingBox() : CGRectNull;
}

CGRect CGPathGetPathBoundingBox(const CGPathRef& path)
{
    return path ? path->pathBoundingBox() : CGRectNull;
}

bool CGPathContainsPoint(const CGPathRef& path, const CGAffineTransform* m, CGPoint point, bool eoFill)
{
    if (!path)
        return false;
    if (m)
        point = CGPointApplyAffineTransform(point, CGAffineTransformInvert(*m));
    return path->containsPoint(point, eoFill);
}

// Two null paths are equal, and a null one differs from an empty one. The steps are compared, not
// the shapes: the same outline begun at another corner is not equal.
bool CGPathEqualToPath(const CGPathRef& a, const CGPathRef& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

// Calls the function in drawing order with the stored, already transformed points. The function
// must not add to or clear this path, since the loop runs over its own element list.
void CGPathApply(const CGPathRef& path, const std::function<void(const CGPathElement&)>& function)
{
    if (!path || !function)
        return;
    for (const auto& e : path->elements())
        function(e);
}
