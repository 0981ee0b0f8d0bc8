#pragma once

#include "OrbelFoundation/Core/Sources/Bezier/BezierContour.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A set of contours with cached bounds. The boolean operations are entry points only: each
// answers a new empty graph, so a caller that adds to one result cannot change another.
class BezierGraph {
public:
    BezierGraph() = default;
    virtual ~BezierGraph() = default;

    // One shared empty graph that nobody can change.
    static const std::shared_ptr<const BezierGraph>& zero();

    virtual const std::vector<std::shared_ptr<BezierContour>>& contours() const { return contours_; }
    // The smallest rectangle holding every contour's bounds; (0, 0, 0, 0) without contours.
    // Edges added to a contour after this was read are seen only after the next addContour.
    virtual CGRect bounds() const;
    virtual bool isEmpty() const { return contours().empty(); }
    virtual void clearCache() { bounds_.reset(); }
    virtual void addContour(std::shared_ptr<BezierContour> contour);
    // The nearest contour's answer; nothing when no contour answers.
    virtual std::optional<ParameterDistance> distanceFromPoint(const CGPoint& point) const;

    virtual std::shared_ptr<BezierGraph> unionWithBezierGraph(const BezierGraph& other) const;
    virtual std::shared_ptr<BezierGraph> intersectWithBezierGraph(const BezierGraph& other) const;
    virtual std::shared_ptr<BezierGraph> differenceWithBezierGraph(const BezierGraph& other) const;
    virtual std::shared_ptr<BezierGraph> xorWithBezierGraph(const BezierGraph& other) const;
    virtual void removeAllOverlaps();
    virtual void removeAllCrossings();

    std::string description() const;

private:
    std::vector<std::shared_ptr<BezierContour>> contours_;
    mutable std::optional<CGRect> bounds_ = CGRectMake(0, 0, 0, 0);
};

// Same number of contours, equal in order.
bool operator==(const BezierGraph& x, const BezierGraph& y);
