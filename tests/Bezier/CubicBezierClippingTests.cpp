/*
 * Checks how a cubic curve is cut and clipped: at one parameter, over an interval, against a
 * projected segment and against fat lines. A small arch worked out by hand supplies the expected
 * numbers, and the simpler cuts then serve as reference for the larger ones: splitAtParameter for
 * subcurveInInterval, and both for splitSubcurvesWithInterval. The last test clips random pairs
 * and uses distanceFromPoint to find where they meet.
 */
#include "OrbelFoundation/Core/Sources/Bezier/CubicBezier.h"

#include "BezierTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Symmetric about x = 2 with y(t) = 6t(1 - t), so its top is (2, 1.5) at t = 0.5. Changing a
// coordinate invalidates the worked numbers below.
const CubicBezier arch({0, 0}, {1, 2}, {3, 2}, {4, 0});

CubicBezier pointCurve(const CGPoint& p)
{
    return {p, p, p, p};
}

} // namespace

TEST(CubicBezierClipping, SplitAtParameter)
{
    const CubicBezier::Split half = arch.splitAtParameter(0.5);
    EXPECT_EQ(half.point, CGPoint(2, 1.5));
    EXPECT_EQ(half.left, CubicBezier({0, 0}, {0.5, 1}, {1.25, 1.5}, {2, 1.5}));
    EXPECT_EQ(half.right, CubicBezier({2, 1.5}, {2.75, 1.5}, {3.5, 1}, {4, 0}));
    // A parameter below 0 counts as 0: the left piece shrinks to the start point and the right one
    // is the whole arch.
    const CubicBezier::Split before = arch.splitAtParameter(-1);
    EXPECT_EQ(before.left, pointCurve({0, 0}));
    EXPECT_EQ(before.right, arch);
    // Each piece runs over its share of the curve.
    for (const double t : {0.1, 0.37, 0.8})
        for (const double s : {0.0, 0.25, 0.5, 1.0}) {
            const CubicBezier::Split split = arch.splitAtParameter(t);
            EXPECT_TRUE(isSimilarTo(split.left.pointAtParameter(s), arch.pointAtParameter(t * s), 12));
            EXPECT_TRUE(isSimilarTo(split.right.pointAtParameter(s), arch.pointAtParameter(t + (1 - t) * s), 12));
        }
}

TEST(CubicBezierClipping, SubcurvesClampTheirInterval)
{
    EXPECT_EQ(arch.subcurveInInterval(Interval::unit()), arch);
    EXPECT_EQ(arch.subcurveInInterval({-1, 0.5}), arch.splitAtParameter(0.5).left);
    // Clamping leaves [1, 1], which has no width, so the result is four copies of the end point.
    EXPECT_EQ(arch.subcurveInInterval({1, 2}), pointCurve({4, 0}));
    // Wholly outside [0, 1]: the nearer end point.
    EXPECT_EQ(arch.subcurveInInterval({1.5, 2}), pointCurve({4, 0}));
    EXPECT_EQ(arch.subcurveInInterval({-2, -1}), pointCurve({0, 0}));
    const CubicBezier middle = arch.subcurveInInterval({0.25, 0.75});
    EXPECT_TRUE(isSimilarTo(middle.a, arch.pointAtParameter(0.25), 12));
    EXPECT_TRUE(isSimilarTo(middle.d, arch.pointAtParameter(0.75), 12));
}

TEST(CubicBezierClipping, ThreePieces)
{
    const CubicBezier::Pieces pieces = arch.splitSubcurvesWithInterval({0.25, 0.75});
    EXPECT_TRUE(pieces.middle.isSimilarTo(arch.subcurveInInterval({0.25, 0.75}), 12));
    EXPECT_TRUE(pieces.left.isSimilarTo(arch.subcurveInInterval({0, 0.25}), 12));
    EXPECT_TRUE(pieces.right.isSimilarTo(arch.subcurveInInterval({0.75, 1}), 12));
    // Here a piece with nothing in it is the zero curve, unlike subcurveInInterval, which gives a
    // point curve at the end.
    const CubicBezier::Pieces fromStart = arch.splitSubcurvesWithInterval({0, 0.5});
    EXPECT_EQ(fromStart.left, CubicBezier::zero());
    EXPECT_EQ(fromStart.middle, arch.splitAtParameter(0.5).left);
    EXPECT_EQ(fromStart.right, arch.splitAtParameter(0.5).right);
    // With no width at the end even the left piece is zero, so a caller cannot recover the arch
    // from it.
    const CubicBezier::Pieces atEnd = arch.splitSubcurvesWithInterval({1, 1});
    EXPECT_EQ(atEnd.left, CubicBezier::zero());
    EXPECT_EQ(atEnd.middle, CubicBezier::zero());
    EXPECT_EQ(atEnd.right, CubicBezier::zero());
    EXPECT_EQ(arch.splitSubcurvesWithInterval({3, 4}).middle, CubicBezier::zero());
}

TEST(CubicBezierClipping, NewtonStepAndProjection)
{
    // The tangent at 0.5 is (4.5, 0) and (2, 3) lies straight above (2, 1.5), so the Newton step
    // is zero.
    EXPECT_DOUBLE_EQ(arch.refineParameter(0.5, {2, 3}), 0.5);
    // Repeated steps converge to the nearest point's parameter.
    const CGPoint p{1, 2};
    double t = 0.3;
    for (int k = 0; k < 20; ++k)
        t = arch.refineParameter(t, p);
    EXPECT_NEAR(t, arch.distanceFromPoint(p).param, 1e-6);
    // The segment runs backwards, from 0.6 to 0.2, yet the interval must come out with min below
    // max.
    const CubicBezier::Projection projection =
        arch.projectSegment(Segment(arch.pointAtParameter(0.6), arch.pointAtParameter(0.2)));
    EXPECT_NEAR(projection.interval.min, 0.2, 1e-6);
    EXPECT_NEAR(projection.interval.max, 0.6, 1e-6);
    EXPECT_TRUE(projection.subcurve.isSimilarTo(arch.subcurveInInterval(projection.interval), 12));
}

TEST(CubicBezierClipping, FatLines)
{
    const FatLine regular = arch.regularFatLine();
    // The chord lies on the x-axis, so distance is plain y. The band covers the control points at
    // y = 2, not just the 1.5 the curve reaches.
    EXPECT_EQ(regular.line, Line(0, 1, 0));
    EXPECT_EQ(regular.min, 0);
    EXPECT_EQ(regular.max, 2);
    const FatLine across = arch.perpendicularFatLine();
    EXPECT_NEAR(across.line.distanceFromPoint({7, 3}), 5, 1e-15);
    EXPECT_NEAR(across.min, -2, 1e-15);
    EXPECT_NEAR(across.max, 2, 1e-15);
    const Line y1 = Line::through({0, 1}, {1, 1});
    // At t = 0, 1/3, 2/3, 1 the control points lie -1, 1, 1, -1 from the line y = 1. The hull edge
    // climbs 6 per unit of t and reaches -0.1 at 0.9 / 6 = 0.15, with 0.85 by symmetry. The curve
    // itself enters the band only near 0.184: the clip may keep too much.
    const std::optional<Interval> clip = arch.clipIntervalOFatLine(FatLine(y1, -0.1, 0.1));
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->min, 0.15, 0.01);
    EXPECT_NEAR(clip->max, 0.85, 0.01);
    EXPECT_FALSE(arch.clipIntervalOFatLine(FatLine(y1, 5, 6)));
}

TEST(CubicBezierClipping, ClipAgainstAnotherCurveKeepsEveryMeeting)
{
    // A curve far away cannot meet the arch.
    const CubicBezier far({10, 10}, {11, 12}, {13, 12}, {14, 10});
    EXPECT_FALSE(arch.clipIntervalOfCubicBezier(far));
    // Random pairs: wherever the curves come within a hair of each other, the clip interval
    // of each keeps that parameter.
    std::mt19937_64 random(2826);
    std::uniform_real_distribution<double> coordinate(-5, 5);
    const auto point = [&] { return CGPoint{coordinate(random), coordinate(random)}; };
    for (int trial = 0; trial < 100; ++trial) {
        const CubicBezier first(point(), point(), point(), point()), second(point(), point(), point(), point());
        const std::optional<Interval> clip = first.clipIntervalOfCubicBezier(second);
        for (int k = 0; k <= 400; ++k) {
            const double t = k / 400.0;
            const ParameterDistance nearest = second.distanceFromPoint(first.pointAtParameter(t));
            if (nearest.value < 1e-9) {
                // Leaves the test before an empty clip is dereferenced, and prints both curves so
                // that the failing pair can be rebuilt.
                ASSERT_TRUE(clip) << first.description() << " " << second.description();
                EXPECT_TRUE(clip->min - 1e-9 <= t && t <= clip->max + 1e-9) << t;
            }
        }
    }
    EXPECT_FALSE(arch.findIntersection(far));
}
