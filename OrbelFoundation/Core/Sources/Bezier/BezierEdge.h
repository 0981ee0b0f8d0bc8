#pragma once

#include "OrbelFoundation/Core/Sources/Bezier/BezierCrossing.h"
#include "OrbelFoundation/Core/Sources/Bezier/BezierCurve.h"

#include <limits>
#include <memory>
#include <vector>

class BezierContour;

// One curve of a contour, knowing its place there. The contour owns its edges; the edge's
// link back to its contour does not keep the contour alive.
class BezierEdge {
public:
    static constexpr Int notInContour = std::numeric_limits<Int>::max();

    explicit BezierEdge(std::shared_ptr<BezierCurve> curve);
    virtual ~BezierEdge() = default;

    const std::shared_ptr<BezierCurve>& curve() const { return curve_; }
    // Nothing until the edge is added, or once its contour is gone.
    virtual std::shared_ptr<BezierContour> contour() const { return contour_.lock(); }
    virtual void setContour(const std::shared_ptr<BezierContour>& contour) { contour_ = contour; }
    // notInContour until the edge is added.
    virtual Int index() const { return index_; }
    virtual void setIndex(Int index) { index_ = index; }
    virtual const std::vector<std::shared_ptr<BezierCrossing>>& crossings() const { return crossings_; }
    virtual void setCrossings(std::vector<std::shared_ptr<BezierCrossing>> crossings)
    {
        crossings_ = std::move(crossings);
    }

    virtual CGPoint endPoint1() const { return curve_->endPoint1(); }
    virtual CGPoint ctrPoint1() const { return curve_->ctrPoint1(); }
    virtual CGPoint ctrPoint2() const { return curve_->ctrPoint2(); }
    virtual CGPoint endPoint2() const { return curve_->endPoint2(); }
    virtual CubicBezier cubicBezier() const { return curve_->cubicBezier(); }
    virtual Segment mainSegment() const { return curve_->mainSegment(); }
    virtual bool isPoint() const { return curve_->isPoint(); }
    virtual bool isSegment() const { return curve_->isSegment(); }
    virtual CGFloat length() const { return curve_->length(); }
    virtual CGRect bounds() const { return curve_->bounds(); }
    virtual CGRect boundingRect() const { return curve_->boundingRect(); }
    virtual void removeAllCrossings() { crossings_.clear(); }

private:
    std::shared_ptr<BezierCurve> curve_;
    std::weak_ptr<BezierContour> contour_;
    Int index_ = notInContour;
    std::vector<std::shared_ptr<BezierCrossing>> crossings_;
};
