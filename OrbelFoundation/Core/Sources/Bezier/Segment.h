#pragma once

#include "OrbelFoundation/Core/Sources/Bezier/CurveType.h"
#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGPoint+Geometry.h"

#include <optional>

// The distance from a point to a curve, and the parameter where it is met.
struct ParameterDistance {
    CGFloat value = 0;
    CGFloat param = 0;
};

// A straight piece from start (parameter 0) to end (parameter 1). No operation clamps a
// parameter; a segment whose points coincide is legal everywhere.
struct Segment {
    CGPoint start{0, 0};
    CGPoint end{0, 0};

    constexpr Segment() = default;
    constexpr Segment(const CGPoint& start, const CGPoint& end) : start(start), end(end) {}

    constexpr CGFloat deltaX() const { return end.x - start.x; }
    constexpr CGFloat deltaY() const { return end.y - start.y; }
    CGFloat length() const;
    constexpr CGPoint midpoint() const { return (end - start) * 0.5 + start; }
    CGRect bounds() const;
    CGRect boundingRect() const { return bounds(); }
    // The unit normal on the left of the direction (y up); (0, 0) for a zero-length segment.
    CGPoint normal() const;
    constexpr Segment reversed() const { return {end, start}; }
    constexpr Segment segmentWithStart(const CGPoint& point) const { return {point, end}; }
    constexpr Segment segmentWithEnd(const CGPoint& point) const { return {start, point}; }

    bool isEqualToSegment(const Segment& other) const { return start == other.start && end == other.end; }
    bool isEqualToReversedSegment(const Segment& other) const { return start == other.end && end == other.start; }
    bool overlap(const Segment& other, CGFloat tolerance = DefaultOverlapTolerance) const;
    bool overlapReversed(const Segment& other, CGFloat tolerance = DefaultOverlapTolerance) const;
    bool isSimilarTo(const Segment& other, Int places = DefaultSimilarityPlaces) const;
    bool isSimilarToReversed(const Segment& other, Int places = DefaultSimilarityPlaces) const;
    // Same direction within the tolerance, wherever the segments lie. Only two (nearly)
    // vertical segments are colinear with each other.
    bool isColinearTo(const Segment& other, CGFloat tolerance = DefaultOverlapTolerance) const;
    bool isPoint(Int places = DefaultSimilarityPlaces) const;

    // On the line and inside the closed bounds, end points included.
    bool containsPoint(const CGPoint& point) const;
    // The distance to the foot on the infinite line and the foot's parameter. A zero-length
    // segment answers the distance to its point, at parameter 0.
    ParameterDistance distanceFromPoint(const CGPoint& point) const;
    constexpr CGPoint pointAtParameter(CGFloat t) const { return start + (end - start) * t; }
    // Distance to start over the length: a ratio, never negative, not a projection.
    CGFloat parameterForPoint(const CGPoint& point) const;

    // The crossing point, end points included; nothing for parallel segments or segments that
    // do not reach each other. The answer does not depend on which segment asks.
    std::optional<CGPoint> intersects(const Segment& other) const;
    std::optional<CurveIntersection> findIntersection(const Segment& other) const;
    // The point of the line at height y; nothing when y lies outside the vertical extent by more
    // than the overlap tolerance.
    std::optional<CGPoint> intersectsHorizontal(CGFloat y) const;
};

static_assert(CurveType<Segment>);
