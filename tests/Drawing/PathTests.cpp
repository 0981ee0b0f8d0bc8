/*
 * Builds small paths from known numbers and checks them through bounding boxes, element lists,
 * current points and hit tests. Where containsPoint is called, its last argument picks the rule:
 * true for even-odd, false for winding. Boxes of curved shapes are compared to 1e-6 instead of the
 * default 1e-9, since their edges are computed from curves. Each test makes its own paths, so the
 * tests can run in any order.
 */
#include "OrbelGraphics/Drawing/CGMutablePath+Drawing.h"
#include "OrbelGraphics/Drawing/CGPath+Drawing.h"
#include "tests/Drawing/DrawingTestSupport.h"

#include <cmath>
#include <numbers>

namespace {

// Compares origin and size one by one, each within the tolerance. A NaN difference fails its
// comparison, so the null rectangle, whose origin is infinite, is not near even to itself.
bool near(const CGRect& a, const CGRect& b, CGFloat tolerance = 1e-9)
{
    return std::abs(a.origin.x - b.origin.x) <= tolerance && std::abs(a.origin.y - b.origin.y) <= tolerance
        && std::abs(a.size.width - b.size.width) <= tolerance && std::abs(a.size.height - b.size.height) <= tolerance;
}

} // namespace

TEST(Paths, RoundedRectanglesOfRadiusZeroArePlainRectangles)
{
    const CGRect rect = CGRectMake(1, 2, 30, 20);
    const auto rounded = CGPaths::pathWithRect(rect, 0);
    EXPECT_TRUE(CGPathEqualToPath(rounded, CGPathCreateWithRect(rect, nullptr)));
    EXPECT_FALSE(isEmpty(*rounded));
    EXPECT_TRUE(near(rounded->pathBoundingBox(), rect));

    const auto round = CGPaths::pathWithRect(rect, 5);
    EXPECT_FALSE(isEmpty(*round));
    EXPECT_TRUE(near(round->pathBoundingBox(), rect, 1e-6));
    // The corner arc has its centre at (6, 7). The point is 4.8 away from it on both axes, about
    // 6.8 in all, which is more than the radius of 5.
    EXPECT_FALSE(round->containsPoint(CGPointMake(1.2, 2.2), false)); // the corner is cut
    EXPECT_TRUE(round->containsPoint(CGPointMake(16, 12), false));

    // Radii beyond half the smaller side are held there; a negative or NaN radius is 0.
    for (const CGFloat radius : {CGFloat(100), CGFloat(-4), CGFloat(std::nan(""))}) {
        // The height of 20 limits the radius to 10. Rounding only cuts corners, so the box stays
        // that of the plain rectangle for all three radii.
        const auto held = CGPaths::pathWithRect(rect, radius);
        EXPECT_TRUE(near(held->pathBoundingBox(), rect, 1e-6)) << radius;
    }
    EXPECT_TRUE(isEmpty(*CGPaths::pathWithRect(CGRectNull, 3)));
}

TEST(Paths, MutableCopiesAreIndependent)
{
    auto original = CGPathCreateMutable();
    addRect(*original, CGRectMake(0, 0, 10, 10));
    auto copied = mutableCopy(*original);
    addRoundedRect(*copied, CGRectMake(20, 20, 10, 10), 2);
    // A rectangle is a move, three lines and a close, which makes five elements. The count stays
    // at five only if the copy has a list of its own.
    EXPECT_EQ(original->elements().size(), 5u);
    EXPECT_GT(copied->elements().size(), 5u);
    EXPECT_TRUE(*copy(*original) == *original);
}

TEST(Paths, BothFormsOfMovesAndLinesAgree)
{
    CGMutablePath a, b;
    moveToPoint(a, CGPointMake(1, 2));
    addLineToPoint(a, CGPointMake(3, 4));
    moveToPoint(b, 1, 2);
    addLineToPoint(b, 3, 4);
    EXPECT_TRUE(a == b);
    // A line without a current point is ignored.
    CGMutablePath c;
    addLineToPoint(c, 3, 4);
    EXPECT_TRUE(isEmpty(c));
}

TEST(Paths, ArcsTurnAsTheirDirectionSays)
{
    const CGFloat pi = std::numbers::pi;
    // Counter-clockwise from 0 to a quarter: the arc stays in the first quadrant.
    CGMutablePath ccw;
    addArcAtCenter(ccw, CGPointMake(0, 0), 10, 0, pi / 2, false);
    EXPECT_TRUE(near(ccw.pathBoundingBox(), CGRectMake(0, 0, 10, 10), 1e-6));
    // Clockwise over the same angles: three quarters of the circle.
    CGMutablePath cw;
    addArcAtCenter(cw, CGPointMake(0, 0), 10, 0, pi / 2, true);
    // Going down from (10, 0) the arc passes the lowest, leftmost and topmost points of the
    // circle, so its box is that of the whole circle.
    EXPECT_TRUE(near(cw.pathBoundingBox(), CGRectMake(-10, -10, 20, 20), 1e-6));
    const CGPoint end = cw.currentPoint();
    EXPECT_NEAR(end.x, 0, 1e-9);
    EXPECT_NEAR(end.y, 10, 1e-9);
    // A full turn or more is one circle.
    CGMutablePath full;
    // An odd multiple of pi tells the cases apart: taken modulo a full turn it would leave a half
    // circle with a box only 5 high.
    addArcAtCenter(full, CGPointMake(5, 5), 5, 0, 7 * pi, false);
    EXPECT_TRUE(near(full.pathBoundingBox(), CGRectMake(0, 0, 10, 10), 1e-6));
    // Relative arcs: a positive delta turns counter-clockwise.
    CGMutablePath relative;
    addRelativeArcAtCenter(relative, CGPointMake(0, 0), 10, 0, -pi / 2);
    EXPECT_TRUE(near(relative.pathBoundingBox(), CGRectMake(0, -10, 10, 10), 1e-6));
    // The points on the arc lie on the circle.
    CGMutablePath half;
    addArcAtCenter(half, CGPointMake(0, 0), 10, 0, pi, false);
    for (const auto& polygon : half.flattened(50))
        for (const CGPoint& p : polygon)
            EXPECT_NEAR(std::hypot(p.x, p.y), 10, 0.01);
    // A second arc joins the first with a line.
    CGMutablePath joined;
    addArcAtCenter(joined, CGPointMake(0, 0), 10, 0, pi / 2, false);
    addArcAtCenter(joined, CGPointMake(50, 0), 10, pi / 2, pi, false);
    // The first quarter turn is a move and one curve, elements 0 and 1. Element 2 is then the line
    // from (0, 10) to (50, 10), where the second arc starts.
    EXPECT_EQ(joined.elements()[2].type, kCGPathElementAddLineToPoint);
}

TEST(Paths, TangentArcsAndEllipses)
{
    CGMutablePath path;
    path.moveToPoint(nullptr, 0, 0);
    // The arc of radius 5 touches both legs of the corner at (10, 0). It leaves the first at (5,
    // 0) and meets the second at (10, 5), which becomes the current point.
    path.addArcToPoint(nullptr, 10, 0, 10, 10, 5);
    EXPECT_NEAR(path.currentPoint().x, 10, 1e-9);
    EXPECT_NEAR(path.currentPoint().y, 5, 1e-9);

    CGMutablePath ellipse;
    addEllipseInRect(ellipse, CGRectMake(0, 0, 20, 10));
    EXPECT_TRUE(near(ellipse.pathBoundingBox(), CGRectMake(0, 0, 20, 10), 1e-6));
    EXPECT_TRUE(ellipse.containsPoint(CGPointMake(10, 5), false));
    // Inside the box but outside the curve: 0.9 squared plus 0.8 squared is 1.45, more than 1.
    EXPECT_FALSE(ellipse.containsPoint(CGPointMake(1, 1), false));
    closeSubpath(ellipse);
    EXPECT_EQ(ellipse.elements().back().type, kCGPathElementCloseSubpath);
}

TEST(Paths, WindingAndEvenOddFills)
{
    // Both rectangles run the same way round, so the winding number at (10, 10) is 2. That is not
    // zero, so the winding rule fills it, but it is even, so the even-odd rule leaves a hole.
    CGMutablePath nested;
    addRect(nested, CGRectMake(0, 0, 20, 20));
    addRect(nested, CGRectMake(5, 5, 10, 10));
    EXPECT_TRUE(nested.containsPoint(CGPointMake(10, 10), false));
    EXPECT_FALSE(nested.containsPoint(CGPointMake(10, 10), true));
    EXPECT_TRUE(nested.containsPoint(CGPointMake(2, 2), true));
    const CGAffineTransform shift = CGAffineTransformMakeTranslation(100, 0);
    // The transform moves the path, not the point: the outer square then covers x from 100 to 120.
    // Moving the point instead would test 202 and miss.
    EXPECT_TRUE(CGPathContainsPoint(CGPathCreateCopy(std::make_shared<CGMutablePath>(nested)), &shift,
                                    CGPointMake(102, 2), false));
}
