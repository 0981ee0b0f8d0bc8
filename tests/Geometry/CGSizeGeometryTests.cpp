/*
 * Checks the size helpers in two ways: tables of hand-computed cases, and properties that must
 * hold for a thousand generated size and rectangle pairs. The scaling functions share one idea, a
 * single factor for both sides that keeps the proportions, and differ in how it is chosen.
 * Clamping may only reduce, fitting may also enlarge, and filling covers the target and may
 * overhang it. In-place forms are run on a copy and must give the same result as the form that
 * returns a value.
 */
#include "OrbelFoundation/Core/Sources/Geometry/CGSize+Geometry.h"

#include "tests/Geometry/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using GeometryTest::near;
using GeometryTest::sameFields;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

TEST(CGSizeGeometry, DerivedValues)
{
    EXPECT_EQ(CGSizeMakeSquare(200), CGSizeMake(200, 200));
    EXPECT_EQ(CGSizePDFPage, CGSizeMake(612, 792));
    const CGSize s = CGSizeMake(4, 2);
    EXPECT_EQ(asPoint(s), CGPointMake(4, 2));
    EXPECT_TRUE(sameFields(asRect(s), CGRectMake(0, 0, 4, 2)));
    // A size has no position, so its centre is that of a rectangle at the origin: half of each
    // side.
    EXPECT_EQ(center(s), CGPointMake(2, 1));
    EXPECT_EQ(invertedSize(s), CGSizeMake(2, 4));
    EXPECT_EQ(whRatio(s), 2);
    EXPECT_EQ(hwRatio(s), 0.5);
    // 0 / 0 is NaN, which is unequal even to itself, so an equality check could not be used.
    EXPECT_TRUE(std::isnan(whRatio(CGSizeMake(0, 0))));
    EXPECT_EQ(whRatio(CGSizeMake(4, 0)), infinity);
    EXPECT_EQ(OrbelFoundation::min(s), 2);
    EXPECT_EQ(OrbelFoundation::max(s), 4);
    EXPECT_EQ(area(s), 8);
    EXPECT_EQ(innerSquare(s), CGSizeMake(2, 2));
    EXPECT_EQ(outerSquare(s), CGSizeMake(4, 4));
}

TEST(CGSizeGeometry, RoundIntDescription)
{
    EXPECT_EQ(roundIntDesc(CGSizeMake(1920, 1080)), "1920 x 1080");
    EXPECT_EQ(roundIntDesc(CGSizeMake(640.4, 479.6)), "640 x 480");
    // Halves go away from zero: -2.5 becomes -3 and 0.5 becomes 1.
    EXPECT_EQ(roundIntDesc(CGSizeMake(-2.5, 0.5)), "-3 x 1");
    // Sides without an integer counterpart are written as the saturated conversion gives them.
    EXPECT_EQ(roundIntDesc(CGSizeMake(std::nan(""), infinity)), "0 x 9223372036854775807");
}

TEST(CGSizeGeometry, CopiesAndComparisons)
{
    const CGSize s = CGSizeMake(4, 2);
    EXPECT_EQ(sizeWithWidth(s, 9), CGSizeMake(9, 2));
    EXPECT_EQ(sizeWithHeight(s, 9), CGSizeMake(4, 9));
    EXPECT_EQ(sizeByAddingWidth(s, 1), CGSizeMake(5, 2));
    EXPECT_EQ(sizeByAddingHeight(s, -1), CGSizeMake(4, 1));
    EXPECT_TRUE(overlap(s, CGSizeMake(4 + 4e-6, 2 - 4e-6)));
    EXPECT_FALSE(overlap(s, CGSizeMake(4, 2.0001)));
    EXPECT_TRUE(isSimilarTo(CGSizeMake(0.11, 0.21), CGSizeMake(0.14, 0.24), 1));
    // 0.16 rounds to 0.2 at one decimal while 0.11 rounds to 0.1, so the widths differ.
    EXPECT_FALSE(isSimilarTo(CGSizeMake(0.11, 0.21), CGSizeMake(0.16, 0.21), 1));
}

TEST(CGSizeGeometry, PerSideRounding)
{
    // The width is a tie and the height is not, and the signs differ, so the rounding modes can be
    // told apart.
    const CGSize s = CGSizeMake(-2.5, 2.567);
    EXPECT_EQ(OrbelFoundation::abs(s), CGSizeMake(2.5, 2.567));
    EXPECT_EQ(OrbelFoundation::floor(s), CGSizeMake(-3, 2));
    EXPECT_EQ(OrbelFoundation::ceil(s), CGSizeMake(-2, 3));
    EXPECT_EQ(OrbelFoundation::round(s), CGSizeMake(-3, 3));
    // 2.57 has no exact binary form, so the rounded height is compared with a small tolerance.
    EXPECT_NEAR(OrbelFoundation::round(s, 2).height, 2.57, 1e-12);
    CGSize t = s;
    absInPlace(t);
    EXPECT_EQ(t, OrbelFoundation::abs(s));
    t = s;
    floorInPlace(t);
    EXPECT_EQ(t, OrbelFoundation::floor(s));
    t = s;
    ceilInPlace(t);
    EXPECT_EQ(t, OrbelFoundation::ceil(s));
    t = s;
    roundInPlace(t);
    EXPECT_EQ(t, OrbelFoundation::round(s));
    t = s;
    roundInPlace(t, 2);
    EXPECT_EQ(t, OrbelFoundation::round(s, 2));
}

TEST(CGSizeGeometry, ClampToASquareBox)
{
    struct Case {
        CGSize size;
        CGSize expected;
    };
    // The longer side is brought down to 100 and the other follows: 400 x 200 is multiplied by
    // 0.25. A size that already fits is not enlarged. Sides are measured by magnitude, so -400 x
    // 200 is reduced and comes out positive, while -50 x 80 fits and keeps its sign.
    const Case cases[] = {
        {{400, 200}, {100, 50}},  {{200, 400}, {50, 100}}, {{300, 300}, {100, 100}}, {{50, 80}, {50, 80}},
        {{-400, 200}, {100, 50}}, {{-50, 80}, {-50, 80}},  {{100, 100}, {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.size));
        EXPECT_EQ(clamp(c.size, 100.0), c.expected);
        CGSize inPlace = c.size;
        clampInPlace(inPlace, 100.0);
        EXPECT_EQ(inPlace, c.expected);
    }
}

TEST(CGSizeGeometry, ClampToABox)
{
    const CGSize box = CGSizeMake(100, 100);
    struct Case {
        CGSize size;
        CGSize expected;
    };
    // In the last case the width alone is too large, yet the height shrinks too, to about 33.3. It
    // is written as a product with the ratio because the comparison is exact and another order of
    // operations could differ in the last bit.
    const Case cases[] = {
        {{400, 200}, {100, 50}},
        {{200, 400}, {50, 100}},
        {{50, 80}, {50, 80}},
        {{300, 300}, {100, 100}},
        {{150, 50}, {100, 50 * (100.0 / 150)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.size));
        EXPECT_EQ(clamp(c.size, box), c.expected);
        CGSize inPlace = c.size;
        clampInPlace(inPlace, box);
        EXPECT_EQ(inPlace, c.expected);
    }
    // A NaN ratio leaves the size alone.
    EXPECT_EQ(clamp(CGSizeMake(0, 50), CGSizeMake(0, 100)), CGSizeMake(0, 50));
}

TEST(CGSizeGeometry, ScalingAndFittingInASize)
{
    // The named side gets the given length and the other is multiplied by the same factor: 100 /
    // 200 = 0.5 turns 400 into 200.
    EXPECT_EQ(scaleToHeight(CGSizeMake(400, 200), 100), CGSizeMake(200, 100));
    EXPECT_EQ(scaleToWidth(CGSizeMake(400, 200), 100), CGSizeMake(100, 50));
    CGSize s = CGSizeMake(400, 200);
    scaleToHeightInPlace(s, 50);
    EXPECT_EQ(s, CGSizeMake(100, 50));
    // Starts from the 100 x 50 left by the step before, so the factor is 10 / 100.
    scaleToWidthInPlace(s, 10);
    EXPECT_EQ(s, CGSizeMake(10, 5));

    const CGSize box = CGSizeMake(100, 100);
    EXPECT_EQ(fitInSize(CGSizeMake(400, 200), box), CGSizeMake(100, 50));
    // The factor is the smaller of 100 / 20 and 100 / 40, so 2.5. Clamping to the same box would
    // have left this size alone.
    EXPECT_EQ(fitInSize(CGSizeMake(20, 40), box), CGSizeMake(50, 100)); // grows
    EXPECT_EQ(fitInSize(CGSizeMake(30, 30), box), CGSizeMake(100, 100));
    s = CGSizeMake(20, 40);
    fitInSizeInPlace(s, box);
    EXPECT_EQ(s, CGSizeMake(50, 100));

    // The translation must have no effect on a size, since it has no position. The scale applies
    // with its sign: 4 * -1 = -4.
    const CGAffineTransform t = CGAffineTransformTranslate(CGAffineTransformMakeScale(2, -1), 50, 50);
    EXPECT_EQ(applyAffineTransform(CGSizeMake(3, 4), t), CGSizeMake(6, -4));
    s = CGSizeMake(3, 4);
    applyAffineTransformInPlace(s, t);
    EXPECT_EQ(s, CGSizeMake(6, -4));
}

TEST(CGSizeGeometry, PlacingInARectangle)
{
    const CGRect square = CGRectMake(0, 0, 100, 100);
    // One size and target with both expected placements, so fitting and filling are checked on the
    // same input.
    struct Case {
        CGSize size;
        CGRect rect;
        CGRect fit;
        CGRect fill;
    };
    // In the fourth case the target does not start at zero: the fitted height of 50 leaves 50, so
    // y is 20 + 25 = 45, and the filled width of 200 overhangs by 100, so x is 10 - 50 = -40. The
    // last case shows that a small size is enlarged.
    const Case cases[] = {
        {{400, 200}, square, {0, 25, 100, 50}, {-50, 0, 200, 100}},
        {{200, 400}, square, {25, 0, 50, 100}, {0, -50, 100, 200}},
        {{100, 100}, square, square, square},
        {{400, 200}, {10, 20, 100, 100}, {10, 45, 100, 50}, {-40, 20, 200, 100}},
        {{10, 20}, square, {25, 0, 50, 100}, {0, -50, 100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.size) + " in " + ::testing::PrintToString(c.rect));
        EXPECT_TRUE(sameFields(fitInRect(c.size, c.rect), c.fit));
        EXPECT_TRUE(sameFields(fitFillInRect(c.size, c.rect), c.fill));
    }
    EXPECT_TRUE(sameFields(centerInRect(CGSizeMake(10, 20), square), CGRectMake(45, 40, 10, 20)));
    // A size wider than the target is not reduced; its origin moves outside instead, to (100 -
    // 200) / 2 = -50.
    EXPECT_TRUE(sameFields(centerInRect(CGSizeMake(200, 100), square), CGRectMake(-50, 0, 200, 100)));
    // The stored origin of 100 is combined with the positive width: 100 + (100 - 10) / 2 = 145.
    // Standardizing the rectangle first would give 45.
    EXPECT_TRUE(sameFields(centerInRect(CGSizeMake(10, 20), CGRectMake(100, 100, -100, -100)),
                           CGRectMake(145, 140, 10, 20))); // stored origin, platform width
}

TEST(CGSizeGeometry, FittingDegenerateSizes)
{
    const CGRect r = CGRectMake(10, 20, 100, 60);
    // A zero side puts no limit on the factor, so the other side decides: 100 / 50 = 2 gives 100 x
    // 0, placed at mid-height, 20 + 30 = 50.
    EXPECT_TRUE(sameFields(fitInRect(CGSizeMake(50, 0), r), CGRectMake(10, 50, 100, 0)));
    // Here the height decides: 60 / 50 = 1.2 gives 0 x 60, centred at x = 10 + 50 = 60.
    EXPECT_TRUE(sameFields(fitInRect(CGSizeMake(0, 50), r), CGRectMake(60, 20, 0, 60)));
}

// The fitted rectangle keeps the size's proportions, lies inside the target, fills it along one
// axis and is centred along the other; the filled one covers the target the same way.
TEST(CGSizeGeometry, FitAndFillProperties)
{
    // A fixed seed makes runs of the same build repeatable.
    std::mt19937 generator(17);
    // The lower bound keeps sides away from zero, so the ratios below are finite.
    std::uniform_real_distribution<double> side(0.5, 2000);
    std::uniform_real_distribution<double> position(-500, 500);
    for (int n = 0; n < 1000; ++n) {
        // C++ leaves the evaluation order of these arguments open, so the generated values may be
        // assigned differently by another compiler. The properties must hold either way.
        const CGSize size = CGSizeMake(side(generator), side(generator));
        const CGRect target = CGRectMake(position(generator), position(generator), side(generator), side(generator));
        SCOPED_TRACE(::testing::PrintToString(size) + " in " + ::testing::PrintToString(target));
        // An absolute allowance of 2e-6 in position and length, scaled to the largest side
        // generated.
        const double tolerance = 1e-9 * 2000;

        const CGRect fit = fitInRect(size, target);
        // The ratio can lie anywhere from 0.00025 to 4000, so its tolerance is relative.
        EXPECT_NEAR(fit.size.width / fit.size.height, size.width / size.height, 1e-12 * (size.width / size.height));
        EXPECT_GE(CGRectGetMinX(fit), CGRectGetMinX(target) - tolerance);
        EXPECT_LE(CGRectGetMaxX(fit), CGRectGetMaxX(target) + tolerance);
        EXPECT_GE(CGRectGetMinY(fit), CGRectGetMinY(target) - tolerance);
        EXPECT_LE(CGRectGetMaxY(fit), CGRectGetMaxY(target) + tolerance);
        const bool fullWidth = std::fabs(fit.size.width - target.size.width) <= tolerance;
        const bool fullHeight = std::fabs(fit.size.height - target.size.height) <= tolerance;
        // Both can be true when the size and the target have nearly the same proportions, so this
        // is not an exclusive choice.
        EXPECT_TRUE(fullWidth || fullHeight);
        EXPECT_NEAR(CGRectGetMidX(fit), CGRectGetMidX(target), tolerance);
        EXPECT_NEAR(CGRectGetMidY(fit), CGRectGetMidY(target), tolerance);

        const CGRect fill = fitFillInRect(size, target);
        EXPECT_NEAR(fill.size.width / fill.size.height, size.width / size.height, 1e-12 * (size.width / size.height));
        // The inequalities are the reverse of those for fitting: the filled rectangle must reach
        // or pass each edge of the target.
        EXPECT_LE(CGRectGetMinX(fill), CGRectGetMinX(target) + tolerance);
        EXPECT_GE(CGRectGetMaxX(fill), CGRectGetMaxX(target) - tolerance);
        EXPECT_LE(CGRectGetMinY(fill), CGRectGetMinY(target) + tolerance);
        EXPECT_GE(CGRectGetMaxY(fill), CGRectGetMaxY(target) - tolerance);
        EXPECT_NEAR(CGRectGetMidX(fill), CGRectGetMidX(target), tolerance);
        EXPECT_NEAR(CGRectGetMidY(fill), CGRectGetMidY(target), tolerance);

        const CGRect centred = centerInRect(size, target);
        // Centring must return the size unscaled, so it is compared exactly.
        EXPECT_EQ(centred.size, size);
        EXPECT_NEAR(CGRectGetMidX(centred), CGRectGetMidX(target), tolerance);
        EXPECT_NEAR(CGRectGetMidY(centred), CGRectGetMidY(target), tolerance);
    }
}
