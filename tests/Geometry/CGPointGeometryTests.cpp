/*
 * Checks the point helpers against literal inputs with hand-computed results. Results that are
 * exact in binary are compared with plain equality, while results that may carry rounding error go
 * through a tolerance. The in-place functions are checked against their copying counterparts, so
 * an expected value is stated once and both forms must agree on it.
 */
#include "OrbelFoundation/Core/Sources/Geometry/CGPoint+Geometry.h"

#include "tests/Geometry/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using GeometryTest::near;

TEST(CGPointGeometry, DerivedValues)
{
    EXPECT_EQ(CGPointMakeSquare(3), CGPointMake(3, 3));
    EXPECT_EQ(asSize(CGPointMake(2, 5)), CGSizeMake(2, 5));
    EXPECT_EQ(middle(CGPointMake(10, 20)), CGPointMake(5, 10));
    EXPECT_EQ(xyRatio(CGPointMake(6, 3)), 2);
    EXPECT_EQ(yxRatio(CGPointMake(6, 3)), 0.5);
    // Division by a zero y follows floating-point rules, so 1 / 0 is expected as infinity and not
    // as a special value.
    EXPECT_EQ(xyRatio(CGPointMake(1, 0)), std::numeric_limits<double>::infinity());
    EXPECT_EQ(OrbelFoundation::min(CGPointMake(3, 3)), 3);
    EXPECT_EQ(OrbelFoundation::min(CGPointMake(5, 2)), 2);
    EXPECT_EQ(OrbelFoundation::max(CGPointMake(5, 2)), 5);
    EXPECT_EQ(length(CGPointMake(3, 4)), 5);
    EXPECT_EQ(length(CGPointMake(-3, -4)), 5);
    EXPECT_EQ(invertedPoint(CGPointMake(1, 2)), CGPointMake(2, 1));
}

TEST(CGPointGeometry, CopiesWithOneCoordinateChanged)
{
    const CGPoint p = CGPointMake(3, 4);
    EXPECT_EQ(pointWithZeroX(p), CGPointMake(0, 4));
    EXPECT_EQ(pointWithX(p, 9), CGPointMake(9, 4));
    EXPECT_EQ(pointWithZeroY(p), CGPointMake(3, 0));
    EXPECT_EQ(pointWithY(p, 9), CGPointMake(3, 9));
    EXPECT_EQ(pointByAddingX(p, 1), CGPointMake(4, 4));
    EXPECT_EQ(pointByAddingY(p, -1), CGPointMake(3, 3));
}

TEST(CGPointGeometry, ToleranceAndSimilarity)
{
    // The default tolerance lies between 4e-6 and 6e-6 and applies to x and y separately.
    EXPECT_TRUE(overlap(CGPointMake(0, 0), CGPointMake(4e-6, -4e-6)));
    EXPECT_FALSE(overlap(CGPointMake(0, 0), CGPointMake(6e-6, 0)));
    EXPECT_FALSE(overlap(CGPointMake(0, 0), CGPointMake(0, 6e-6)));
    // These points are about 0.707 apart, yet they overlap at 0.5: the test is per coordinate and
    // includes the bound itself.
    EXPECT_TRUE(overlap(CGPointMake(0, 0), CGPointMake(0.5, 0.5), 0.5));
    // At one decimal 0.11 and 0.14 both round to 0.1, and 0.21 and 0.24 to 0.2. Below, 0.26 rounds
    // to 0.3 and breaks the match.
    EXPECT_TRUE(isSimilarTo(CGPointMake(0.11, 0.21), CGPointMake(0.14, 0.24), 1));
    EXPECT_FALSE(isSimilarTo(CGPointMake(0.11, 0.21), CGPointMake(0.11, 0.26), 1));
}

TEST(CGPointGeometry, PerCoordinateRounding)
{
    // The tie at -2.5 separates the roundings: floor gives -3, ceil gives -2, and round goes away
    // from zero to -3.
    const CGPoint p = CGPointMake(-2.5, 2.567);
    EXPECT_EQ(OrbelFoundation::abs(p), CGPointMake(2.5, 2.567));
    EXPECT_EQ(OrbelFoundation::floor(p), CGPointMake(-3, 2));
    EXPECT_EQ(OrbelFoundation::ceil(p), CGPointMake(-2, 3));
    EXPECT_EQ(OrbelFoundation::round(p), CGPointMake(-3, 3));
    EXPECT_TRUE(near(OrbelFoundation::round(p, 2), CGPointMake(-2.5, 2.57), 1e-12));

    CGPoint q = p;
    absInPlace(q);
    EXPECT_EQ(q, OrbelFoundation::abs(p));
    // The previous call overwrote q, so it is reset from p before the next one.
    q = p;
    floorInPlace(q);
    EXPECT_EQ(q, OrbelFoundation::floor(p));
    q = p;
    ceilInPlace(q);
    EXPECT_EQ(q, OrbelFoundation::ceil(p));
    q = p;
    roundInPlace(q);
    EXPECT_EQ(q, OrbelFoundation::round(p));
    q = p;
    roundInPlace(q, 2);
    EXPECT_EQ(q, OrbelFoundation::round(p, 2));
}

TEST(CGPointGeometry, VectorOperations)
{
    EXPECT_EQ(dotMult(CGPointMake(1, 2), CGPointMake(3, 4)), 11);
    EXPECT_EQ(distanceFromPoint(CGPointMake(1, 1), CGPointMake(4, 5)), 5);
    EXPECT_EQ(distanceFromPoint(CGPointMake(4, 5), CGPointMake(1, 1)), 5);

    struct Case {
        CGPoint p;
        double length;
        CGPoint expected;
    };
    // A negative length reverses the direction, and the zero vector stays zero instead of becoming
    // NaN through 0 / 0. For (3, 4) and length 10 the factor is 10 / 5 = 2.
    const Case cases[] = {
        {{0, 5}, 1, {0, 1}},    {{3, 4}, 10, {6, 8}},      {{0, 0}, 1, {0, 0}},
        {{3, 4}, -5, {-3, -4}}, {{-6, 8}, 1, {-0.6, 0.8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.p));
        EXPECT_TRUE(near(unitScale(c.p, c.length), c.expected, 1e-12));
    }
    EXPECT_EQ(unitScale(CGPointMake(0, 5)), CGPointMake(0, 1));
    // The direction is kept and the length reached, whatever the vector.
    for (const CGPoint p : {CGPointMake(1e-200, 3e-200), CGPointMake(-7, 0.25), CGPointMake(1e200, -1e200)}) {
        // Squaring 1e-200 underflows to zero and squaring 1e200 overflows, so a plain root of the
        // sum of squares would fail for these vectors.
        const CGPoint u = unitScale(p, 2);
        EXPECT_NEAR(length(u), 2, 1e-12);
        // The cross product of parallel vectors is zero. Its rounding error grows with p, hence
        // the scaled tolerance.
        EXPECT_NEAR(u.x * p.y - u.y * p.x, 0, 1e-12 * length(p));
        // Opposite vectors also have a zero cross product; the positive dot product rules them
        // out.
        EXPECT_GT(dotMult(u, p), 0);
    }
}
