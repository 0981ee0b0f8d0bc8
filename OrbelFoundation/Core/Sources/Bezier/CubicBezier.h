#pragma once

#include "OrbelFoundation/Core/Sources/Bezier/CurveType.h"
#include "OrbelFoundation/Core/Sources/Bezier/FatLine.h"
#include "OrbelFoundation/Core/Sources/Bezier/Line.h"
#include "OrbelFoundation/Core/Sources/Bezier/Polynomial.h"
#include "OrbelFoundation/Core/Sources/Bezier/Segment.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGPoint+Geometry.h"
#include "OrbelFoundation/Core/Sources/Geometry/Interval.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// One cubic Bezier curve: end points a and d, control points b and c. Operations that evaluate
// or split clamp the parameter to [0, 1]; parameters they report are not clamped. A piece that
// does not exist is the zero curve.
struct CubicBezier {
    CGPoint a{0, 0};
    CGPoint b{0, 0};
    CGPoint c{0, 0};
    CGPoint d{0, 0};

    constexpr CubicBezier() = default;
    constexpr CubicBezier(const CGPoint& a, const CGPoint& b, const CGPoint& c, const CGPoint& d)
        : a(a), b(b), c(c), d(d)
    {
    }
    // The cubic form of the quadratic curve from a to c with control point b.
    static CubicBezier fromQuadratic(const CGPoint& a, const CGPoint& b, const CGPoint& c);
    // The straight curve along the segment, control points at its thirds.
    explicit CubicBezier(const Segment& segment);
    static constexpr CubicBezier zero() { return {}; }

    constexpr const CGPoint& endPoint1() const { return a; }
    constexpr const CGPoint& ctrPoint1() const { return b; }
    constexpr const CGPoint& ctrPoint2() const { return c; }
    constexpr const CGPoint& endPoint2() const { return d; }
    constexpr std::array<CGFloat, 4> xValues() const { return {a.x, b.x, c.x, d.x}; }
    constexpr std::array<CGFloat, 4> yValues() const { return {a.y, b.y, c.y, d.y}; }
    void setXValues(const std::array<CGFloat, 4>& values);
    void setYValues(const std::array<CGFloat, 4>& values);

    bool isEqualToBezier(const CubicBezier& other) const;
    bool isEqualToReversedBezier(const CubicBezier& other) const;
    bool isSimilarTo(const CubicBezier& other, Int places = DefaultSimilarityPlaces) const;
    bool isSimilarToReversed(const CubicBezier& other, Int places = DefaultSimilarityPlaces) const;
    bool isPoint(Int places = DefaultSimilarityPlaces) const;
    // Both control points on the chord; a curve whose end points coincide counts as straight.
    bool isSegment(Int places = DefaultSimilarityPlaces) const;
    friend bool operator==(const CubicBezier& x, const CubicBezier& y) { return x.isEqualToBezier(y); }

    Line mainLine() const { return Line::through(a, d); }
    constexpr Segment mainSegment() const { return {a, d}; }
    // Its distance runs along the chord from a towards d, zero at the chord's midpoint.
    Line perpendicularLine() const;
    constexpr CubicBezier reversed() const { return {d, c, b, a}; }

    CGPoint pointAtParameter(CGFloat t) const;
    CGFloat distanceBetweenParameter(CGFloat t, const CGPoint& point) const;
    // x'(t) and y'(t), not clamped.
    CGFloat baseXForParameter(CGFloat t) const;
    CGFloat baseYForParameter(CGFloat t) const;
    // Where x'(t) or y'(t) is zero: one value when the derivative is linear, else two (NaN for
    // a negative radicand).
    std::vector<CGFloat> baseXRoots(Int places = DefaultSimilarityPlaces) const;
    std::vector<CGFloat> baseYRoots(Int places = DefaultSimilarityPlaces) const;

    Polynomial xPolynomial() const;
    Polynomial yPolynomial() const;
    Polynomial xDerivatePolynomial() const;
    Polynomial yDerivatePolynomial() const;

    // The tight bounds of the curve.
    CGRect bounds() const;
    // The rectangle of the four points.
    CGRect boundingRect() const;
    // Gauss-Legendre quadrature of the speed.
    CGFloat length() const;
    // The smallest distance from the point to the curve and the parameter where it is met. The
    // parameter comes unclamped from the root finder while the distance is measured at the
    // clamped parameter.
    ParameterDistance distanceFromPoint(const CGPoint& point) const;
    std::string description() const;

    // --- Splitting and clipping ----------------------------------------------------------

    struct Split;
    struct Pieces;
    struct Projection;

    // De Casteljau at the clamped parameter.
    Split splitAtParameter(CGFloat t) const;
    // The curve over the interval cut to [0, 1]; an interval wholly outside [0, 1] is clamped
    // to the nearer end, giving that end point four times.
    CubicBezier subcurveInInterval(const Interval& interval) const;
    // Before, over and after the interval cut (or clamped) to [0, 1].
    Pieces splitSubcurvesWithInterval(const Interval& interval) const;
    // One Newton step on the squared distance; not clamped.
    CGFloat refineParameter(CGFloat t, const CGPoint& point) const;
    Interval projectionIntervalOfSegment(const Segment& segment) const;
    Projection projectSegment(const Segment& segment) const;
    FatLine regularFatLine() const;
    FatLine perpendicularFatLine() const;
    // The parameters of this curve whose distance control polygon can reach the band; nothing
    // when it cannot.
    std::optional<Interval> clipIntervalOFatLine(const FatLine& fatLine) const;
    // This curve clipped against both fat lines of the other curve: parameters of this curve
    // outside the result cannot meet the other one.
    std::optional<Interval> clipIntervalOfCubicBezier(const CubicBezier& other) const;
    // Not searched: always nothing.
    std::optional<CurveIntersection> findIntersection(const CubicBezier& other) const;
};

// The split point with the curves before and after it.
struct CubicBezier::Split {
    CGPoint point{0, 0};
    CubicBezier left;
    CubicBezier right;
};

struct CubicBezier::Pieces {
    CubicBezier left;
    CubicBezier middle;
    CubicBezier right;
};

struct CubicBezier::Projection {
    CubicBezier subcurve;
    Interval interval;
};

static_assert(CurveType<CubicBezier>);
