/*
 * Pins down the rectangle rules that the rest of the geometry depends on. A rectangle with
 * negative sizes stands for the same area as its standardized form, and the operations tested here
 * must treat both alike. The null rectangle is the answer for no area at all and is distinct from
 * an empty one, which still has a position. Tables fix the edge cases, and random rectangles on a
 * small grid then check that union, intersection and containment agree with each other.
 */
#include "Platform/CoreGraphics/CGGeometry.h"

#include "tests/Geometry/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using GeometryTest::sameFields;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(CGGeometry, ClassifiesNullInfiniteAndEmpty)
{
    struct Case {
        CGRect rect;
        bool null;
        bool empty;
        bool infinite;
    };
    // An infinite origin coordinate, of either sign, makes a rectangle null, and null counts as
    // empty. A zero side makes it empty but not null; negative sides do neither.
    const Case cases[] = {
        {CGRectNull, true, true, false},
        {CGRectMake(infinity, 0, 10, 10), true, true, false},
        {CGRectMake(0, -infinity, 10, 10), true, true, false},
        {CGRectInfinite, false, false, true},
        {CGRectZero, false, true, false},
        {CGRectMake(5, 5, 0, 10), false, true, false},
        {CGRectMake(5, 5, 10, 0), false, true, false},
        {CGRectMake(5, 5, -10, -10), false, false, false},
        {CGRectMake(0, 0, 1, 1), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.rect));
        EXPECT_EQ(CGRectIsNull(c.rect), c.null);
        EXPECT_EQ(CGRectIsEmpty(c.rect), c.empty);
        EXPECT_EQ(CGRectIsInfinite(c.rect), c.infinite);
    }
}

TEST(CGGeometry, StandardizesAndMeasuresNegativeSizes)
{
    const CGRect r = CGRectMake(10, 20, -4, -6);
    // x runs from 10 - 4 = 6 to 10 and y from 20 - 6 = 14 to 20. The equality operator would not
    // do here, because it holds for the unstandardized form as well.
    EXPECT_TRUE(sameFields(CGRectStandardize(r), CGRectMake(6, 14, 4, 6)));
    EXPECT_EQ(CGRectGetMinX(r), 6);
    EXPECT_EQ(CGRectGetMidX(r), 8);
    EXPECT_EQ(CGRectGetMaxX(r), 10);
    EXPECT_EQ(CGRectGetMinY(r), 14);
    EXPECT_EQ(CGRectGetMidY(r), 17);
    EXPECT_EQ(CGRectGetMaxY(r), 20);
    EXPECT_EQ(CGRectGetWidth(r), 4);
    EXPECT_EQ(CGRectGetHeight(r), 6);

    EXPECT_TRUE(CGRectIsNull(CGRectStandardize(CGRectMake(infinity, infinity, -3, -3))));
    // Both edges of the null rectangle lie at infinity, but its width and height are 0, not the
    // NaN that subtracting the edges would give.
    EXPECT_EQ(CGRectGetMinX(CGRectNull), infinity);
    EXPECT_EQ(CGRectGetMaxY(CGRectNull), infinity);
    EXPECT_EQ(CGRectGetWidth(CGRectNull), 0);
    EXPECT_EQ(CGRectGetHeight(CGRectNull), 0);
}

TEST(CGGeometry, InsetOffsetAndIntegral)
{
    struct InsetCase {
        CGRect rect;
        CGFloat dx;
        CGFloat dy;
        CGRect expected;
    };
    // An inset takes dx and dy off both sides: 100 - 2 * 10 = 80 and 50 - 2 * 10 = 30. With 30 the
    // height would be 50 - 60 = -10, which gives null, while 25 leaves exactly 0 and is kept. A
    // negative inset grows the rectangle.
    const InsetCase insets[] = {
        {CGRectMake(0, 0, 100, 50), 10, 10, CGRectMake(10, 10, 80, 30)},
        {CGRectMake(0, 0, 100, 50), 30, 30, CGRectNull}, // past the height
        {CGRectMake(0, 0, 100, 50), 10, 25, CGRectMake(10, 25, 80, 0)}, // exactly to zero: not null
        {CGRectMake(0, 0, 100, 50), 51, 0, CGRectNull}, // past the width
        {CGRectMake(0, 0, 10, 10), -5, -5, CGRectMake(-5, -5, 20, 20)},
        {CGRectMake(100, 50, -100, -50), 10, 10, CGRectMake(10, 10, 80, 30)},
    };
    for (const InsetCase& c : insets) {
        SCOPED_TRACE(::testing::PrintToString(c.rect));
        const CGRect result = CGRectInset(c.rect, c.dx, c.dy);
        if (CGRectIsNull(c.expected)) {
            EXPECT_TRUE(CGRectIsNull(result));
        } else {
            EXPECT_TRUE(sameFields(result, c.expected));
        }
    }
    // Growing null does not bring it back, and shrinking infinite leaves it infinite.
    EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectNull, -10, -10)));
    EXPECT_TRUE(CGRectIsInfinite(CGRectInset(CGRectInfinite, 10, 10)));

    EXPECT_TRUE(sameFields(CGRectOffset(CGRectMake(0, 0, 10, 10), 5, -5), CGRectMake(5, -5, 10, 10)));
    // The result comes back standardized: the square 0..10 moved by 1, with positive sizes.
    EXPECT_TRUE(sameFields(CGRectOffset(CGRectMake(10, 10, -10, -10), 1, 1), CGRectMake(1, 1, 10, 10)));
    EXPECT_TRUE(CGRectIsNull(CGRectOffset(CGRectNull, 5, 5)));

    // The edges are rounded outward, not the size: x 0.5..2.6 becomes 0..3 and y 1.2..4.5 becomes
    // 1..5.
    EXPECT_TRUE(sameFields(CGRectIntegral(CGRectMake(0.5, 1.2, 2.1, 3.3)), CGRectMake(0, 1, 3, 4)));
    // Outward means toward negative infinity at the lower edge: -1.5..-0.5 becomes -2..0, two wide
    // although the side was 1.
    EXPECT_TRUE(sameFields(CGRectIntegral(CGRectMake(-1.5, -0.5, 1, 1)), CGRectMake(-2, -1, 2, 2)));
    EXPECT_TRUE(sameFields(CGRectIntegral(CGRectMake(3, 4, 5, 6)), CGRectMake(3, 4, 5, 6)));
    EXPECT_TRUE(CGRectIsNull(CGRectIntegral(CGRectNull)));
}

TEST(CGGeometry, UnionAndIntersectionCases)
{
    const CGRect a = CGRectMake(0, 0, 10, 10);
    struct Case {
        CGRect r1;
        CGRect r2;
        CGRect unionRect;
        CGRect intersection; // CGRectNull when none
    };
    // Rectangles that just share an edge do not intersect, but an empty rectangle inside another
    // gives itself, with zero size and not null. Null adds nothing to a union and wipes out an
    // intersection; infinite does the reverse.
    const Case cases[] = {
        {a, CGRectMake(5, 5, 10, 10), CGRectMake(0, 0, 15, 15), CGRectMake(5, 5, 5, 5)},
        {a, CGRectMake(20, 20, 5, 5), CGRectMake(0, 0, 25, 25), CGRectNull},
        {a, CGRectMake(10, 0, 5, 10), CGRectMake(0, 0, 15, 10), CGRectNull}, // touching edges
        {a, CGRectMake(2, 3, 4, 5), a, CGRectMake(2, 3, 4, 5)},
        {a, CGRectMake(15, 15, -10, -10), CGRectMake(0, 0, 15, 15), CGRectMake(5, 5, 5, 5)},
        {a, CGRectMake(5, 5, 0, 0), a, CGRectMake(5, 5, 0, 0)}, // a point inside
        {a, CGRectNull, a, CGRectNull},
        {CGRectNull, a, a, CGRectNull},
        {CGRectNull, CGRectNull, CGRectNull, CGRectNull},
        {CGRectMake(5, 5, -5, -5), CGRectNull, CGRectMake(0, 0, 5, 5), CGRectNull},
        {a, CGRectInfinite, CGRectInfinite, a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.r1) + " and " + ::testing::PrintToString(c.r2));
        // Each row runs in both orders, as neither operation may depend on which rectangle comes
        // first.
        for (const bool swapped : {false, true}) {
            const CGRect& first = swapped ? c.r2 : c.r1;
            const CGRect& second = swapped ? c.r1 : c.r2;
            const CGRect u = CGRectUnion(first, second);
            const CGRect i = CGRectIntersection(first, second);
            if (CGRectIsNull(c.unionRect)) {
                EXPECT_TRUE(CGRectIsNull(u));
            } else {
                EXPECT_TRUE(sameFields(u, c.unionRect));
            }
            if (CGRectIsNull(c.intersection)) {
                EXPECT_TRUE(CGRectIsNull(i));
                // The yes-or-no test has to agree with whether the intersection is null.
                EXPECT_FALSE(CGRectIntersectsRect(first, second));
            } else {
                EXPECT_TRUE(sameFields(i, c.intersection));
                EXPECT_TRUE(CGRectIntersectsRect(first, second));
            }
        }
    }
    // A NaN coordinate cannot be ordered, so the answer is null and not a rectangle with NaN in
    // it.
    EXPECT_TRUE(CGRectIsNull(CGRectIntersection(a, CGRectMake(notANumber, 0, 5, 5))));
}

// Random rectangles on a coarse grid, so that shared and touching edges are frequent.
TEST(CGGeometry, UnionAndIntersectionProperties)
{
    std::mt19937 generator(7);
    std::uniform_int_distribution<int> coordinate(-6, 6);
    // Zero and negative sides are drawn on purpose, so empty and unstandardized rectangles take
    // part.
    std::uniform_int_distribution<int> side(-4, 6);
    auto randomRect = [&] {
        // C++ leaves the order of these four draws open, so another compiler may build other
        // rectangles from the same seed. The trace below prints the ones in use.
        return CGRectMake(coordinate(generator), coordinate(generator), side(generator), side(generator));
    };
    for (int n = 0; n < 2000; ++n) {
        const CGRect r1 = randomRect();
        const CGRect r2 = randomRect();
        SCOPED_TRACE(::testing::PrintToString(r1) + " and " + ::testing::PrintToString(r2));
        const CGRect u = CGRectUnion(r1, r2);
        const CGRect i = CGRectIntersection(r1, r2);
        EXPECT_TRUE(CGRectContainsRect(u, r1));
        EXPECT_TRUE(CGRectContainsRect(u, r2));
        EXPECT_TRUE(CGRectEqualToRect(u, CGRectUnion(r2, r1)));
        EXPECT_TRUE(CGRectEqualToRect(i, CGRectIntersection(r2, r1)));
        EXPECT_EQ(CGRectIntersectsRect(r1, r2), !CGRectIsNull(i));
        if (!CGRectIsNull(i)) {
            EXPECT_TRUE(CGRectContainsRect(r1, i));
            EXPECT_TRUE(CGRectContainsRect(r2, i));
        }
        // A grid point lies in the intersection exactly when it lies in both rectangles.
        for (int x = -10; x <= 12; x += 2) {
            for (int y = -10; y <= 12; y += 3) {
                // The half offset keeps every sample off the integer edges, so it does not matter
                // here which edges count as inside.
                const CGPoint p = CGPointMake(x + 0.5, y + 0.5);
                const bool inBoth = CGRectContainsPoint(r1, p) && CGRectContainsPoint(r2, p);
                EXPECT_EQ(CGRectContainsPoint(i, p), inBoth);
                if (CGRectContainsPoint(r1, p) || CGRectContainsPoint(r2, p)) {
                    // The converse is not checked: a union also covers points between the two
                    // rectangles that neither holds.
                    EXPECT_TRUE(CGRectContainsPoint(u, p));
                }
            }
        }
    }
}

TEST(CGGeometry, ContainsPointIsHalfOpen)
{
    const CGRect r = CGRectMake(0, 0, 10, 20);
    struct Case {
        CGPoint point;
        bool inside;
    };
    // The lower edges belong to the rectangle and the upper ones do not, so a point on the seam of
    // two neighbours lies in one of them. A NaN coordinate is never inside.
    const Case cases[] = {
        {{0, 0}, true},   {{5, 10}, true},      {{9.999, 19.999}, true},  {{10, 5}, false},
        {{5, 20}, false}, {{-0.001, 5}, false}, {{notANumber, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.point));
        EXPECT_EQ(CGRectContainsPoint(r, c.point), c.inside);
        // The same rectangle stored with negative sizes from its opposite corner.
        EXPECT_EQ(CGRectContainsPoint(CGRectMake(10, 20, -10, -20), c.point), c.inside);
    }
    EXPECT_FALSE(CGRectContainsPoint(CGRectNull, CGPointZero));
    // With no extent there is no point inside, not even the origin.
    EXPECT_FALSE(CGRectContainsPoint(CGRectMake(5, 5, 0, 0), CGPointMake(5, 5)));
}

TEST(CGGeometry, ContainsRect)
{
    const CGRect r = CGRectMake(0, 0, 10, 10);
    EXPECT_TRUE(CGRectContainsRect(r, r));
    EXPECT_TRUE(CGRectContainsRect(r, CGRectMake(0, 0, 10, 5)));
    // From (10, 10) back by 3 covers 7..10. Unlike a point, a rectangle may reach the upper edges.
    EXPECT_TRUE(CGRectContainsRect(r, CGRectMake(10, 10, -3, -3)));
    EXPECT_TRUE(CGRectContainsRect(r, CGRectMake(10, 10, 0, 0)));
    // 1 + 10 = 11 goes past the right edge at 10.
    EXPECT_FALSE(CGRectContainsRect(r, CGRectMake(1, 1, 10, 1)));
    // Null counts as contained in any rectangle, itself included, but contains nothing other than
    // null.
    EXPECT_TRUE(CGRectContainsRect(r, CGRectNull));
    EXPECT_FALSE(CGRectContainsRect(CGRectNull, r));
    EXPECT_TRUE(CGRectContainsRect(CGRectNull, CGRectNull));
    EXPECT_TRUE(CGRectContainsRect(CGRectInfinite, r));
}

TEST(CGGeometry, EqualityComparesStandardizedRectangles)
{
    EXPECT_TRUE(CGRectEqualToRect(CGRectMake(10, 10, -10, -10), CGRectMake(0, 0, 10, 10)));
    // All null rectangles are equal, whatever their other fields hold.
    EXPECT_TRUE(CGRectEqualToRect(CGRectNull, CGRectMake(infinity, 3, 4, 5)));
    EXPECT_FALSE(CGRectEqualToRect(CGRectNull, CGRectZero));
    EXPECT_FALSE(CGRectEqualToRect(CGRectMake(0, 0, 1, 1), CGRectMake(0, 0, 1, 2)));
    // 4 - 3 = 1 and 6 - 4 = 2, so both describe the same area, and the operator follows the
    // function.
    EXPECT_TRUE(CGRectMake(1, 2, 3, 4) == CGRectMake(4, 6, -3, -4));
    EXPECT_TRUE(CGPointEqualToPoint(CGPointMake(1, 2), CGPointMake(1, 2)));
    // Points compare by plain floating-point equality: NaN differs from itself, and for sizes -0.0
    // equals 0.
    EXPECT_FALSE(CGPointEqualToPoint(CGPointMake(notANumber, 2), CGPointMake(notANumber, 2)));
    EXPECT_TRUE(CGSizeEqualToSize(CGSizeMake(-0.0, 2), CGSizeMake(0, 2)));
    EXPECT_FALSE(CGSizeMake(1, 2) == CGSizeMake(2, 1));
}
