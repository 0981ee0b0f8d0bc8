/*
 * Checks line segments: measures, exact and tolerant comparison, point queries, crossings and
 * horizontal cuts. Crossings are also held against a second opinion, exactRelation, which answers
 * the same question with integer cross products and so without rounding. Random segments on a
 * small grid go through both, and on such a grid touching, parallel and zero-length segments turn
 * up often.
 */
#include "OrbelFoundation/Core/Sources/Bezier/Segment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Unequal to everything including itself, which lets a test build a segment that does not equal
// itself.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Whether two integer segments share a point, with exact integer arithmetic; collinear
// segments are reported separately since the segments call them parallel.
enum class Relation { Apart, Cross, Collinear };

// Twice the signed area of the triangle a, b, c. It is positive when c lies to the left of the
// direction from a to b with y up, negative to the right and zero on the line: (0,0), (1,0), (0,1)
// gives 1.
long long orient(long long ax, long long ay, long long bx, long long by, long long cx, long long cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Coordinates must be whole numbers, because the conversion to integers drops any fraction.
Relation exactRelation(const Segment& s, const Segment& t)
{
    const auto v = [](double x) { return static_cast<long long>(x); };
    const long long rx = v(s.end.x) - v(s.start.x), ry = v(s.end.y) - v(s.start.y);
    const long long sx = v(t.end.x) - v(t.start.x), sy = v(t.end.y) - v(t.start.y);
    // The cross product of the directions is also zero for parallel segments that lie apart and
    // for zero-length ones, so all of these come back as Collinear.
    if (rx * sy - ry * sx == 0)
        return Relation::Collinear;
    const long long o1 = orient(v(s.start.x), v(s.start.y), v(s.end.x), v(s.end.y), v(t.start.x), v(t.start.y));
    const long long o2 = orient(v(s.start.x), v(s.start.y), v(s.end.x), v(s.end.y), v(t.end.x), v(t.end.y));
    const long long o3 = orient(v(t.start.x), v(t.start.y), v(t.end.x), v(t.end.y), v(s.start.x), v(s.start.y));
    const long long o4 = orient(v(t.start.x), v(t.start.y), v(t.end.x), v(t.end.y), v(s.end.x), v(s.end.y));
    // A zero counts as either side, so segments that merely touch are reported as crossing.
    const bool straddles1 = (o1 <= 0 && o2 >= 0) || (o1 >= 0 && o2 <= 0);
    const bool straddles2 = (o3 <= 0 && o4 >= 0) || (o3 >= 0 && o4 <= 0);
    // Both tests are needed. The ends of (3,-1)-(3,1) lie on both sides of the line through
    // (0,0)-(1,0), yet both ends of the latter lie left of x = 3, so the two are apart.
    return straddles1 && straddles2 ? Relation::Cross : Relation::Apart;
}

} // namespace

TEST(Segment, Measures)
{
    const Segment s({1, 1}, {4, 5});
    EXPECT_EQ(s.deltaX(), 3);
    EXPECT_EQ(s.deltaY(), 4);
    EXPECT_EQ(s.length(), 5);
    EXPECT_EQ(s.midpoint(), CGPoint(2.5, 3));
    // The reversed segment runs down and to the left, but its bounds still have a positive size.
    EXPECT_EQ(s.reversed().bounds(), CGRectMake(1, 1, 3, 4));
    EXPECT_EQ(s.boundingRect(), s.bounds());
    EXPECT_EQ(Segment({0, 0}, {2, 0}).normal(), CGPoint(0, 1));
    // A zero-length segment has no direction, and its normal is the zero vector rather than NaN.
    EXPECT_EQ(Segment({1, 1}, {1, 1}).normal(), CGPoint(0, 0));
    EXPECT_EQ(s.segmentWithStart({0, 0}).start, CGPoint(0, 0));
    EXPECT_EQ(s.segmentWithEnd({0, 0}).end, CGPoint(0, 0));
    // Parameters are not clamped to 0 to 1: (1,1) + 2 * (3,4) = (7,9).
    EXPECT_EQ(s.pointAtParameter(2), CGPoint(7, 9));
}

TEST(Segment, Comparisons)
{
    const Segment s({1, 1}, {4, 5});
    EXPECT_TRUE(s.isEqualToSegment(s));
    EXPECT_TRUE(s.isEqualToReversedSegment(s.reversed()));
    EXPECT_TRUE(s.overlap(Segment({1, 1.000001}, {4, 5})));
    EXPECT_TRUE(s.overlapReversed(Segment({4, 5}, {1.000001, 1})));
    EXPECT_FALSE(s.overlap(s.reversed()));
    EXPECT_TRUE(s.isSimilarTo(Segment({1, 1.0000001}, {4, 5})));
    EXPECT_TRUE(s.isSimilarToReversed(s.reversed()));
    const Segment broken({notANumber, 0}, {1, 1});
    EXPECT_FALSE(broken.isEqualToSegment(broken));
    EXPECT_TRUE(Segment({1, 1}, {1.0000001, 1}).isPoint());
    // Only the direction is compared. These two have the same slope but lie on different lines.
    EXPECT_TRUE(s.isColinearTo(Segment({0, 0}, {3, 4})));
    EXPECT_FALSE(s.isColinearTo(Segment({0, 0}, {4, 3})));
    // A vertical segment is colinear with another vertical one only.
    EXPECT_TRUE(Segment({0, 0}, {0, 1}).isColinearTo(Segment({5, 0}, {5, -3})));
    EXPECT_FALSE(Segment({0, 0}, {0, 1}).isColinearTo(Segment({0, 0}, {1, 0})));
    EXPECT_FALSE(Segment({0, 0}, {1, 0}).isColinearTo(Segment({0, 0}, {0, 1})));
}

TEST(Segment, PointQueries)
{
    struct Case {
        Segment segment;
        CGPoint point;
        double distance, param;
    };
    // Distances are measured to the unbounded line, and the parameter may leave 0 to 1: (6,1) is 1
    // away at 1.5, not the longer way to the end point (4,0).
    const Case cases[] = {
        {{{0, 0}, {4, 0}}, {2, 5}, 5, 0.5},
        {{{0, 0}, {0, 4}}, {3, 2}, 3, 0.5},
        {{{0, 0}, {4, 0}}, {6, 1}, 1, 1.5},
        {{{0, 0}, {4, 0}}, {-2, -3}, 3, -0.5},
        // A zero-length segment measures to its point.
        {{{1, 1}, {1, 1}}, {4, 5}, 5, 0},
        {{{1, 1}, {1, 1}}, {1, 1}, 0, 0},
    };
    for (const Case& c : cases) {
        const ParameterDistance found = c.segment.distanceFromPoint(c.point);
        EXPECT_DOUBLE_EQ(found.value, c.distance);
        EXPECT_DOUBLE_EQ(found.param, c.param);
    }
    // A point one unit behind the start gives 0.25, without the minus sign that distanceFromPoint
    // would put on its parameter.
    EXPECT_DOUBLE_EQ(Segment({0, 0}, {4, 0}).parameterForPoint({-1, 0}), 0.25);
    EXPECT_TRUE(Segment({0, 0}, {4, 4}).containsPoint({1, 1}));
    // The end point belongs to the segment, while (5,5) below lies on the same line but past the
    // end.
    EXPECT_TRUE(Segment({0, 0}, {4, 4}).containsPoint({4, 4}));
    EXPECT_TRUE(Segment({0, 0}, {4, 0}).containsPoint({2, 0}));
    EXPECT_FALSE(Segment({0, 0}, {4, 4}).containsPoint({5, 5}));
    EXPECT_FALSE(Segment({0, 0}, {4, 4}).containsPoint({1, 2}));
}

TEST(Segment, SharedEndPointsCrossWhicheverSegmentAsks)
{
    const Segment s({0, 0}, {1, 0}), t({1, 0}, {1, 1});
    EXPECT_EQ(s.intersects(t), CGPoint(1, 0));
    EXPECT_EQ(t.intersects(s), CGPoint(1, 0));
    // These overlap along a stretch, but parallel segments have no single crossing point and so
    // give none.
    EXPECT_FALSE(Segment({0, 0}, {2, 0}).intersects(Segment({1, 0}, {3, 0})));
    const std::optional<CurveIntersection> found = Segment({0, 0}, {2, 2}).findIntersection(Segment({0, 2}, {2, 0}));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->point, CGPoint(1, 1));
    EXPECT_DOUBLE_EQ(found->param1, 0.5);
    EXPECT_DOUBLE_EQ(found->param2, 0.5);
}

TEST(Segment, CrossingMatchesExactIntegerArithmeticBothWays)
{
    std::mt19937_64 random(2921);
    // Whole coordinates keep the integer check exact.
    std::uniform_int_distribution<int> coordinate(-5, 5);
    const auto point = [&] { return CGPoint{double(coordinate(random)), double(coordinate(random))}; };
    int crossings = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const Segment s(point(), point()), t(point(), point());
        const Relation expected = exactRelation(s, t);
        const std::optional<CGPoint> forward = s.intersects(t);
        const std::optional<CGPoint> backward = t.intersects(s);
        // Apart and Collinear both mean that no point may be returned, whichever segment is asked.
        EXPECT_EQ(forward.has_value(), expected == Relation::Cross) << trial;
        EXPECT_EQ(backward.has_value(), expected == Relation::Cross) << trial;
        if (forward && backward) {
            ++crossings;
            EXPECT_NEAR(forward->x, backward->x, 1e-12);
            EXPECT_NEAR(forward->y, backward->y, 1e-12);
            EXPECT_NEAR(s.distanceFromPoint(*forward).value, 0, 1e-12);
            EXPECT_NEAR(t.distanceFromPoint(*forward).value, 0, 1e-12);
        }
    }
    // Guards against a run in which hardly any pair crosses and the comparisons above check next
    // to nothing.
    EXPECT_GT(crossings, 1000);
}

TEST(Segment, HorizontalCuts)
{
    const Segment s({0, 1}, {2, 3});
    EXPECT_EQ(s.intersectsHorizontal(2), CGPoint(1, 2));
    // A height slightly outside the segment is still accepted: 0.000004 below the start passes,
    // 0.00001 does not.
    EXPECT_TRUE(s.intersectsHorizontal(1 - 0.000004));
    EXPECT_FALSE(s.intersectsHorizontal(1 - 0.00001));
    EXPECT_FALSE(s.intersectsHorizontal(3.1));
    EXPECT_EQ(Segment({5, 0}, {5, 4}).intersectsHorizontal(1), CGPoint(5, 1));
    // A flat segment at exactly this height has no single x. The result holds a value whose x is
    // not finite, so callers cannot rely on has_value() alone.
    const std::optional<CGPoint> flat = Segment({0, 1}, {2, 1}).intersectsHorizontal(1);
    ASSERT_TRUE(flat);
    EXPECT_FALSE(std::isfinite(flat->x));
}
