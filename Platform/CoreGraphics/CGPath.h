#pragma once

#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <functional>
#include <memory>
#include <vector>

enum CGPathElementType {
    kCGPathElementMoveToPoint,
    kCGPathElementAddLineToPoint,
    kCGPathElementAddQuadCurveToPoint,
    kCGPathElementAddCurveToPoint,
    kCGPathElementCloseSubpath,
};

// One step of a path: a move or a line uses points[0]; a quadratic curve its control point
// and end point; a cubic curve two control points and the end point; a close none.
struct CGPathElement {
    CGPathElementType type = kCGPathElementMoveToPoint;
    CGPoint points[3] = {};

    friend bool operator==(const CGPathElement& a, const CGPathElement& b);
};

// A sequence of subpaths made of lines and Bézier curves. Arcs, ellipses and rounded corners
// are stored as cubic curves (at most a quarter turn each). Shapes given a transform store
// their transformed points.
class CGPath {
public:
    CGPath() = default;
    virtual ~CGPath() = default;

    const std::vector<CGPathElement>& elements() const { return m_elements; }
    bool isEmpty() const { return m_elements.empty(); }
    bool hasCurrentPoint() const { return m_hasCurrentPoint; }
    // The end of the last element; the start of the subpath after a close; (0, 0) for an
    // empty path.
    CGPoint currentPoint() const { return m_currentPoint; }

    // Every point, control points included; CGRectNull for an empty path.
    CGRect boundingBox() const;
    // The area the path covers, without the control points; CGRectNull for an empty path.
    CGRect pathBoundingBox() const;
    // Whether the filled path covers the point (non-zero winding, or even-odd).
    bool containsPoint(CGPoint point, bool evenOdd) const;
    // The path with straight segments only, each curve split into `segments` lines.
    std::vector<std::vector<CGPoint>> flattened(int segments = 24) const;

    friend bool operator==(const CGPath& a, const CGPath& b) { return a.m_elements == b.m_elements; }

protected:
    std::vector<CGPathElement> m_elements;
    CGPoint m_currentPoint;
    CGPoint m_subpathStart;
    bool m_hasCurrentPoint = false;
};

class CGMutablePath : public CGPath {
public:
    // Each of these maps its points by `m` when one is given. A line or curve without a
    // current point is ignored, as is an arc to a point.
    void moveToPoint(const CGAffineTransform* m, CGFloat x, CGFloat y);
    void addLineToPoint(const CGAffineTransform* m, CGFloat x, CGFloat y);
    void addQuadCurveToPoint(const CGAffineTransform* m, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
    void addCurveToPoint(const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                         CGFloat y);
    void closeSubpath();

    // A closed subpath from the bottom-left corner, counter-clockwise in a y-up space.
    void addRect(const CGAffineTransform* m, CGRect rect);
    // Corner radii are held between 0 and half the rectangle's sides; zero radii give a plain
    // rectangle.
    void addRoundedRect(const CGAffineTransform* m, CGRect rect, CGFloat cornerWidth, CGFloat cornerHeight);
    // A closed subpath from the middle of the right side, counter-clockwise.
    void addEllipseInRect(const CGAffineTransform* m, CGRect rect);
    // From startAngle to endAngle, angles counter-clockwise from the x axis in a y-up space.
    // Counter-clockwise (clockwise false) the arc turns by end - start brought into 0...2π
    // (a full circle when end - start is 2π or more); clockwise the other way. A line joins
    // the current point to the start of the arc.
    void addArc(const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                bool clockwise);
    // Turns by `delta` from startAngle: counter-clockwise when positive.
    void addRelativeArc(const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
                        CGFloat delta);
    // The arc of the radius tangent to the line from the current point to (x1, y1) and to the
    // line from there to (x2, y2), after a line to its first tangent point.
    void addArcToPoint(const CGAffineTransform* m, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius);
    void addPath(const CGAffineTransform* m, const CGPath& path);

    // Replaces the contents with those of another path.
    void assign(const CGPath& path) { static_cast<CGPath&>(*this) = path; }
    void clear() { assign(CGPath()); }

private:
    void append(CGPathElementType type, std::initializer_list<CGPoint> points);
    void addArcSegments(const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
                        CGFloat sweep);
};

using CGPathRef = std::shared_ptr<const CGPath>;
using CGMutablePathRef = std::shared_ptr<CGMutablePath>;

CGMutablePathRef CGPathCreateMutable();
CGPathRef CGPathCreateCopy(const CGPathRef& path);
CGMutablePathRef CGPathCreateMutableCopy(const CGPathRef& path);
CGPathRef CGPathCreateWithRect(CGRect rect, const CGAffineTransform* transform);
CGPathRef CGPathCreateWithEllipseInRect(CGRect rect, const CGAffineTransform* transform);
CGPathRef CGPathCreateWithRoundedRect(CGRect rect, CGFloat cornerWidth, CGFloat cornerHeight,
                                      const CGAffineTransform* transform);

void CGPathMoveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddLineToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddQuadCurveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat cpx, CGFloat cpy,
                               CGFloat x, CGFloat y);
void CGPathAddCurveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y,
                           CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y);
void CGPathAddRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect);
void CGPathAddRoundedRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect, CGFloat cornerWidth,
                          CGFloat cornerHeight);
void CGPathAddEllipseInRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect);
void CGPathAddArc(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius,
                  CGFloat startAngle, CGFloat endAngle, bool clockwise);
void CGPathAddRelativeArc(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y,
                          CGFloat radius, CGFloat startAngle, CGFloat delta);
void CGPathAddArcToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x1, CGFloat y1, CGFloat x2,
                         CGFloat y2, CGFloat radius);
void CGPathAddPath(const CGMutablePathRef& path, const CGAffineTransform* m, const CGPathRef& other);
void CGPathCloseSubpath(const CGMutablePathRef& path);

bool CGPathIsEmpty(const CGPathRef& path);
CGPoint CGPathGetCurrentPoint(const CGPathRef& path);
CGRect CGPathGetBoundingBox(const CGPathRef& path);
CGRect CGPathGetPathBoundingBox(const CGPathRef& path);
bool CGPathContainsPoint(const CGPathRef& path, const CGAffineTransform* m, CGPoint point, bool eoFill);
bool CGPathEqualToPath(const CGPathRef& a, const CGPathRef& b);
void CGPathApply(const CGPathRef& path, const std::function<void(const CGPathElement&)>& function);
