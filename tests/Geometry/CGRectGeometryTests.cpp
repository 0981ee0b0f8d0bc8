/*
 * Checks how rectangles are built, read, edited and placed, mostly by comparing the four stored
 * fields exactly. That comparison matters because a rectangle may hold a negative width or height,
 * and the same area can then be stored in several ways. Accessors such as corners and ratios are
 * expected to see the standardized rectangle, while the copying edits must leave stored signs
 * alone. Where a helper has an in-place form, it is run on a fresh copy or on the result of the
 * step before, so the order of statements within a test counts.
 */
#include "OrbelFoundation/Core/Sources/Geometry/CGRect+Geometry.h"

#include "tests/Geometry/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using GeometryTest::near;
using GeometryTest::sameFields;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

TEST(CGRectGeometry, Making)
{
    EXPECT_TRUE(sameFields(CGRectMakeWithSize(3, 4), CGRectMake(0, 0, 3, 4)));
    EXPECT_TRUE(sameFields(CGRectMakeWithSize(CGSizeMake(3, 4)), CGRectMake(0, 0, 3, 4)));
    // The two points may be any pair of opposite corners: the smaller x and y become the origin
    // and the differences become a size that is not negative.
    EXPECT_TRUE(sameFields(CGRectMakeWithPoints({10, 20}, {0, 0}), CGRectMake(0, 0, 10, 20)));
    EXPECT_TRUE(sameFields(CGRectMakeWithPoints({0, 20}, {10, 0}), CGRectMake(0, 0, 10, 20)));
    EXPECT_TRUE(sameFields(CGRectMakeWithPoints({3, 3}, {3, 3}), CGRectMake(3, 3, 0, 0)));
    // The origin is the centre less half the size: 50 - 20 / 2 = 40 and 50 - 10 / 2 = 45.
    EXPECT_TRUE(sameFields(CGRectMakeWithCenter({50, 50}, {20, 10}), CGRectMake(40, 45, 20, 10)));
    EXPECT_TRUE(sameFields(CGRectMakeWithEdges(0, 10, 0, 5), CGRectMake(0, 0, 10, 5)));
    // Edges are taken as given, unlike points: a left edge of 10 and a right edge of 0 give a
    // stored width of 0 - 10 = -10.
    EXPECT_TRUE(sameFields(CGRectMakeWithEdges(10, 0, 0, 5), CGRectMake(10, 0, -10, 5)));
    EXPECT_TRUE(sameFields(CGRectPDFPage, CGRectMake(0, 0, 612, 792)));
}

TEST(CGRectGeometry, OriginAndRatios)
{
    // The stored width is negative on purpose. Ratios that involve the width are expected to use
    // 12, its magnitude.
    const CGRect r = CGRectMake(3, 6, -12, 4);
    EXPECT_EQ(originX(r), 3);
    EXPECT_EQ(originY(r), 6);
    EXPECT_EQ(xyRatio(r), 0.5);
    EXPECT_EQ(yxRatio(r), 2);
    EXPECT_EQ(whRatio(r), 3); // the platform's width is never negative
    EXPECT_EQ(hwRatio(r), 4.0 / 12);
    EXPECT_EQ(xwRatio(r), 3.0 / 12);
    EXPECT_EQ(wxRatio(r), 4);
    EXPECT_EQ(yhRatio(r), 1.5);
    EXPECT_EQ(hyRatio(r), 4.0 / 6);
    EXPECT_EQ(whRatio(CGRectMake(0, 0, -10, 5)), 2);
    // The origin's y is 0 here, so the ratio is 3 / 0.
    EXPECT_EQ(xyRatio(CGRectMake(3, 0, 1, 1)), infinity);
}

TEST(CGRectGeometry, ToleranceAndSimilarity)
{
    EXPECT_TRUE(overlap(CGRectMake(0, 0, 10, 10), CGRectMake(1e-6, 0, 10, 10)));
    EXPECT_FALSE(overlap(CGRectMake(0, 0, 10, 10), CGRectMake(0, 0, 10.001, 10)));
    EXPECT_FALSE(overlap(CGRectMake(0, 0, 10, 10), CGRectMake(0.001, 0, 10, 10)));
    // Stored fields: the same rectangle written from another corner is not close.
    EXPECT_FALSE(overlap(CGRectMake(0, 0, 10, 10), CGRectMake(10, 10, -10, -10)));
    EXPECT_TRUE(isSimilarTo(CGRectMake(0.11, 0, 1, 1), CGRectMake(0.14, 0, 1, 1), 1));
    // At one decimal the heights stay 1.0 and 1.2, so one differing field is enough to fail.
    EXPECT_FALSE(isSimilarTo(CGRectMake(0, 0, 1, 1), CGRectMake(0, 0, 1, 1.2), 1));
}

TEST(CGRectGeometry, CornersAndMidpoints)
{
    // Both rectangles cover x from 0 to 10 and y from 0 to 20; the second is stored from its upper
    // right corner. Every expectation in the loop must hold for both.
    for (const CGRect r : {CGRectMake(0, 0, 10, 20), CGRectMake(10, 20, -10, -20)}) {
        SCOPED_TRACE(::testing::PrintToString(r));
        EXPECT_EQ(topLeft(r), CGPointMake(0, 20)); // y up: the top is the larger y
        EXPECT_EQ(topRight(r), CGPointMake(10, 20));
        EXPECT_EQ(bottomLeft(r), CGPointMake(0, 0));
        EXPECT_EQ(bottomRight(r), CGPointMake(10, 0));
        EXPECT_EQ(center(r), CGPointMake(5, 10));
        EXPECT_EQ(leftMid(r), CGPointMake(0, 10));
        EXPECT_EQ(rightMid(r), CGPointMake(10, 10));
        EXPECT_EQ(bottomMid(r), CGPointMake(5, 0));
        EXPECT_EQ(topMid(r), CGPointMake(5, 20));
        EXPECT_EQ(getCorner(r, CGRectCorner::TopLeft), topLeft(r));
        EXPECT_EQ(getCorner(r, CGRectCorner::TopRight), CGPointMake(10, 20));
        EXPECT_EQ(getCorner(r, CGRectCorner::BottomLeft), bottomLeft(r));
        EXPECT_EQ(getCorner(r, CGRectCorner::BottomRight), bottomRight(r));
    }
    for (UInt raw = 0; raw < 4; ++raw) {
        // An assertion, not an expectation, because the next line dereferences the optional, which
        // is undefined when it is empty.
        ASSERT_TRUE(cornerFromRawValue(raw).has_value());
        EXPECT_EQ(rawValue(*cornerFromRawValue(raw)), raw);
    }
    // The raw values run from 0 to 3, so 4 is the first one without a corner.
    EXPECT_FALSE(cornerFromRawValue(4).has_value());
}

TEST(CGRectGeometry, CopiesWithOnePartReplacedOrIncreased)
{
    // Four different fields, so a helper that writes to the wrong one or swaps two is noticed.
    const CGRect r = CGRectMake(1, 2, 3, 4);
    EXPECT_TRUE(sameFields(rectWithZeroOrigin(r), CGRectMake(0, 0, 3, 4)));
    EXPECT_TRUE(sameFields(rectWithOrigin(r, {7, 8}), CGRectMake(7, 8, 3, 4)));
    EXPECT_TRUE(sameFields(rectWithZeroSize(r), CGRectMake(1, 2, 0, 0)));
    EXPECT_TRUE(sameFields(rectWithSize(r, {7, 8}), CGRectMake(1, 2, 7, 8)));
    EXPECT_TRUE(sameFields(rectWithOriginX(r, 9), CGRectMake(9, 2, 3, 4)));
    EXPECT_TRUE(sameFields(rectWithOriginY(r, 9), CGRectMake(1, 9, 3, 4)));
    EXPECT_TRUE(sameFields(rectWithWidth(r, 9), CGRectMake(1, 2, 9, 4)));
    EXPECT_TRUE(sameFields(rectWithHeight(r, 9), CGRectMake(1, 2, 3, 9)));
    EXPECT_TRUE(sameFields(rectByAddingOrigin(r, {10, 20}), CGRectMake(11, 22, 3, 4)));
    EXPECT_TRUE(sameFields(rectByAddingOriginX(r, 10), CGRectMake(11, 2, 3, 4)));
    EXPECT_TRUE(sameFields(rectByAddingOriginY(r, 10), CGRectMake(1, 12, 3, 4)));
    EXPECT_TRUE(sameFields(rectByAddingSize(r, {10, 20}), CGRectMake(1, 2, 13, 24)));
    // 3 - 10 is stored as -7: the result is neither clamped to zero nor standardized.
    EXPECT_TRUE(sameFields(rectByAddingWidth(r, -10), CGRectMake(1, 2, -7, 4)));
    EXPECT_TRUE(sameFields(rectByAddingHeight(r, 10), CGRectMake(1, 2, 3, 14)));
}

TEST(CGRectGeometry, EdgeMovesKeepTheOppositeEdge)
{
    const CGRect r = CGRectMake(0, 10, 20, 20);
    // Pairs the copying and the in-place form of one edge move, so both are held to the same
    // expected rectangle.
    struct Case {
        CGRect (*copy)(const CGRect&, CGFloat);
        void (*inPlace)(CGRect&, CGFloat);
        CGRect expected;
    };
    // With y pointing up, the bottom edge is the origin's y. Moving it down by 5 takes y from 10
    // to 5 and the height from 20 to 25, which leaves the top at 30.
    const Case cases[] = {
        {moveBottomDownBy, moveBottomDownByInPlace, CGRectMake(0, 5, 20, 25)},
        {moveBottomUpBy, moveBottomUpByInPlace, CGRectMake(0, 15, 20, 15)},
        {moveLeftToLeftBy, moveLeftToLeftByInPlace, CGRectMake(-5, 10, 25, 20)},
        {moveLeftToRightBy, moveLeftToRightByInPlace, CGRectMake(5, 10, 15, 20)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(sameFields(c.copy(r, 5), c.expected));
        CGRect inPlace = r;
        c.inPlace(inPlace, 5);
        EXPECT_TRUE(sameFields(inPlace, c.expected));
        // The moved edge is the left or the bottom one in each case, so the right edge at 20 and
        // the top edge at 30 must not change.
        EXPECT_EQ(CGRectGetMaxX(inPlace), CGRectGetMaxX(r));
        EXPECT_EQ(CGRectGetMaxY(inPlace), CGRectGetMaxY(r));
    }
}

TEST(CGRectGeometry, Squares)
{
    // The inner square takes the shorter side and stays centred: the side is 50 and x moves by
    // (100 - 50) / 2 = 25.
    EXPECT_TRUE(sameFields(innerSquare(CGRectMake(0, 0, 100, 50)), CGRectMake(25, 0, 50, 50)));
    EXPECT_TRUE(sameFields(innerSquare(CGRectMake(0, 0, 50, 100)), CGRectMake(0, 25, 50, 50)));
    EXPECT_TRUE(sameFields(innerSquare(CGRectMake(3, 4, 50, 50)), CGRectMake(3, 4, 50, 50)));
    // The outer square takes the longer side, so it sticks out evenly: y moves by (50 - 100) / 2 =
    // -25.
    EXPECT_TRUE(sameFields(outerSquare(CGRectMake(0, 0, 100, 50)), CGRectMake(0, -25, 100, 100)));
    EXPECT_TRUE(sameFields(outerSquare(CGRectMake(0, 0, 50, 100)), CGRectMake(-25, 0, 100, 100)));
    EXPECT_TRUE(sameFields(outerSquare(CGRectMake(3, 4, 50, 50)), CGRectMake(3, 4, 50, 50)));
    // The side that is not replaced keeps its stored, negative value.
    EXPECT_TRUE(sameFields(innerSquare(CGRectMake(0, 0, 100, -50)), CGRectMake(25, 0, 50, -50)));
}

TEST(CGRectGeometry, ScalingShrinkingInsetting)
{
    // Scaling is about the coordinate origin, so the position is multiplied along with the size.
    EXPECT_TRUE(sameFields(scale(CGRectMake(10, 10, 5, 5), 2), CGRectMake(20, 20, 10, 10)));
    EXPECT_TRUE(sameFields(scale(CGRectMake(10, 10, 5, 5), 2, 3), CGRectMake(20, 30, 10, 15)));
    CGRect r = CGRectMake(10, 10, 5, 5);
    scaleInPlace(r, 2);
    EXPECT_TRUE(sameFields(r, CGRectMake(20, 20, 10, 10)));
    // Continues from the result above: x and width are halved from 20 and 10, while y and height
    // are doubled.
    scaleInPlace(r, 0.5, 2);
    EXPECT_TRUE(sameFields(r, CGRectMake(10, 40, 5, 20)));

    r = CGRectMake(0, 0, 100, 50);
    // The factor is the share of each side that is taken away, split evenly between opposite
    // edges: 100 loses 50, so x becomes 25, and 50 loses 25, so y becomes 12.5.
    shrinkInPlace(r, 0.5);
    EXPECT_TRUE(sameFields(r, CGRectMake(25, 12.5, 50, 25)));
    r = CGRectMake(0, 0, 100, 50);
    // Taking away 1.5 times each side would leave negative sides, and the result is the null
    // rectangle, not a flipped one.
    shrinkInPlace(r, 1.5);
    EXPECT_TRUE(CGRectIsNull(r));

    EXPECT_TRUE(sameFields(insetBy(CGRectMake(0, 0, 100, 50), 10), CGRectMake(10, 10, 80, 30)));
    // An inset of 30 on both edges needs 60 units, but the height is 50.
    EXPECT_TRUE(CGRectIsNull(insetBy(CGRectMake(0, 0, 100, 50), 30)));
    r = CGRectMake(0, 0, 100, 50);
    // A negative inset grows the rectangle: each edge moves out by 5, so each side gains 10.
    insetInPlace(r, -5);
    EXPECT_TRUE(sameFields(r, CGRectMake(-5, -5, 110, 60)));

    EXPECT_TRUE(sameFields(offsetBy(CGRectMake(0, 0, 10, 10), 5), CGRectMake(5, 5, 10, 10)));
    r = CGRectMake(0, 0, 10, 10);
    translateInPlace(r, {3, -4});
    EXPECT_TRUE(sameFields(r, CGRectMake(3, -4, 10, 10)));
}

TEST(CGRectGeometry, ExpandToPoint)
{
    struct Case {
        CGPoint point;
        CGRect expected;
    };
    // Covers a point beyond one edge, beyond two, inside, and exactly on the far corner. For (-5,
    // 5) the origin moves to -5 and the width grows to 15, which keeps the right edge at 10.
    const Case cases[] = {
        {{20, 5}, {0, 0, 20, 10}},  {{-5, 5}, {-5, 0, 15, 10}},   {{5, 5}, {0, 0, 10, 10}},
        {{20, 20}, {0, 0, 20, 20}}, {{-5, -5}, {-5, -5, 15, 15}}, {{10, 10}, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.point));
        CGRect r = CGRectMake(0, 0, 10, 10);
        expandToPointInPlace(r, c.point);
        EXPECT_TRUE(sameFields(r, c.expected));
    }
    // Growing point by point gives the bounding box of the points.
    CGRect box = CGRectMake(1, 1, 0, 0);
    // The starting box has no size but still counts as the point (1, 1). The x values then span -3
    // to 4 and the y values -2 to 7, giving a size of 7 by 9.
    for (const CGPoint p : {CGPointMake(4, -2), CGPointMake(-3, 5), CGPointMake(2, 2), CGPointMake(0, 7)}) {
        expandToPointInPlace(box, p);
    }
    EXPECT_TRUE(sameFields(box, CGRectMake(-3, -2, 7, 9)));
}

TEST(CGRectGeometry, TransformsAndPlacing)
{
    // A quarter turn maps (x, y) to (-y, x), so the heights 0 to 20 become x from -20 to 0. The
    // cosine of this angle is not exactly zero in double precision, hence the comparison with a
    // tolerance.
    const CGAffineTransform turn = CGAffineTransformMakeRotation(1.5707963267948966);
    EXPECT_TRUE(near(applyAffineTransform(CGRectMake(0, 0, 10, 20), turn), CGRectMake(-20, 0, 20, 10)));
    CGRect r = CGRectMake(0, 0, 10, 20);
    applyAffineTransformInPlace(r, turn);
    EXPECT_TRUE(near(r, CGRectMake(-20, 0, 20, 10)));

    const CGRect target = CGRectMake(0, 0, 100, 100);
    const CGRect picture = CGRectMake(7, 7, 400, 200); // its own origin plays no part
    // Fitting uses the smaller of 100 / 400 and 100 / 200: at 0.25 the picture is 100 by 50, with
    // 25 left above and below.
    EXPECT_TRUE(sameFields(fitInRect(picture, target), CGRectMake(0, 25, 100, 50)));
    // Filling uses the larger ratio: at 0.5 the picture is 200 by 100 and overhangs by 50 on the
    // left and right.
    EXPECT_TRUE(sameFields(fitFillInRect(picture, target), CGRectMake(-50, 0, 200, 100)));
    // Centring does not scale: x is (100 - 400) / 2 = -150 and y is (100 - 200) / 2 = -50.
    EXPECT_TRUE(sameFields(centerInRect(picture, target), CGRectMake(-150, -50, 400, 200)));
    r = picture;
    fitInRectInPlace(r, target);
    EXPECT_TRUE(sameFields(r, fitInRect(picture, target)));
    r = picture;
    fitFillInRectInPlace(r, target);
    EXPECT_TRUE(sameFields(r, CGRectMake(-50, 0, 200, 100)));
    r = picture;
    centerInRectInPlace(r, target);
    EXPECT_TRUE(sameFields(r, centerInRect(picture, target)));
}

TEST(CGRectGeometry, SignOperators)
{
    // Negating the size as well as the origin mirrors the area through (0, 0): x from 1 to 4
    // becomes -4 to -1. The negative sides stay as stored.
    EXPECT_TRUE(sameFields(-CGRectMake(1, 2, 3, 4), CGRectMake(-1, -2, -3, -4)));
    EXPECT_TRUE(sameFields(+CGRectMake(1, 2, 3, 4), CGRectMake(1, 2, 3, 4)));
}
