/*
 * Checks the basic measures of a cubic curve: construction, comparison, evaluation, length, bounds
 * and nearest point. Expected values come from closed forms for simple shapes, and from dense
 * sampling for random curves, where the samples are computed without the root finding that exact
 * bounds need. The random engines have fixed seeds, so a failing trial comes up again on the next
 * run with the same standard library.
 */
#include "OrbelFoundation/Core/Sources/Bezier/CubicBezier.h"

#include "BezierTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

const CubicBezier arch({0, 0}, {1, 2}, {3, 2}, {4, 0});

// The engine is passed by reference so that successive calls give different curves. The braces fix
// the order in which coordinates are drawn, which function-call parentheses would not.
CubicBezier randomCurve(std::mt19937_64& random)
{
    std::uniform_real_distribution<double> coordinate(-10, 10);
    const auto point = [&] { return CGPoint{coordinate(random), coordinate(random)}; };
    return {point(), point(), point(), point()};
}

// The smallest distance over a dense sampling, refined by a golden section around the best
// sample (which settles the true minimum to well below the sampling step).
double sampledDistance(const CubicBezier& curve, const CGPoint& p)
{
    constexpr int samples = 4000;
    int best = 0;
    double bestDistance = INFINITY;
    for (int k = 0; k <= samples; ++k) {
        const double d = curve.distanceBetweenParameter(double(k) / samples, p);
        if (d < bestDistance)
            bestDistance = d, best = k;
    }
    // The bracket spans one sampling step on either side of the best sample and is cut to [0, 1],
    // since best may be 0 or 4000. The search assumes that the distance has a single dip inside
    // it.
    double lo = std::max(0.0, double(best - 1) / samples), hi = std::min(1.0, double(best + 1) / samples);
    for (int k = 0; k < 100; ++k) {
        // Each pass keeps about 0.618 of the bracket, so 100 passes shrink it below what a double
        // can resolve near most parameters.
        const double m1 = lo + (hi - lo) * 0.382, m2 = lo + (hi - lo) * 0.618;
        if (curve.distanceBetweenParameter(m1, p) < curve.distanceBetweenParameter(m2, p))
            hi = m2;
        else
            lo = m1;
    }
    // Keeping the best sample means that refinement can lower the result but never raise it.
    return std::min(bestDistance, curve.distanceBetweenParameter((lo + hi) / 2, p));
}

} // namespace

TEST(CubicBezier, MakingAndComparing)
{
    // Raising the degree puts each inner point two thirds of the way from an end to the middle
    // point: 2/3 of (3, 3) is (2, 2).
    EXPECT_EQ(CubicBezier::fromQuadratic({0, 0}, {3, 3}, {6, 0}), CubicBezier({0, 0}, {2, 2}, {4, 2}, {6, 0}));
    const CubicBezier straight(Segment({0, 0}, {3, 0}));
    EXPECT_EQ(straight, CubicBezier({0, 0}, {1, 0}, {2, 0}, {3, 0}));
    EXPECT_TRUE(straight.isSegment());
    EXPECT_NEAR(straight.length(), 3, 1e-14);
    EXPECT_FALSE(arch.isSegment());
    // Equal end points make this a segment by the class's measure, although the inner points lie
    // far away.
    EXPECT_TRUE(CubicBezier({1, 1}, {5, 9}, {-3, 2}, {1, 1}).isSegment());
    EXPECT_TRUE(arch.isEqualToReversedBezier(arch.reversed()));
    EXPECT_TRUE(arch.isSimilarToReversed(arch.reversed()));
    EXPECT_FALSE(arch.isEqualToBezier(arch.reversed()));
    EXPECT_TRUE(CubicBezier({1, 1}, {1, 1}, {1, 1}, {1, 1.0000001}).isPoint());
    EXPECT_TRUE(arch.isSimilarTo(CubicBezier({0, 0}, {1, 2.0000001}, {3, 2}, {4, 0})));
    const std::string text = CubicBezier::zero().description();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("<CubicBezier (", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 2), ")>");
    CubicBezier changed = arch;
    changed.setXValues({1, 2, 3, 4});
    EXPECT_EQ(changed.xValues(), (std::array<CGFloat, 4>{1, 2, 3, 4}));
    EXPECT_EQ(changed.yValues(), arch.yValues());
}

TEST(CubicBezier, Evaluation)
{
    EXPECT_EQ(arch.pointAtParameter(0.5), CGPoint(2, 1.5));
    EXPECT_EQ(arch.pointAtParameter(-1), CGPoint(0, 0));
    EXPECT_EQ(arch.pointAtParameter(2), CGPoint(4, 0));
    // For the arch y'(t) = 6 - 12t: the quadratic term vanishes, and the solver must return one
    // root, not two.
    EXPECT_EQ(arch.baseYRoots(), std::vector<CGFloat>{0.5});
    // x'(t) = 3 + 6t - 6t² has the roots (1 ± √3) / 2. Both lie outside [0, 1] and are still
    // returned, larger first, so callers have to filter them.
    const std::vector<CGFloat> xRoots = arch.baseXRoots();
    ASSERT_EQ(xRoots.size(), 2u);
    EXPECT_NEAR(xRoots[0], 1.3660254037844386, 1e-12);
    EXPECT_NEAR(xRoots[1], -0.36602540378443865, 1e-12);
    // The polynomials agree with the Bernstein form and the derivative with its polynomial.
    std::mt19937_64 random(2701);
    for (int k = 0; k < 50; ++k) {
        const CubicBezier curve = randomCurve(random);
        const double t = k / 49.0;
        const CGPoint p = curve.pointAtParameter(t);
        EXPECT_NEAR(curve.xPolynomial().evaluateReal(t).real, p.x, 1e-12);
        EXPECT_NEAR(curve.yPolynomial().evaluateReal(t).real, p.y, 1e-12);
        EXPECT_NEAR(curve.xDerivatePolynomial().evaluateReal(t).real, curve.baseXForParameter(t), 1e-12);
        EXPECT_NEAR(curve.yDerivatePolynomial().evaluateReal(t).real, curve.baseYForParameter(t), 1e-12);
    }
}

TEST(CubicBezier, LengthOfAParabolaHasAClosedForm)
{
    // The quadratic (0, 0), (0.5, 0), (1, 1) is the parabola y = x² on [0, 1].
    const CubicBezier parabola = CubicBezier::fromQuadratic({0, 0}, {0.5, 0}, {1, 1});
    EXPECT_NEAR(parabola.length(), std::sqrt(5.0) / 2 + std::asinh(2.0) / 4, 1e-12);
    const double r = 3;
    // This handle length, about 0.5523, makes the cubic follow a quarter circle closely but not
    // exactly, hence the loose tolerance below.
    const double k = 4.0 / 3.0 * (std::sqrt(2.0) - 1);
    const CubicBezier quarter({r, 0}, {r, r * k}, {r * k, r}, {0, r});
    EXPECT_NEAR(quarter.length(), M_PI * r / 2, 1e-3 * r);
}

TEST(CubicBezier, BoundsAgainstDenseSampling)
{
    // bounds() follows the curve and stops at its top, 1.5; boundingRect() encloses the control
    // points and so reaches 2.
    const CGRect archBounds = arch.bounds();
    EXPECT_EQ(archBounds, CGRectMake(0, 0, 4, 1.5));
    EXPECT_EQ(arch.boundingRect(), CGRectMake(0, 0, 4, 2));
    std::mt19937_64 random(2702);
    for (int trial = 0; trial < 200; ++trial) {
        const CubicBezier curve = randomCurve(random);
        double left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
        for (int k = 0; k <= 20000; ++k) {
            const CGPoint p = curve.pointAtParameter(k / 20000.0);
            left = std::min(left, p.x), right = std::max(right, p.x);
            bottom = std::min(bottom, p.y), top = std::max(top, p.y);
        }
        const CGRect b = curve.bounds();
        // The bounds hold every sample and exceed them by less than the sampling can miss.
        EXPECT_LE(b.origin.x, left + 1e-12);
        EXPECT_LE(b.origin.y, bottom + 1e-12);
        EXPECT_GE(b.origin.x + b.size.width, right - 1e-12);
        EXPECT_GE(b.origin.y + b.size.height, top - 1e-12);
        // Coordinates within ±10 keep the second derivative within 240. A sample lies at most
        // 2.5e-5 from a turning point, so it misses the extreme by at most 120 · (2.5e-5)² =
        // 7.5e-8, well under 1e-6.
        EXPECT_NEAR(b.origin.x, left, 1e-6);
        EXPECT_NEAR(b.origin.y, bottom, 1e-6);
        EXPECT_NEAR(b.origin.x + b.size.width, right, 1e-6);
        EXPECT_NEAR(b.origin.y + b.size.height, top, 1e-6);
    }
}

TEST(CubicBezier, NearestPoint)
{
    const ParameterDistance above = arch.distanceFromPoint({2, 3});
    EXPECT_NEAR(above.value, 1.5, 1e-9);
    EXPECT_NEAR(above.param, 0.5, 1e-6);
    const ParameterDistance before = arch.distanceFromPoint({-1, 0});
    EXPECT_NEAR(before.value, 1, 1e-12);
    // The parameter runs past the start, to where the extended polynomial would be nearest, while
    // the value is still measured to the start point. Code that needs a point on the curve must
    // clamp it.
    EXPECT_LT(before.param, 0);
    EXPECT_NEAR(before.param, -0.054, 1e-3);
    const ParameterDistance on = arch.distanceFromPoint(arch.pointAtParameter(0.3));
    EXPECT_NEAR(on.value, 0, 1e-6);
    EXPECT_NEAR(on.param, 0.3, 1e-6);
    // Four equal points: the distance to that point.
    const CubicBezier dot({1, 1}, {1, 1}, {1, 1}, {1, 1});
    EXPECT_DOUBLE_EQ(dot.distanceFromPoint({4, 5}).value, 5);
}

TEST(CubicBezier, NearestPointAgainstDenseSampling)
{
    // The points range wider than the curves' control points, so nearest points at the ends occur
    // as well as interior ones.
    std::mt19937_64 random(2703);
    std::uniform_real_distribution<double> coordinate(-15, 15);
    for (int trial = 0; trial < 300; ++trial) {
        const CubicBezier curve = randomCurve(random);
        const CGPoint p{coordinate(random), coordinate(random)};
        const ParameterDistance found = curve.distanceFromPoint(p);
        const double expected = sampledDistance(curve, p);
        EXPECT_NEAR(found.value, expected, 1e-6) << curve.description() << " from " << p.x << ", " << p.y;
        // Since param may lie outside [0, 1], this also holds distanceBetweenParameter to
        // measuring from the nearer end in that case.
        EXPECT_NEAR(curve.distanceBetweenParameter(found.param, p), found.value, 1e-12);
    }
}
