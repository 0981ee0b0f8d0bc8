/*
 * Exercises a range of doubles held as two ends, min and max, through exact expected results. The
 * constructor keeps its ends as given, so a reversed range can exist, and several tests fix what
 * such a range answers. Restriction, set operations, splitting, growing and tolerant comparison
 * are each driven by small literal values, mostly around [0, 10]. No state passes between the
 * tests, so they can run in any order.
 */
#include "OrbelFoundation/Core/Sources/Geometry/Interval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

// gtest finds this printer through the namespace of its argument, so it stands outside the unnamed
// one. Failed comparisons then show the text of description().
void PrintTo(const Interval& interval, std::ostream* os)
{
    *os << interval.description();
}

TEST(Interval, ConstructionKeepsOrOrdersTheEnds)
{
    // fromValues sorts its arguments, while the constructor below leaves 5 and 2 in place, which
    // makes the length 2 - 5 = -3.
    EXPECT_EQ(Interval::fromValues(5, 2), Interval(2, 5));
    EXPECT_EQ(Interval::fromValues(2, 5), Interval(2, 5));
    const Interval reversed(5, 2);
    EXPECT_EQ(reversed.min, 5);
    EXPECT_FALSE(reversed.isValid());
    EXPECT_EQ(reversed.length(), -3);
    EXPECT_TRUE(Interval(3, 3).isValid());
    // A NaN end still counts as valid, because validity fails only when min is known to exceed max
    // and comparisons with NaN are false. isClosed is the stricter question: it needs both ends to
    // be finite.
    EXPECT_TRUE(Interval(notANumber, 1).isValid());
    EXPECT_EQ(Interval::zero(), Interval(0, 0));
    EXPECT_EQ(Interval::unit(), Interval(0, 1));
    EXPECT_FALSE(Interval(0, infinity).isClosed());
    EXPECT_FALSE(Interval(notANumber, 1).isClosed());
    EXPECT_TRUE(Interval(-1, 1).isClosed());
    EXPECT_FALSE(Interval(0, notANumber) == Interval(0, notANumber));
    EXPECT_EQ(Interval(10, 20).middle(), 15);
}

TEST(Interval, ContainsAndRestrictValue)
{
    const Interval i(0, 10);
    struct Case {
        double value;
        bool contained;
        double restricted;
    };
    // Both ends belong to the interval, so 0 and 10 are contained and come back unchanged, while
    // -1 moves to 0 and 11 to 10.
    const Case cases[] = {{-1, false, 0},  {0, true, 0},   {5, true, 5},   {10, true, 10},
                          {11, false, 10}, {-5, false, 0}, {15, false, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(i.contains(c.value), c.contained);
        EXPECT_EQ(i.restrictValue(c.value), c.restricted);
    }
    EXPECT_FALSE(i.contains(notANumber));
    // NaN is neither below min nor above max, so it passes through unrestricted.
    EXPECT_TRUE(std::isnan(i.restrictValue(notANumber)));
    // An invalid interval contains nothing; above max gives max, anything else min.
    const Interval invalid(10, 0);
    EXPECT_FALSE(invalid.contains(5));
    // 5 is above max 0 and also below min 10. The answer 0 shows that the upper end takes
    // precedence, so the order of the two checks matters.
    EXPECT_EQ(invalid.restrictValue(5), 0);
    EXPECT_EQ(invalid.restrictValue(-3), 10);
    EXPECT_EQ(invalid.restrictValue(20), 0);
}

TEST(Interval, IntersectionAndUnion)
{
    struct Case {
        Interval a;
        Interval b;
        std::optional<Interval> intersection;
        Interval unionInterval;
    };
    // Touching ranges meet in the single point [5, 5]. Ranges with a gap have no intersection, yet
    // their union covers the gap: [0, 4] and [5, 10] give [0, 10].
    const Case cases[] = {
        {{0, 5}, {5, 10}, Interval(5, 5), {0, 10}}, {{0, 4}, {5, 10}, std::nullopt, {0, 10}},
        {{0, 1}, {5, 6}, std::nullopt, {0, 6}},     {{0, 10}, {2, 3}, Interval(2, 3), {0, 10}},
        {{-3, 4}, {1, 8}, Interval(1, 4), {-3, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.description() + " and " + c.b.description());
        // Both operand orders must give the same answers, for the member, static and in-place
        // forms alike.
        for (const bool swapped : {false, true}) {
            const Interval& a = swapped ? c.b : c.a;
            const Interval& b = swapped ? c.a : c.b;
            EXPECT_EQ(a.intersection(b), c.intersection);
            EXPECT_EQ(Interval::intersection(a, b), c.intersection);
            EXPECT_EQ(a.intersects(b), c.intersection.has_value());
            EXPECT_EQ(a.unionWith(b), c.unionInterval);
            EXPECT_EQ(Interval::unionOf(a, b), c.unionInterval);
            Interval inPlace = a;
            inPlace.unionInPlace(b);
            EXPECT_EQ(inPlace, c.unionInterval);
        }
    }
}

TEST(Interval, Bisection)
{
    // The halves share the midpoint 5.
    EXPECT_EQ(Interval(0, 10).bissect(), std::make_pair(Interval(0, 5), Interval(5, 10)));
    using Parts = std::pair<std::optional<Interval>, std::optional<Interval>>;
    EXPECT_EQ(Interval(0, 10).bissectAtValue(4), Parts(Interval(0, 4), Interval(4, 10)));
    // A cut beyond an end leaves the whole range on one side and nothing on the other. A cut
    // exactly at max 10 is still inside, so the second part is the point [10, 10].
    EXPECT_EQ(Interval(0, 10).bissectAtValue(15), Parts(Interval(0, 10), std::nullopt));
    EXPECT_EQ(Interval(0, 10).bissectAtValue(-1), Parts(std::nullopt, Interval(0, 10)));
    EXPECT_EQ(Interval(0, 10).bissectAtValue(10), Parts(Interval(0, 10), Interval(10, 10)));
}

TEST(Interval, ConvergenceTruncatesDownwards)
{
    // Both ends are scaled by a power of ten and floored, then compared. With no places both give
    // 2; with one place they give 25 and 27.
    EXPECT_TRUE(Interval(2.5, 2.75).hasConverged(0));
    EXPECT_FALSE(Interval(2.5, 2.75).hasConverged(1));
    EXPECT_TRUE(Interval(2.51, 2.59).hasConverged(1)); // 25 and 25, although 2.59 rounds to 2.6
    EXPECT_TRUE(Interval(1.23456789, 1.23456781).hasConverged(7));
    EXPECT_FALSE(Interval(-0.01, 0.01).hasConverged(0)); // floors -1 and 0
}

TEST(Interval, Growing)
{
    struct Case {
        double value;
        Interval expected;
    };
    // Only the end that the value passes moves. A value inside or on an end, such as 5 or 0,
    // changes nothing.
    const Case cases[] = {{12, {0, 12}}, {-3, {-3, 10}}, {5, {0, 10}}, {0, {0, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Interval i(0, 10);
        i.expandToValueInPlace(c.value);
        EXPECT_EQ(i, c.expected);
        EXPECT_EQ(Interval(0, 10).expandingToValue(c.value), c.expected);
    }
    EXPECT_EQ(Interval(0, 10).intervalWithMax(5), Interval(0, 5));
    EXPECT_EQ(Interval(0, 10).intervalWithMin(5), Interval(5, 10));
}

TEST(Interval, ScaledAndRandomValues)
{
    EXPECT_EQ(Interval(10, 20).scaleNormalizedValue(0.25), 12.5);
    // The result is min + value * length without clamping, so 2 gives 10 + 2 * 10 = 30, outside
    // the interval.
    EXPECT_EQ(Interval(10, 20).scaleNormalizedValue(2), 30);
    EXPECT_EQ(Interval(10, 20).scaleNormalizedValue(0), 10);
    for (int n = 0; n < 200; ++n) {
        const double value = Interval(10, 20).randomValue();
        ASSERT_GE(value, 10);
        // The upper end is excluded from random values, although contains accepts it.
        ASSERT_LT(value, 20);
    }
}

TEST(Interval, ToleranceAndSimilarity)
{
    // Overlap compares the ends pairwise: a shift of 4e-6 is within the default tolerance, one of
    // 1e-5 is not.
    EXPECT_TRUE(Interval(0, 1).overlap(Interval(4e-6, 1 - 4e-6)));
    EXPECT_FALSE(Interval(0, 1).overlap(Interval(0, 1.00001)));
    EXPECT_TRUE(Interval(0, 1).overlap(Interval(0.1, 1.1), 0.2));
    // At one place 0.11 and 0.14 both round to 0.1, and 0.51 and 0.54 to 0.5. Below, 0.56 rounds
    // to 0.6 and breaks the match.
    EXPECT_TRUE(Interval(0.11, 0.51).isSimilarTo(Interval(0.14, 0.54), 1));
    EXPECT_FALSE(Interval(0.11, 0.51).isSimilarTo(Interval(0.11, 0.56), 1));
    EXPECT_TRUE(Interval(1, 2).oneEndPointIsSimilarTo(2.0000001));
    EXPECT_TRUE(Interval(1, 2).oneEndPointIsSimilarTo(1.0000001));
    EXPECT_FALSE(Interval(1, 2).oneEndPointIsSimilarTo(1.5));
}

TEST(Interval, Description)
{
    EXPECT_EQ(Interval(0.5, 2).description(), "[0.5, 2.0]");
    EXPECT_EQ(Interval::unit().description(), "[0.0, 1.0]");
    EXPECT_EQ(Interval(-1e-7, 1e20).description(), "[-1e-07, 1e+20]");
}
