#pragma once

#include "OrbelFoundation/Core/Sources/Bezier/CubicBezier.h"
#include "OrbelFoundation/Core/Sources/Bezier/Segment.h"

#include <memory>
#include <optional>
#include <string>

// The object form of one cubic curve, held by shared pointer. Its curve never changes, so every
// measure is computed once, on first use. A curve whose control points lie on its chord is
// measured as its chord. Derived values go through the virtual operations, so that a subclass
// overriding one changes what is derived from it; derived curves are always plain BezierCurve
// objects. One thread at a time: reading a measure may fill its cache.
class BezierCurve {
public:
    struct Split;
    struct Pieces;

    explicit BezierCurve(const CubicBezier& cubicBezier);
    // Known straight, with its chord, without looking.
    explicit BezierCurve(const Segment& segment);
    virtual ~BezierCurve() = default;

    virtual CGPoint endPoint1() const { return cubicBezier_.a; }
    virtual CGPoint ctrPoint1() const { return cubicBezier_.b; }
    virtual CGPoint ctrPoint2() const { return cubicBezier_.c; }
    virtual CGPoint endPoint2() const { return cubicBezier_.d; }
    virtual CubicBezier cubicBezier() const { return cubicBezier_; }

    virtual Segment mainSegment() const;
    virtual bool isPoint() const;
    virtual bool isSegment() const;
    virtual CGFloat length() const;
    virtual CGRect bounds() const;
    virtual CGRect boundingRect() const;

    virtual bool isEqualToCurve(const BezierCurve& other) const;
    virtual bool isEqualToReversedCurve(const BezierCurve& other) const;
    virtual bool isSimilarTo(const BezierCurve& other, Int places = DefaultSimilarityPlaces) const;
    virtual bool isSimilarToReversed(const BezierCurve& other, Int places = DefaultSimilarityPlaces) const;

    // The nearest point of the curve (an end point when the foot lies beyond it) and its
    // parameter, which is not clamped.
    virtual ParameterDistance distanceFromPoint(const CGPoint& point) const;
    virtual Split splitAtParameter(CGFloat t) const;
    virtual std::shared_ptr<BezierCurve> subcurveInInterval(const Interval& interval) const;
    virtual Pieces splitSubcurvesWithInterval(const Interval& interval) const;
    virtual CGFloat refineParameter(CGFloat t, const CGPoint& point) const;

    // The point at the offset's share of the length from one end: a length-proportional
    // parameter, not an inversion of the arc length. The offset is capped at the length.
    virtual CGPoint pointFromRightOffset(CGFloat offset) const;
    virtual CGPoint pointFromLeftOffset(CGFloat offset) const;
    // The tangent there, pointing from the end the offset is measured from into the curve; not
    // normalised.
    virtual CGPoint tangentFromRightOffset(CGFloat offset) const;
    virtual CGPoint tangentFromLeftOffset(CGFloat offset) const;

    // The same curve with every cache as it stands.
    virtual std::shared_ptr<BezierCurve> copy() const;
    // Keeps the measures that do not depend on the direction of travel.
    virtual std::shared_ptr<BezierCurve> reversed() const;

    std::string description() const;
    friend bool operator==(const BezierCurve& x, const BezierCurve& y) { return x.cubicBezier() == y.cubicBezier(); }

private:
    // The offset, capped at the length, as a share of the length.
    CGFloat lengthShare(CGFloat offset) const;
    // A zero offset at an end whose control point gives no direction moves a little way in.
    CGFloat tangentOffset(CGFloat offset) const;
    // Every cache but the chord, which has a direction.
    void copyMeasuresTo(BezierCurve& target) const;

    CubicBezier cubicBezier_;
    mutable std::optional<Segment> mainSegment_;
    mutable std::optional<bool> isSegment_;
    mutable std::optional<bool> isPoint_;
    mutable std::optional<CGFloat> length_;
    mutable std::optional<CGRect> bounds_;
    mutable std::optional<CGRect> boundingRect_;
};

struct BezierCurve::Split {
    CGPoint point{0, 0};
    std::shared_ptr<BezierCurve> left;
    std::shared_ptr<BezierCurve> right;
};

struct BezierCurve::Pieces {
    std::shared_ptr<BezierCurve> left;
    std::shared_ptr<BezierCurve> middle;
    std::shared_ptr<BezierCurve> right;
};
