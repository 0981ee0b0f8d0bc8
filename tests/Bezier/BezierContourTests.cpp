/*
 * Builds small contours and graphs from straight and cubic edges and checks what they answer about
 * direction, bounds, distance, equality and clearing. The helper functions chain points into edges
 * and let the contour close itself, so most of the shapes depend on closing working first. Several
 * tests query a shape, change it and query again, because measures are cached and a stale answer
 * would only show on the second call. Others compare shared pointers to tell a returned original
 * from a fresh copy.
 */
#include "OrbelFoundation/Core/Sources/Bezier/BezierGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

std::shared_ptr<BezierCurve> straight(CGPoint from, CGPoint to)
{
    return std::make_shared<BezierCurve>(Segment(from, to));
}

// Joins consecutive points with straight edges and leaves the last edge, back to the first point,
// to close(). Four points therefore give three added edges and one closing edge.
std::shared_ptr<BezierContour> polygon(const std::vector<CGPoint>& points)
{
    auto contour = BezierContour::make();
    // Written as k + 1 < size because size() - 1 would wrap to a huge unsigned value for an empty
    // list.
    for (std::size_t k = 0; k + 1 < points.size(); ++k)
        contour->addCurve(straight(points[k], points[k + 1]));
    contour->close();
    return contour;
}

std::shared_ptr<BezierContour> unitSquare()
{
    return polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
}

} // namespace

TEST(BezierContour, EmptyContour)
{
    const auto contour = BezierContour::make();
    EXPECT_FALSE(contour->firstPoint());
    EXPECT_FALSE(contour->lastPoint());
    // With no edges there is no area to give a sign, and such ties are answered as clockwise.
    EXPECT_EQ(contour->direction(), ClockDirection::Clockwise);
    EXPECT_EQ(contour->bounds(), CGRectMake(0, 0, 0, 0));
    EXPECT_FALSE(contour->distanceFromPoint({1, 1}));
    contour->close();
    EXPECT_TRUE(contour->edges().empty());
    EXPECT_EQ(contour->inside(), ContourInside::Filled);
}

TEST(BezierContour, EdgesKnowTheirPlace)
{
    const BezierEdge loose(straight({0, 0}, {1, 0}));
    // An edge outside a contour has no position, so its index is the largest Int rather than 0,
    // which would be a valid place.
    EXPECT_EQ(loose.index(), std::numeric_limits<Int>::max());
    EXPECT_FALSE(loose.contour());
    const auto contour = BezierContour::make();
    const auto shared = straight({0, 0}, {1, 0});
    contour->addCurve(shared);
    contour->addCurve(straight({1, 0}, {1, 1}));
    // The curve runs from (0, 1) to (1, 1) but is added backwards, so it continues from (1, 1) and
    // the contour ends at (0, 1).
    contour->addReversedCurve(straight({0, 1}, {1, 1}));
    for (Int k = 0; k < 3; ++k) {
        EXPECT_EQ(contour->edges()[k]->index(), k);
        EXPECT_EQ(contour->edges()[k]->contour(), contour);
    }
    // Compares pointers: the edge holds the very curve that was added, not a copy.
    EXPECT_EQ(contour->edges()[0]->curve(), shared);
    EXPECT_EQ(contour->lastPoint(), CGPoint(0, 1));
    EXPECT_EQ(contour->edges()[1]->length(), 1);
}

TEST(BezierContour, Closing)
{
    const auto open = BezierContour::make(straight({0, 0}, {1, 0}));
    open->addCurve(straight({1, 0}, {1, 1}));
    open->close();
    ASSERT_EQ(open->edges().size(), 3u);
    EXPECT_TRUE(open->edges()[2]->isSegment());
    EXPECT_EQ(open->edges()[2]->endPoint1(), CGPoint(1, 1));
    EXPECT_EQ(open->edges()[2]->endPoint2(), CGPoint(0, 0));
    // Closing is idempotent: the last point already meets the first, so no zero-length edge is
    // appended.
    open->close();
    EXPECT_EQ(open->edges().size(), 3u);
    const auto nearlyClosed = BezierContour::make(straight({0, 0}, {1, 0}));
    // The end misses the start by 0.000004 in each coordinate. That is within the closing
    // tolerance, so the two edges stay as they are and no tiny third one appears.
    nearlyClosed->addCurve(straight({1, 0}, {0.000004, 0.000004}));
    nearlyClosed->close();
    EXPECT_EQ(nearlyClosed->edges().size(), 2u);
}

TEST(BezierContour, DirectionAndReversing)
{
    const auto square = unitSquare();
    EXPECT_EQ(square->direction(), ClockDirection::AntiClockwise);
    const auto back = square->reversed();
    EXPECT_EQ(back->direction(), ClockDirection::Clockwise);
    // Reversing turns both the order of the edges and each edge itself. The square's last edge,
    // (0, 1) to (0, 0), becomes the first one, (0, 0) to (0, 1).
    EXPECT_EQ(back->edges()[0]->endPoint1(), CGPoint(0, 0));
    EXPECT_EQ(back->edges()[0]->endPoint2(), CGPoint(0, 1));
    // A contour that is already clockwise is returned itself, so callers may receive the same
    // object and not a copy.
    EXPECT_EQ(back->reversedIfAntiClockwise(), back);
    EXPECT_EQ(square->reversedIfAntiClockwise()->direction(), ClockDirection::Clockwise);
    const auto triangle = polygon({{0, 0}, {4, 1}, {1, 3}});
    EXPECT_NE(triangle->direction(), triangle->reversed()->direction());
}

// Compares direction() with the sign of the shoelace sum on random polygons, including
// self-crossing ones. The fixed seed keeps a failing trial repeatable, and whole coordinates keep
// every product exact, so the sign is never a matter of rounding. For the unit square the terms
// are 0, 1, 1 and 0, giving 2, hence anticlockwise; a sum of 0 counts as clockwise.
TEST(BezierContour, DirectionFollowsTheShoelaceSum)
{
    std::mt19937_64 random(3174);
    std::uniform_int_distribution<int> coordinate(-20, 20);
    std::uniform_int_distribution<int> count(3, 9);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<CGPoint> points(static_cast<std::size_t>(count(random)));
        for (CGPoint& p : points)
            p = {double(coordinate(random)), double(coordinate(random))};
        long long twiceArea = 0;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const CGPoint& p = points[k];
            // The remainder pairs the last point with the first, which matches the edge that
            // close() adds.
            const CGPoint& q = points[(k + 1) % points.size()];
            twiceArea += static_cast<long long>(p.x * q.y - q.x * p.y);
        }
        const auto contour = polygon(points);
        EXPECT_EQ(contour->direction(), twiceArea > 0 ? ClockDirection::AntiClockwise : ClockDirection::Clockwise)
            << trial;
    }
}

TEST(BezierContour, BoundsHugTheShape)
{
    const auto far = polygon({{10, 10}, {12, 10}, {12, 13}});
    EXPECT_EQ(far->bounds(), CGRectMake(10, 10, 2, 3));
    EXPECT_EQ(far->boundingRect(), CGRectMake(10, 10, 2, 3));
    const auto curved = BezierContour::make(std::make_shared<BezierCurve>(CubicBezier({5, 5}, {6, 7}, {8, 7}, {9, 5})));
    // The curve peaks at parameter 0.5, at y = 5 + 0.75 * 2 = 6.5, so the tight height is 1.5.
    // boundingRect() spans the control points instead, which reach y = 7, hence 2.
    EXPECT_EQ(curved->bounds(), CGRectMake(5, 5, 4, 1.5));
    EXPECT_EQ(curved->boundingRect(), CGRectMake(5, 5, 4, 2));
    // Adding an edge empties the caches.
    curved->addCurve(straight({9, 5}, {9, 1}));
    EXPECT_EQ(curved->bounds(), CGRectMake(5, 1, 4, 5.5));
    // A copy answers the cached bounds of its original.
    const auto copied = curved->copy();
    EXPECT_EQ(copied->bounds(), curved->bounds());
    EXPECT_TRUE(*copied == *curved);
    // The copy is deep: equal in value, yet each curve is a separate object.
    EXPECT_NE(copied->edges()[0]->curve(), curved->edges()[0]->curve());
}

TEST(BezierContour, DistanceKeepsTheNearestEdge)
{
    const auto corner = BezierContour::make(straight({0, 0}, {10, 0}));
    corner->addCurve(straight({10, 0}, {10, 10}));
    const std::optional<ParameterDistance> d = corner->distanceFromPoint({5, 1});
    ASSERT_TRUE(d);
    // The point lies 1 above the middle of the first edge and 5 from the second, so the later,
    // farther edge must not replace the first result.
    EXPECT_EQ(d->value, 1);
    EXPECT_EQ(d->param, 0.5);
}

TEST(BezierContour, EqualityComparesTheCurves)
{
    EXPECT_TRUE(*unitSquare() == *unitSquare());
    // Equality follows the order and direction of the edges, so the same outline walked the other
    // way is different.
    EXPECT_FALSE(*unitSquare() == *unitSquare()->reversed());
    EXPECT_FALSE(*unitSquare() == *polygon({{0, 0}, {1, 0}, {1, 1}}));
    EXPECT_TRUE(*BezierContour::make() == *BezierContour::make());
}

TEST(BezierContour, OverlapsAndCrossingsCanBeCleared)
{
    const auto square = unitSquare();
    square->addOverlap(std::make_shared<BezierOverlap>());
    EXPECT_EQ(square->overlaps().size(), 1u);
    square->removeAllOverlaps();
    EXPECT_TRUE(square->overlaps().empty());
    square->edges()[0]->setCrossings({std::make_shared<BezierCrossing>()});
    square->removeAllCrossings();
    EXPECT_TRUE(square->edges()[0]->crossings().empty());
}

TEST(BezierGraph, BoundsAndDistance)
{
    BezierGraph graph;
    EXPECT_TRUE(graph.isEmpty());
    EXPECT_EQ(graph.bounds(), CGRectMake(0, 0, 0, 0));
    graph.addContour(BezierContour::make());
    EXPECT_FALSE(graph.distanceFromPoint({1, 1}));
    graph.addContour(polygon({{10, 10}, {12, 10}, {12, 13}}));
    // The empty contour must not take part in the union, or its zero rectangle would stretch the
    // bounds to the origin.
    EXPECT_EQ(graph.bounds(), CGRectMake(10, 10, 2, 3));
    graph.addContour(polygon({{20, 20}, {21, 20}, {21, 21}}));
    EXPECT_EQ(graph.bounds(), CGRectMake(10, 10, 11, 11));
    // The nearest point is the corner (21, 21) of the contour added last, so the search has to go
    // on past the first one.
    const std::optional<ParameterDistance> d = graph.distanceFromPoint({21, 22});
    ASSERT_TRUE(d);
    EXPECT_DOUBLE_EQ(d->value, 1);
    EXPECT_NE(graph.description().find("<BezierGraph: bounds = "), std::string::npos);
}

TEST(BezierGraph, BooleanResultsAreIndependentEmptyGraphs)
{
    BezierGraph a, b;
    a.addContour(unitSquare());
    const std::shared_ptr<BezierGraph> first = a.unionWithBezierGraph(b);
    const std::shared_ptr<BezierGraph> second = b.intersectWithBezierGraph(a);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->isEmpty());
    EXPECT_NE(first, second);
    // Changing one result must not show in the other, which would happen if both calls handed out
    // a shared graph.
    first->addContour(unitSquare());
    EXPECT_TRUE(second->isEmpty());
    EXPECT_TRUE(a.differenceWithBezierGraph(b)->isEmpty());
    EXPECT_TRUE(a.xorWithBezierGraph(b)->isEmpty());
    EXPECT_TRUE(BezierGraph::zero()->isEmpty());
    EXPECT_EQ(BezierGraph::zero(), BezierGraph::zero());
    EXPECT_EQ(a.contours().size(), 1u);
}

TEST(BezierGraph, Equality)
{
    BezierGraph a, b;
    a.addContour(unitSquare());
    b.addContour(unitSquare());
    EXPECT_TRUE(a == b);
    b.addContour(unitSquare());
    EXPECT_FALSE(a == b);
    BezierGraph c;
    // One contour on each side, so here the contents decide and not the count.
    c.addContour(polygon({{0, 0}, {2, 0}, {2, 2}}));
    EXPECT_FALSE(a == c);
}

TEST(ClockDirection, Values)
{
    EXPECT_FALSE(clockDirectionFromRawValue(2));
    EXPECT_EQ(clockDirectionFromRawValue(1), ClockDirection::AntiClockwise);
    ClockDirection d = ClockDirection::Clockwise;
    toggle(d);
    EXPECT_EQ(d, ClockDirection::AntiClockwise);
    EXPECT_EQ(toggledOrientation(d), ClockDirection::Clockwise);
    EXPECT_EQ(rawValue(ClockDirection::AntiClockwise), 1);
}
