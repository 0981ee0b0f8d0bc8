/*
 * Checks the flat geometry beneath the curve code: lines as signed distances, triangle
 * orientation, convex hulls, fat lines and the default overlap. Small cases pin down conventions
 * such as sign, starting point and the treatment of degenerate input. The hull is also compared on
 * random integer points with a slow search that uses exact integer arithmetic, so a mismatch
 * cannot come from rounding in the reference.
 */
#include "OrbelFoundation/Core/Sources/Bezier/CGPoint+ConvexHull.h"
#include "OrbelFoundation/Core/Sources/Bezier/FatLine.h"
#include "OrbelFoundation/Core/Sources/Bezier/Line.h"
#include "OrbelFoundation/Core/Sources/Bezier/Overlap.h"
#include "OrbelFoundation/Core/Sources/Bezier/Triangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>

namespace {

using State = Triangle::CollinearityState;

// Exact orientation of integer points.
long long cross(const CGPoint& o, const CGPoint& a, const CGPoint& b)
{
    // The casts drop fractions, so this is exact only for whole-number points. A positive result
    // means that b lies to the left of the direction from o to a: (0, 0), (1, 0), (0, 1) gives 1.
    const auto ox = static_cast<long long>(o.x), oy = static_cast<long long>(o.y);
    return (static_cast<long long>(a.x) - ox) * (static_cast<long long>(b.y) - oy)
        - (static_cast<long long>(a.y) - oy) * (static_cast<long long>(b.x) - ox);
}

// The strict corners of the hull by brute force: a point is a corner when some line through it
// has every other point strictly on one side: it lies neither in a closed triangle of other
// points nor on a segment between two of them.
std::set<std::pair<double, double>> bruteForceCorners(const std::vector<CGPoint>& points)
{
    // Repeated points must go first: a copy of a corner would count as another point touching it
    // and rule the corner out.
    std::set<std::pair<double, double>> distinct;
    for (const CGPoint& p : points)
        distinct.insert({p.x, p.y});
    std::vector<CGPoint> unique;
    for (const auto& [x, y] : distinct)
        unique.push_back({x, y});
    std::set<std::pair<double, double>> corners;
    for (std::size_t i = 0; i < unique.size(); ++i) {
        const CGPoint& p = unique[i];
        bool corner = true;
        for (std::size_t j = 0; j < unique.size() && corner; ++j)
            for (std::size_t k = 0; k < unique.size() && corner; ++k) {
                if (j == i || k == i || j == k)
                    continue;
                // Between two others on their segment.
                if (cross(unique[j], unique[k], p) == 0 && std::min(unique[j].x, unique[k].x) <= p.x
                    && p.x <= std::max(unique[j].x, unique[k].x) && std::min(unique[j].y, unique[k].y) <= p.y
                    && p.y <= std::max(unique[j].y, unique[k].y))
                    corner = false;
                for (std::size_t l = 0; l < unique.size() && corner; ++l) {
                    // Three points on one line form no triangle. For a p on that same line all
                    // three products below would be zero, and p would count as inside even beyond
                    // the ends.
                    if (l == i || l == j || l == k || cross(unique[j], unique[k], unique[l]) == 0)
                        continue;
                    // p is inside when it lies on the same side of all three edges, whichever way
                    // the triangle turns; zero counts because edges belong to it. For (1, 1) in
                    // (0, 0), (3, 0), (0, 3) the products are 3, 3, 3.
                    const long long c1 = cross(unique[j], unique[k], p), c2 = cross(unique[k], unique[l], p),
                                    c3 = cross(unique[l], unique[j], p);
                    if ((c1 >= 0 && c2 >= 0 && c3 >= 0) || (c1 <= 0 && c2 <= 0 && c3 <= 0))
                        corner = false;
                }
            }
        if (corner)
            corners.insert({p.x, p.y});
    }
    return corners;
}

} // namespace

TEST(Line, ThroughTwoPointsIsNormalised)
{
    // The direction is (0.6, 0.8), and turning it left gives the normal (-0.8, 0.6). Points to the
    // left of the direction therefore have positive distances: (0, 5) gives 0.6 · 5 = 3.
    const Line line = Line::through({0, 0}, {3, 4});
    EXPECT_DOUBLE_EQ(line.a, -0.8);
    EXPECT_DOUBLE_EQ(line.b, 0.6);
    EXPECT_EQ(line.c, 0);
    EXPECT_DOUBLE_EQ(line.distanceFromPoint({0, 5}), 3);
    EXPECT_DOUBLE_EQ(line.distanceFromPoint({0, -5}), -3);
    // Two equal points give no direction. The result is the all-zero line, whose distance is 0
    // from everywhere, so it must not be read as proof that a point lies on it.
    EXPECT_EQ(Line::through({2, 3}, {2, 3}), Line());
    EXPECT_EQ(Line::through({2, 3}, {2, 3}).distanceFromPoint({7, 9}), 0);
    // An offset is added to c, and so to every distance: the x-axis offset by 2 becomes y + 2 = 0,
    // which passes through (5, -2).
    EXPECT_DOUBLE_EQ(Line::through({0, 0}, {1, 0}).offsetBy(2).distanceFromPoint({5, -2}), 0);
    Line moved = Line::through({0, 0}, {1, 0});
    moved.offsetByInPlace(1);
    EXPECT_EQ(moved, Line(0, 1, 1));
    // Only b is replaced, without normalising again, so distances from such a line are no longer
    // true lengths.
    EXPECT_EQ(Line(1, 2, 3).lineWithB(5), Line(1, 5, 3));
    std::mt19937_64 random(110);
    std::uniform_real_distribution<double> coordinate(-100, 100);
    for (int k = 0; k < 100; ++k) {
        const CGPoint p{coordinate(random), coordinate(random)}, q{coordinate(random), coordinate(random)};
        const Line l = Line::through(p, q);
        EXPECT_NEAR(l.distanceFromPoint(p), 0, 1e-12);
        EXPECT_NEAR(l.distanceFromPoint(q), 0, 1e-12);
        EXPECT_NEAR(std::hypot(l.a, l.b), 1, 1e-15);
    }
}

TEST(Line, Intersections)
{
    const std::optional<CGPoint> p = Line::through({0, 1}, {1, 1}).intersectsLine(Line::through({2, 0}, {2, 1}));
    ASSERT_TRUE(p);
    EXPECT_TRUE(isSimilarTo(*p, CGPoint{2, 1}));
    // Both lines have slope 1, so there is no meeting point and the optional stays empty.
    EXPECT_FALSE(Line::through({0, 0}, {1, 1}).intersectsLine(Line::through({0, 1}, {1, 2})));
}

TEST(Triangle, CollinearityAndArithmetic)
{
    const struct {
        Triangle triangle;
        State expected;
    } cases[] = {
        {{{0, 0}, {1, 0}, {0, 1}}, State::CounterClockwiseTurn},
        {{{0, 0}, {0, 1}, {1, 0}}, State::ClockwiseTurn},
        {{{0, 0}, {1, 1}, {2, 2}}, State::Line},
        {{{3, 3}, {3, 3}, {3, 3}}, State::Point},
        {{{0, 0}, {0, 0}, {1, 1}}, State::Line},
        {{{0, 0}, {1, 0}, {0, 1e-7}}, State::Line},
    };
    // The last two cases mark the borders: two equal corners with a third apart are still a line,
    // and a height of 1e-7 is too small to count as a turn.
    for (const auto& c : cases)
        EXPECT_EQ(c.triangle.collinearity(), c.expected) << rawValue(c.expected);
    const Triangle t{{1, 1}, {2, 2}, {3, 3}};
    // A plain number acts on both coordinates of all three corners.
    EXPECT_EQ(t - 1.0, Triangle({0, 0}, {1, 1}, {2, 2}));
    EXPECT_EQ(1.0 - t, Triangle({0, 0}, {-1, -1}, {-2, -2}));
    EXPECT_EQ(t * 2.0 / 2.0, t);
    EXPECT_EQ(-t + t, Triangle::zero());
    Triangle u = t;
    u += t;
    u -= 1.0;
    EXPECT_EQ(u, Triangle({1, 1}, {3, 3}, {5, 5}));
    EXPECT_TRUE(t.isLine());
    EXPECT_TRUE(Triangle({1, 1}, {1, 1}, {1, 1}).isPoint());
    EXPECT_TRUE(t.overlap(t + 1e-6));
    EXPECT_FALSE(t.isSimilarTo(t + 1e-3));
    // Half of 2 · 2, positive because the corners run counter-clockwise.
    EXPECT_DOUBLE_EQ(Triangle({0, 0}, {2, 0}, {0, 2}).signedArea(), 2);
}

TEST(ConvexHull, SmallCases)
{
    EXPECT_EQ(convexHull({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}}),
              (std::vector<CGPoint>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_EQ(convexHull({{2, 2}, {0, 0}, {1, 1}}), (std::vector<CGPoint>{{0, 0}, {2, 2}}));
    // The hull starts at the smallest x, even when another point is lower.
    EXPECT_EQ(convexHull({{3, 1}, {1, 2}}), (std::vector<CGPoint>{{1, 2}, {3, 1}}));
    // A single point yields an empty hull, not a hull of one, so callers need to handle that case
    // themselves.
    EXPECT_TRUE(convexHull({{1, 1}}).empty());
    EXPECT_TRUE(convexHull({}).empty());
    // All four points are corners. The in-place result is expected in order of x, then y, whereas
    // a counter-clockwise walk would give (0, 0), (2, 0), (1, 5), (0, 1).
    std::vector<CGPoint> points{{2, 0}, {0, 1}, {0, 0}, {1, 5}};
    convexHullInPlace(points);
    EXPECT_EQ(points, (std::vector<CGPoint>{{0, 0}, {0, 1}, {1, 5}, {2, 0}}));
}

TEST(ConvexHull, MatchesBruteForceOnIntegerPoints)
{
    std::mt19937_64 random(2545);
    // A grid of 13 by 13 makes repeated and collinear points common, which are the hard cases for
    // a hull.
    std::uniform_int_distribution<int> coordinate(-6, 6);
    std::uniform_int_distribution<int> count(3, 14);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<CGPoint> points(static_cast<std::size_t>(count(random)));
        for (CGPoint& p : points)
            p = {double(coordinate(random)), double(coordinate(random))};
        const std::vector<CGPoint> hull = convexHull(points);
        const std::set<std::pair<double, double>> expected = bruteForceCorners(points);
        std::set<std::pair<double, double>> found;
        for (const CGPoint& p : hull)
            found.insert({p.x, p.y});
        EXPECT_EQ(found, expected) << "trial " << trial;
        // The set hides repeats, so equal sizes are needed to show that no corner is listed twice.
        EXPECT_EQ(found.size(), hull.size()) << "trial " << trial;
        // Counter-clockwise: every turn of the hull is strictly to the left.
        for (std::size_t i = 0; hull.size() >= 3 && i < hull.size(); ++i)
            EXPECT_GT(cross(hull[i], hull[(i + 1) % hull.size()], hull[(i + 2) % hull.size()]), 0) << trial;
    }
}

TEST(FatLine, KeepsItsEndsAsGiven)
{
    const Line line = Line::through({0, 0}, {1, 0});
    // The minimum is above the maximum on purpose: the ends are stored as given and not sorted.
    const FatLine fat(line, 3, 1);
    EXPECT_EQ(fat.interval(), Interval(3, 1));
    EXPECT_EQ(FatLine(line, Interval(1, 2)), FatLine(line, 1, 2));
    FatLine changed = fat.fatLineWithMin(0).fatLineWithMax(4);
    EXPECT_EQ(changed.interval(), Interval(0, 4));
    changed.setInterval(Interval(-1, 1));
    EXPECT_EQ(changed, FatLine(line, -1, 1));
    const Overlap overlap;
    EXPECT_EQ(overlap.interval1, Interval::unit());
    EXPECT_EQ(overlap.interval2, Interval::unit());
    EXPECT_FALSE(overlap.reversed);
}
