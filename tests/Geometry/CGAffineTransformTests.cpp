/*
 * Checks affine transforms by what they do to points, sizes and rectangles, more than by their
 * matrix entries. Fixed examples settle the conventions, namely the direction of rotation and the
 * order of concatenation, and random transforms then confirm the general laws: concatenating
 * equals applying in steps, and inverting undoes. Sizes ignore translation and may turn negative,
 * while rectangles become a bounding box with sizes of zero or more. Rotations and random values
 * are compared with a tolerance, since they round.
 */
#include "Platform/CoreGraphics/CGAffineTransform.h"

#include "tests/Geometry/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using GeometryTest::near;
using GeometryTest::sameFields;

namespace {

// The double nearest to pi / 2. Its cosine is tiny but not zero, so quarter turns below are
// compared with a tolerance.
constexpr double halfPi = 1.5707963267948966;

CGPoint apply(const CGAffineTransform& t, CGFloat x, CGFloat y)
{
    return CGPointApplyAffineTransform(CGPointMake(x, y), t);
}

} // namespace

TEST(CGAffineTransform, MakesTheElementaryTransforms)
{
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGAffineTransformIdentity));
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGAffineTransform{}));
    // Identity is an exact test: even a translation of 1e-300 breaks it.
    EXPECT_FALSE(CGAffineTransformIsIdentity(CGAffineTransformMakeTranslation(0, 1e-300)));

    EXPECT_EQ(apply(CGAffineTransformMakeTranslation(3, -4), 1, 1), CGPointMake(4, -3));
    EXPECT_EQ(apply(CGAffineTransformMakeScale(2, -3), 1, 1), CGPointMake(2, -3));
    // Counter-clockwise with the y axis up: the x axis turns onto the y axis.
    EXPECT_TRUE(near(apply(CGAffineTransformMakeRotation(halfPi), 1, 0), CGPointMake(0, 1)));
    EXPECT_TRUE(near(apply(CGAffineTransformMakeRotation(halfPi), 0, 1), CGPointMake(-1, 0)));
    EXPECT_TRUE(CGAffineTransformEqualToTransform(CGAffineTransformMake(1, 2, 3, 4, 5, 6),
                                                  CGAffineTransform{1, 2, 3, 4, 5, 6}));
    // The two differ in the last field, ty, so equality has to look at the translation as well.
    EXPECT_FALSE(CGAffineTransformMake(1, 2, 3, 4, 5, 6) == CGAffineTransformMake(1, 2, 3, 4, 5, 7));
}

TEST(CGAffineTransform, ConcatAppliesTheFirstThenTheSecond)
{
    const CGAffineTransform translate = CGAffineTransformMakeTranslation(10, 0);
    const CGAffineTransform scale = CGAffineTransformMakeScale(2, 3);
    // Translating first gives (1 + 10) * 2 = 22; scaling first gives 1 * 2 + 10 = 12. The
    // different results fix the order of the arguments.
    EXPECT_EQ(apply(CGAffineTransformConcat(translate, scale), 1, 1), CGPointMake(22, 3));
    EXPECT_EQ(apply(CGAffineTransformConcat(scale, translate), 1, 1), CGPointMake(12, 3));

    // Translate, Scale and Rotate put their step before the given transform.
    EXPECT_EQ(apply(CGAffineTransformTranslate(scale, 10, 0), 1, 1), CGPointMake(22, 3));
    EXPECT_EQ(apply(CGAffineTransformScale(translate, 2, 3), 1, 1), CGPointMake(12, 3));
    // The point (1, 0) first turns to (0, 1) and then moves by 10 to (10, 1). In the other order
    // it would end at (0, 11).
    EXPECT_TRUE(near(apply(CGAffineTransformRotate(translate, halfPi), 1, 0), CGPointMake(10, 1)));

    // Applying the concatenation equals applying one after the other, for any pair.
    std::mt19937 generator(11);
    std::uniform_real_distribution<double> value(-5, 5);
    for (int n = 0; n < 200; ++n) {
        const CGAffineTransform t1{value(generator), value(generator), value(generator),
                                   value(generator), value(generator), value(generator)};
        const CGAffineTransform t2{value(generator), value(generator), value(generator),
                                   value(generator), value(generator), value(generator)};
        const CGPoint p = CGPointMake(value(generator), value(generator));
        // The inner call applies t1, so t1 has to be the first argument of the concatenation
        // below.
        const CGPoint stepwise = CGPointApplyAffineTransform(CGPointApplyAffineTransform(p, t1), t2);
        EXPECT_TRUE(near(CGPointApplyAffineTransform(p, CGAffineTransformConcat(t1, t2)), stepwise, 1e-9));
    }
}

TEST(CGAffineTransform, InvertUndoesTheTransform)
{
    std::mt19937 generator(3);
    std::uniform_real_distribution<double> value(-10, 10);
    int inverted = 0;
    for (int n = 0; n < 500; ++n) {
        const CGAffineTransform t{value(generator), value(generator), value(generator),
                                  value(generator), value(generator), value(generator)};
        // a * d - b * c is the determinant, which the inverse divides by; a value near zero
        // magnifies rounding errors.
        if (std::fabs(t.a * t.d - t.b * t.c) < 0.5) {
            continue; // badly conditioned: the round trip would lose digits for reasons of its own
        }
        ++inverted;
        const CGAffineTransform inverse = CGAffineTransformInvert(t);
        const CGPoint p = CGPointMake(value(generator), value(generator));
        // The inverse is checked on both sides, after the transform and before it.
        EXPECT_TRUE(near(CGPointApplyAffineTransform(CGPointApplyAffineTransform(p, t), inverse), p, 1e-9));
        EXPECT_TRUE(near(CGPointApplyAffineTransform(CGPointApplyAffineTransform(p, inverse), t), p, 1e-9));
    }
    // Makes sure that the skipping above has left enough transforms for the loop to mean
    // something.
    EXPECT_GT(inverted, 300);

    const CGAffineTransform rotation = CGAffineTransformTranslate(CGAffineTransformMakeRotation(0.7), 5, -2);
    const CGAffineTransform back = CGAffineTransformConcat(rotation, CGAffineTransformInvert(rotation));
    EXPECT_NEAR(back.a, 1, 1e-12);
    EXPECT_NEAR(back.b, 0, 1e-12);
    EXPECT_NEAR(back.tx, 0, 1e-12);
    EXPECT_NEAR(back.ty, 0, 1e-12);
}

TEST(CGAffineTransform, NonInvertibleTransformsAnswerThemselves)
{
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The first two have determinant 0 (0 * 1 and 1 * 4 - 2 * 2); the others have one that is not
    // finite.
    const CGAffineTransform singular[] = {
        CGAffineTransformMakeScale(0, 1),
        CGAffineTransformMake(1, 2, 2, 4, 7, 8),
        CGAffineTransformMake(notANumber, 0, 0, 1, 0, 0),
        CGAffineTransformMake(infinity, 0, 0, 1, 0, 0),
    };
    for (const CGAffineTransform& t : singular) {
        SCOPED_TRACE(::testing::PrintToString(t));
        const CGAffineTransform result = CGAffineTransformInvert(t);
        // Compared as bytes because the NaN entry would make a field comparison fail even for an
        // untouched copy.
        EXPECT_EQ(std::memcmp(&result, &t, sizeof t), 0);
    }
}

TEST(CGAffineTransform, SizesIgnoreTheTranslation)
{
    // The translation comes before the scale, so the transform carries an offset of (-200, 300),
    // none of which may reach the size.
    const CGAffineTransform t = CGAffineTransformTranslate(CGAffineTransformMakeScale(-2, 3), 100, 100);
    const CGSize s = CGSizeApplyAffineTransform(CGSizeMake(4, 5), t);
    EXPECT_EQ(s, CGSizeMake(-8, 15));
    // A size turns like a vector, from (4, 5) to (-5, 4), and keeps the negative sign.
    const CGSize turned = CGSizeApplyAffineTransform(CGSizeMake(4, 5), CGAffineTransformMakeRotation(halfPi));
    EXPECT_NEAR(turned.width, -5, 1e-12);
    EXPECT_NEAR(turned.height, 4, 1e-12);
}

TEST(CGAffineTransform, RectanglesBecomeTheBoundingBoxOfTheirCorners)
{
    // The corners x 0..10, y 0..20 turn to x -20..0, y 0..10.
    EXPECT_TRUE(near(CGRectApplyAffineTransform(CGRectMake(0, 0, 10, 20), CGAffineTransformMakeRotation(halfPi)),
                     CGRectMake(-20, 0, 20, 10)));
    // Mirroring takes x 1..3 to -3..-1; the box starts at the smaller edge and its width stays
    // positive.
    EXPECT_TRUE(sameFields(CGRectApplyAffineTransform(CGRectMake(1, 1, 2, 2), CGAffineTransformMakeScale(-1, 2)),
                           CGRectMake(-3, 2, 2, 4)));
    // The negative sizes describe the square from 1 to 3, which moves to 2..4 in x.
    EXPECT_TRUE(sameFields(CGRectApplyAffineTransform(CGRectMake(3, 3, -2, -2), CGAffineTransformMakeTranslation(1, 0)),
                           CGRectMake(2, 1, 2, 2)));
    // The null and infinite rectangles are special values and stay what they are under a
    // transform.
    EXPECT_TRUE(CGRectIsNull(CGRectApplyAffineTransform(CGRectNull, CGAffineTransformMakeScale(2, 2))));
    EXPECT_TRUE(CGRectIsInfinite(CGRectApplyAffineTransform(CGRectInfinite, CGAffineTransformMakeRotation(1))));

    std::mt19937 generator(5);
    std::uniform_real_distribution<double> value(-10, 10);
    for (int n = 0; n < 200; ++n) {
        // The sides may be drawn negative, so the corners below are taken from the min and max
        // accessors, not from origin plus size.
        const CGRect r = CGRectMake(value(generator), value(generator), value(generator), value(generator));
        const CGAffineTransform t{value(generator), value(generator), value(generator),
                                  value(generator), value(generator), value(generator)};
        const CGRect box = CGRectApplyAffineTransform(r, t);
        ASSERT_GE(box.size.width, 0);
        ASSERT_GE(box.size.height, 0);
        // Holding all corners is not enough, as an oversized box would pass too. Some corner must
        // also lie on the left edge and some corner on the top one.
        bool touchesMinX = false;
        bool touchesMaxY = false;
        for (const CGPoint corner :
             {CGPointMake(CGRectGetMinX(r), CGRectGetMinY(r)), CGPointMake(CGRectGetMaxX(r), CGRectGetMinY(r)),
              CGPointMake(CGRectGetMinX(r), CGRectGetMaxY(r)), CGPointMake(CGRectGetMaxX(r), CGRectGetMaxY(r))}) {
            const CGPoint p = CGPointApplyAffineTransform(corner, t);
            EXPECT_GE(p.x, CGRectGetMinX(box) - 1e-9);
            EXPECT_LE(p.x, CGRectGetMaxX(box) + 1e-9);
            EXPECT_GE(p.y, CGRectGetMinY(box) - 1e-9);
            EXPECT_LE(p.y, CGRectGetMaxY(box) + 1e-9);
            touchesMinX = touchesMinX || std::fabs(p.x - CGRectGetMinX(box)) < 1e-9;
            touchesMaxY = touchesMaxY || std::fabs(p.y - CGRectGetMaxY(box)) < 1e-9;
        }
        EXPECT_TRUE(touchesMinX);
        EXPECT_TRUE(touchesMaxY);
    }
}
