#pragma once

#include "OrbelFoundation/Core/Sources/Bezier/BezierEdge.h"
#include "OrbelFoundation/Core/Sources/Bezier/BezierOverlap.h"
#include "OrbelFoundation/Core/Sources/Bezier/ClockDirection.h"
#include "OrbelFoundation/Core/Sources/Bezier/ContourInside.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A chain of edges, made and held by shared pointer (make one with BezierContour::make) so
// that its edges can point back at it. Bounds and direction are cached and emptied when an
// edge is added. One thread at a time.
class BezierContour : public std::enable_shared_from_this<BezierContour> {
public:
    static std::shared_ptr<BezierContour> make();
    static std::shared_ptr<BezierContour> make(std::shared_ptr<BezierCurve> curve);
    virtual ~BezierContour() = default;

    virtual const std::vector<std::shared_ptr<BezierEdge>>& edges() const { return edges_; }
    virtual std::optional<CGPoint> firstPoint() const;
    virtual std::optional<CGPoint> lastPoint() const;
    // The smallest rectangle holding every edge's bounds; (0, 0, 0, 0) without edges.
    virtual CGRect bounds() const;
    virtual CGRect boundingRect() const;
    // From the shoelace sum over the end points: AntiClockwise when positive (y up).
    virtual ClockDirection direction() const;
    virtual void clearCache();

    // The edge holds the curve itself, not a copy.
    virtual void addCurve(std::shared_ptr<BezierCurve> curve);
    virtual void addReversedCurve(const std::shared_ptr<BezierCurve>& curve);
    // A straight edge back to the first point, unless the ends already meet.
    virtual void close();
    virtual void removeAllCrossings();
    virtual void addOverlap(std::shared_ptr<BezierOverlap> overlap);
    virtual void removeAllOverlaps();
    const std::vector<std::shared_ptr<BezierOverlap>>& overlaps() const { return overlaps_; }
    ContourInside inside() const { return inside_; }

    // The nearest edge's answer, the earlier edge on a tie; nothing without edges.
    virtual std::optional<ParameterDistance> distanceFromPoint(const CGPoint& point) const;
    virtual std::shared_ptr<BezierContour> copy() const;
    virtual std::shared_ptr<BezierContour> reversed() const;
    virtual std::shared_ptr<BezierContour> reversedIfAntiClockwise();

    std::string description() const;

protected:
    BezierContour() = default;

private:
    std::vector<std::shared_ptr<BezierEdge>> edges_;
    mutable std::optional<CGRect> bounds_;
    mutable std::optional<CGRect> boundingRect_;
    ContourInside inside_ = ContourInside::Filled;
    std::vector<std::shared_ptr<BezierOverlap>> overlaps_;
    mutable std::optional<ClockDirection> direction_;
};

// Same number of edges, and the edges' curves equal in order.
bool operator==(const BezierContour& x, const BezierContour& y);
