/*
 * Evaluates, compares and measures one cubic curve. Each coordinate is handled as its own cubic in
 * t, in Bernstein form for points and in power form for derivatives and polynomials. Bounds come
 * from the zeros of the coordinate derivatives, length from integrating the speed, and the nearest
 * point from the real roots of a quintic built out of the coordinate polynomials. The helpers at
 * the top work on a single coordinate and are shared by the x and y methods.
 */
#include "OrbelFoundation/Core/Sources/Bezier/CubicBezier.h"

#include "OrbelFoundation/Core/Sources/Bezier/CGPoint+Description.h"
#include "OrbelFoundation/Core/Sources/Bezier/Integrator.h"
#include "OrbelFoundation/Core/Sources/Bezier/Polynomial+Roots.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGRect+Geometry.h"
#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"

namespace OF = OrbelFoundation;

namespace {

CGFloat clampToUnit(CGFloat t)
{
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}

// Solves x'(t) / 3 = (b - a) + 2(a - 2b + c)t + cubic·t² = 0. The values 0, 1, 1, 0 have no cubic
// term and give -1 / -2 = 1/2; 0, 1, -1, 0 give (3 ± √3) / 6, about 0.21 and 0.79.
std::vector<CGFloat> derivativeRoots(CGFloat a, CGFloat b, CGFloat c, CGFloat d, Int places)
{
    const CGFloat cubic = 3 * b - a - 3 * c + d;
    // The quadratic formula below divides by this coefficient, so one that is zero to the given
    // places takes the linear branch.
    if (OF::isSimilarTo(cubic, 0.0, places))
        return {(a - b) / (2 * (c - 2 * b + a))};
    const CGFloat n = 2 * b - a - c;
    const CGFloat s = OF::sqrt(b * b + c * c - a * c - b * c - b * d + a * d);
    return {(n - s) / cubic, (n + s) / cubic};
}

// Power form of the derivative; it equals 3(b - a) at t = 0 and 3(d - c) at t = 1.
CGFloat derivativeAt(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat t)
{
    return 3 * (b - a) + t * (6 * a - 12 * b + 6 * c) + t * t * (-3 * a + 9 * b - 9 * c + 3 * d);
}

// Coefficients run from the constant term upwards: 0, 1, 1, 0 become 3t - 3t², stored as 0, 3, -3,
// 0.
Polynomial coordinatePolynomial(CGFloat a, CGFloat b, CGFloat c, CGFloat d)
{
    return Polynomial(
        {Complex(a), Complex(3 * b - 3 * a), Complex(3 * a - 6 * b + 3 * c), Complex(-a + 3 * b - 3 * c + d)});
}

// The same coefficients, each multiplied by its power and moved down one place: 0, 1, 1, 0 give 3
// - 6t.
Polynomial derivativePolynomial(CGFloat a, CGFloat b, CGFloat c, CGFloat d)
{
    return Polynomial(
        {Complex(3 * b - 3 * a), Complex(2 * (3 * a - 6 * b + 3 * c)), Complex(3 * (-a + 3 * b - 3 * c + d))});
}

} // namespace

CubicBezier CubicBezier::fromQuadratic(const CGPoint& a, const CGPoint& b, const CGPoint& c)
{
    // Degree elevation: each inner point lies two thirds of the way from an end point to the
    // quadratic's control point. End values 0 and 0 with control value 3 give 0, 2, 2, 0, and both
    // forms reach 1.5 at the middle.
    return {a, a + (b - a) * 2.0 / 3.0, c + (b - c) * 2.0 / 3.0, c};
}

CubicBezier::CubicBezier(const Segment& segment)
    : a(segment.start), b(segment.pointAtParameter(1.0 / 3.0)), c(segment.pointAtParameter(2.0 / 3.0)), d(segment.end)
{
}

void CubicBezier::setXValues(const std::array<CGFloat, 4>& values)
{
    a.x = values[0], b.x = values[1], c.x = values[2], d.x = values[3];
}

void CubicBezier::setYValues(const std::array<CGFloat, 4>& values)
{
    a.y = values[0], b.y = values[1], c.y = values[2], d.y = values[3];
}

bool CubicBezier::isEqualToBezier(const CubicBezier& other) const
{
    return a == other.a && b == other.b && c == other.c && d == other.d;
}

bool CubicBezier::isEqualToReversedBezier(const CubicBezier& other) const
{
    return isEqualToBezier(other.reversed());
}

bool CubicBezier::isSimilarTo(const CubicBezier& other, Int places) const
{
    // The leading :: is needed to reach the free function for points; the plain name would find
    // this member instead.
    return ::isSimilarTo(a, other.a, places) && ::isSimilarTo(b, other.b, places) && ::isSimilarTo(c, other.c, places)
        && ::isSimilarTo(d, other.d, places);
}

bool CubicBezier::isSimilarToReversed(const CubicBezier& other, Int places) const
{
    return reversed().isSimilarTo(other, places);
}

bool CubicBezier::isPoint(Int places) const
{
    // Every point is compared with a, so a loop whose end points coincide is not a point while a
    // control point lies away from them.
    return ::isSimilarTo(b, a, places) && ::isSimilarTo(c, a, places) && ::isSimilarTo(d, a, places);
}

bool CubicBezier::isSegment(Int places) const
{
    const Line line = mainLine();
    // Distances are to the unbounded line through a and d, so a control point beyond either end
    // still passes and the curve may overshoot its chord.
    return OF::isSimilarTo(line.distanceFromPoint(b), 0.0, places)
        && OF::isSimilarTo(line.distanceFromPoint(c), 0.0, places);
}

Line CubicBezier::perpendicularLine() const
{
    const Segment chord = mainSegment();
    const CGPoint m = chord.midpoint();
    return Line::through(m, m - chord.normal());
}

CGPoint CubicBezier::pointAtParameter(CGFloat t) const
{
    const CGFloat u = clampToUnit(t);
    const CGFloat s = 1 - u;
    return a * (s * s * s) + b * (3 * u * s * s) + c * (3 * u * u * s) + d * (u * u * u);
}

CGFloat CubicBezier::distanceBetweenParameter(CGFloat t, const CGPoint& point) const
{
    return ::distanceFromPoint(pointAtParameter(t), point);
}

CGFloat CubicBezier::baseXForParameter(CGFloat t) const
{
    return derivativeAt(a.x, b.x, c.x, d.x, t);
}
CGFloat CubicBezier::baseYForParameter(CGFloat t) const
{
    return derivativeAt(a.y, b.y, c.y, d.y, t);
}

std::vector<CGFloat> CubicBezier::baseXRoots(Int places) const
{
    return derivativeRoots(a.x, b.x, c.x, d.x, places);
}
std::vector<CGFloat> CubicBezier::baseYRoots(Int places) const
{
    return derivativeRoots(a.y, b.y, c.y, d.y, places);
}

Polynomial CubicBezier::xPolynomial() const
{
    return coordinatePolynomial(a.x, b.x, c.x, d.x);
}
Polynomial CubicBezier::yPolynomial() const
{
    return coordinatePolynomial(a.y, b.y, c.y, d.y);
}
Polynomial CubicBezier::xDerivatePolynomial() const
{
    return derivativePolynomial(a.x, b.x, c.x, d.x);
}
Polynomial CubicBezier::yDerivatePolynomial() const
{
    return derivativePolynomial(a.y, b.y, c.y, d.y);
}

CGRect CubicBezier::bounds() const
{
    // A coordinate is extreme at an end point or where its derivative is zero. The end points
    // start the rectangle and the roots widen it: y values 0, 1, 1, 0 have their root at 1/2,
    // where y is 0.75.
    CGRect rect = CGRectMakeWithPoints(a, d);
    for (const std::vector<CGFloat>& roots : {baseXRoots(), baseYRoots()})
        for (const CGFloat t : roots)
            if (Interval::unit().contains(t))
                expandToPointInPlace(rect, pointAtParameter(t));
    return rect;
}

CGRect CubicBezier::boundingRect() const
{
    const auto xs = xValues();
    const auto ys = yValues();
    // The curve stays inside the hull of its four points, so this rectangle contains it but can be
    // larger than bounds(): y values 0, 1, 1, 0 give a top of 1, not 0.75.
    const auto [left, right] = std::minmax({xs[0], xs[1], xs[2], xs[3]});
    const auto [bottom, top] = std::minmax({ys[0], ys[1], ys[2], ys[3]});
    return CGRectMakeWithEdges(left, right, bottom, top);
}

CGFloat CubicBezier::length() const
{
    // The integrand is the speed √(x'² + y'²), sampled at a fixed 24 parameters, so the cost does
    // not depend on the shape.
    return Integrator::quadrature(0, 1,
                                  [this](CGFloat t) { return OF::hypot(baseXForParameter(t), baseYForParameter(t)); });
}

ParameterDistance CubicBezier::distanceFromPoint(const CGPoint& point) const
{
    // Builds (x(t) - px)·x'(t) + (y(t) - py)·y'(t), half the derivative of the squared distance.
    // Moving the point to the origin changes only the constant terms; the products have degree up
    // to 5.
    Polynomial x = xPolynomial();
    x.setCoeff(x[0] - point.x, 0);
    x *= xDerivatePolynomial();
    Polynomial y = yPolynomial();
    y.setCoeff(y[0] - point.y, 0);
    y *= yDerivatePolynomial();
    const Polynomial f = x + y;

    std::optional<ParameterDistance> best;
    const auto consider = [&](CGFloat t) {
        const CGFloat distance = distanceBetweenParameter(t, point);
        if (!best || distance < best->value)
            best = ParameterDistance{distance, t};
    };
    Polynomial::RealRoots roots = f.enumerateRealRoots();
    while (const std::optional<CGFloat> root = roots.next())
        consider(*root);
    // The nearest point is a stationary point of the distance or an end point. The end points
    // are weighed last, so a root is kept on a tie, and they stand in for a root the finder
    // missed or judged not real.
    consider(0);
    consider(1);
    // Set by now even if no real root was found, because the first end point fills an empty best.
    return *best;
}

std::string CubicBezier::description() const
{
    return "<CubicBezier (" + pointDescription(a) + ", " + pointDescription(b) + ", " + pointDescription(c) + ", "
        + pointDescription(d) + ")>";
}
