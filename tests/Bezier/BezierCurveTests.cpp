/*
 * Checks the measures, offsets, tangents and derived curves of a single Bezier curve. A subclass
 * that counts reads of the control points shows which answers are cached and which need no reading
 * at all. Most expected values come from one symmetric arch whose midpoint and end tangents are
 * easy to work out by hand, while collinear curves cover the path where a curve is treated as its
 * chord.
 */
#include "OrbelFoundation/Core/Sources/Bezier/BezierCurve.h"

#include "BezierTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Counts how often the curve is asked for its value, which every derived measure goes through.
class CountingCurve : public BezierCurve {
public:
    using BezierCurve::BezierCurve;
    // Works only while the base class reaches its control points through this virtual call; a
    // direct read of the stored curve would go uncounted.
    CubicBezier cubicBezier() const override
    {
        ++reads;
        return BezierCurve::cubicBezier();
    }
    // Mutable because the counting happens inside a const override.
    mutable int reads = 0;
};

// Here x = 3t and y = 3t(1 - t): an arch symmetric about x = 1.5 with its top at (1.5, 0.75).
const CubicBezier hump({0, 0}, {1, 1}, {2, 1}, {3, 0});

} // namespace

TEST(BezierCurve, MadeFromASegmentKnowsItIsStraight)
{
    const Segment segment({0, 0}, {4, 0});
    const CountingCurve curve(segment);
    EXPECT_TRUE(curve.isSegment());
    EXPECT_TRUE(curve.mainSegment().isEqualToSegment(segment));
    EXPECT_EQ(curve.length(), 4);
    EXPECT_EQ(curve.reads, 0);
    // A straight curve has one tangent everywhere, so the offset is ignored, even 7.5 on a length
    // of 4. The vector spans from the end measured from to the other end.
    for (const double x : {0.0, 1.0, 7.5}) {
        EXPECT_EQ(curve.tangentFromLeftOffset(x), CGPoint(4, 0));
        EXPECT_EQ(curve.tangentFromRightOffset(x), CGPoint(-4, 0));
    }
}

TEST(BezierCurve, MeasuresAreComputedOnce)
{
    const CountingCurve curve(hump);
    const double length = curve.length();
    const CGRect bounds = curve.bounds();
    const int reads = curve.reads;
    EXPECT_GT(reads, 0);
    EXPECT_EQ(curve.length(), length);
    EXPECT_EQ(curve.bounds(), bounds);
    EXPECT_FALSE(curve.isPoint());
    EXPECT_EQ(curve.boundingRect(), CGRectMake(0, 0, 3, 1));
    curve.isSegment();
    // The baseline is taken once each measure has been asked for, since a first call may still
    // read the curve. From here on the count must stand still.
    const int afterAll = curve.reads;
    curve.length(), curve.bounds(), curve.boundingRect(), curve.isSegment(), curve.isPoint();
    EXPECT_EQ(curve.reads, afterAll);
}

TEST(BezierCurve, StraightCurvesMeasureAsTheirChord)
{
    // The control points lie on one line but overshoot the end at (2, 2). The curve still counts
    // as a segment and is measured between its end points, without the part that runs beyond.
    const BezierCurve curve(CubicBezier({0, 0}, {1, 1}, {5, 5}, {2, 2}));
    ASSERT_TRUE(curve.isSegment());
    const Segment chord({0, 0}, {2, 2});
    EXPECT_EQ(curve.length(), chord.length());
    EXPECT_EQ(curve.bounds(), chord.bounds());
    EXPECT_EQ(curve.boundingRect(), curve.bounds());
    const ParameterDistance d = curve.distanceFromPoint({3, 0});
    EXPECT_EQ(d.value, chord.distanceFromPoint({3, 0}).value);
    EXPECT_EQ(d.param, chord.distanceFromPoint({3, 0}).param);
    // Beyond an end the distance is to that end point, the parameter stays outside [0, 1].
    const ParameterDistance beyond = curve.distanceFromPoint({3, 3});
    EXPECT_DOUBLE_EQ(beyond.value, std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(beyond.param, 1.5);
    // Projected on the chord, the point gives (-6 - 8) / 8 = -1.75, so the parameter is negative
    // while the distance is the 5 to (0, 0).
    const ParameterDistance before = curve.distanceFromPoint({-3, -4});
    EXPECT_DOUBLE_EQ(before.value, 5);
    EXPECT_LT(before.param, 0);
}

TEST(BezierCurve, OffsetsAndTangents)
{
    const BezierCurve curve(hump);
    EXPECT_EQ(curve.pointFromLeftOffset(0), CGPoint(0, 0));
    EXPECT_EQ(curve.pointFromRightOffset(0), CGPoint(3, 0));
    // Offsets past the length are held at the far end.
    EXPECT_EQ(curve.pointFromLeftOffset(100), CGPoint(3, 0));
    EXPECT_EQ(curve.pointFromRightOffset(100), CGPoint(0, 0));
    EXPECT_TRUE(isSimilarTo(curve.pointFromLeftOffset(curve.length() / 2), CGPoint(1.5, 0.75)));
    // The end tangent is the neighbouring control point minus the end point, neither normalised
    // nor multiplied by the 3 of the derivative.
    EXPECT_EQ(curve.tangentFromLeftOffset(0), CGPoint(1, 1));
    EXPECT_EQ(curve.tangentFromRightOffset(0), CGPoint(-1, 1));
    // Half-way the tangent is horizontal, pointing away from the end it is measured from.
    const CGPoint fromLeft = curve.tangentFromLeftOffset(curve.length() / 2);
    EXPECT_NEAR(fromLeft.y, 0, 1e-12);
    EXPECT_GT(fromLeft.x, 0);
    const CGPoint fromRight = curve.tangentFromRightOffset(curve.length() / 2);
    EXPECT_NEAR(fromRight.y, 0, 1e-12);
    EXPECT_LT(fromRight.x, 0);
    // A control point on its end point: the tangent is taken a little way in.
    const BezierCurve cusp(CubicBezier({0, 0}, {0, 0}, {2, 2}, {3, 0}));
    const CGPoint start = cusp.tangentFromLeftOffset(0);
    EXPECT_GT(start.x, 0);
    EXPECT_GT(start.y, 0);
}

TEST(BezierCurve, DerivedCurves)
{
    const BezierCurve curve(hump);
    const double length = curve.length();
    const std::shared_ptr<BezierCurve> back = curve.reversed();
    EXPECT_EQ(back->length(), length);
    EXPECT_TRUE(back->mainSegment().isEqualToSegment(Segment({3, 0}, {0, 0})));
    EXPECT_TRUE(back->isEqualToReversedCurve(curve));
    EXPECT_TRUE(back->isSimilarToReversed(curve));
    const std::shared_ptr<BezierCurve> same = curve.copy();
    EXPECT_TRUE(*same == curve);
    EXPECT_TRUE(same->isEqualToCurve(curve));
    EXPECT_TRUE(same->isSimilarTo(curve));
    EXPECT_NE(same.get(), &curve);
    const BezierCurve::Split split = curve.splitAtParameter(0.5);
    EXPECT_EQ(split.point, CGPoint(1.5, 0.75));
    // Neighbouring pieces must share exactly the same point, since even a rounding gap would break
    // the chain.
    EXPECT_EQ(split.left->endPoint2(), split.right->endPoint1());
    EXPECT_TRUE(curve.subcurveInInterval({0, 0.5})->isEqualToCurve(*split.left));
    const BezierCurve::Pieces pieces = curve.splitSubcurvesWithInterval({0.25, 0.75});
    EXPECT_EQ(pieces.left->endPoint2(), pieces.middle->endPoint1());
    EXPECT_EQ(pieces.middle->endPoint2(), pieces.right->endPoint1());
    // The point stands straight above the top of the arch, so 0.5 is already the nearest parameter
    // and refining must not move it.
    EXPECT_DOUBLE_EQ(curve.refineParameter(0.5, {1.5, 3}), 0.5);
    const std::string text = curve.description();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("<BezierCurve (", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 2), ")>");
}
