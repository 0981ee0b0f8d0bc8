/*
 * Answers questions about one cubic curve by handing them to the cubic or chord value types and
 * storing the measures. The point test, the length and the two rectangles first ask isSegment(),
 * which decides whether chord or cubic does the work. Splits and subcurves come back as new shared
 * objects with empty caches, while copy() and reversed() carry over what is already measured.
 * Offsets become curve parameters by way of length(), so they fill and use its cache too.
 */
#include "OrbelFoundation/Core/Sources/Bezier/BezierCurve.h"

#include "OrbelFoundation/Core/Sources/Bezier/CGPoint+Description.h"

namespace {

// Fills the field on the first call and answers from it afterwards. The computation may call other
// cached measures, as length() calls isSegment(), because each has its own field.
template <typename T, typename Compute>
T cached(std::optional<T>& field, Compute&& compute)
{
    // Tests whether a value is stored, not the value itself, so a cached false is not computed
    // again.
    if (!field)
        field = compute();
    return *field;
}

std::shared_ptr<BezierCurve> wrap(const CubicBezier& curve)
{
    return std::make_shared<BezierCurve>(curve);
}

} // namespace

BezierCurve::BezierCurve(const CubicBezier& cubicBezier) : cubicBezier_(cubicBezier) {}

BezierCurve::BezierCurve(const Segment& segment) : BezierCurve(CubicBezier(segment))
{
    // With both fields set here, isSegment() answers without a test and the chord keeps the
    // direction it was given.
    mainSegment_ = segment;
    isSegment_ = true;
}

Segment BezierCurve::mainSegment() const
{
    return cached(mainSegment_, [this] { return cubicBezier().mainSegment(); });
}

bool BezierCurve::isSegment() const
{
    return cached(isSegment_, [this] { return cubicBezier().isSegment(); });
}

bool BezierCurve::isPoint() const
{
    return cached(isPoint_, [this] { return isSegment() ? mainSegment().isPoint() : cubicBezier().isPoint(); });
}

CGFloat BezierCurve::length() const
{
    return cached(length_, [this] { return isSegment() ? mainSegment().length() : cubicBezier().length(); });
}

CGRect BezierCurve::bounds() const
{
    return cached(bounds_, [this] { return isSegment() ? mainSegment().bounds() : cubicBezier().bounds(); });
}

CGRect BezierCurve::boundingRect() const
{
    // For a straight curve this equals bounds(); only a bent one asks the cubic a different
    // question.
    return cached(boundingRect_,
                  [this] { return isSegment() ? mainSegment().bounds() : cubicBezier().boundingRect(); });
}

bool BezierCurve::isEqualToCurve(const BezierCurve& other) const
{
    return cubicBezier().isEqualToBezier(other.cubicBezier());
}

bool BezierCurve::isEqualToReversedCurve(const BezierCurve& other) const
{
    return cubicBezier().isEqualToReversedBezier(other.cubicBezier());
}

bool BezierCurve::isSimilarTo(const BezierCurve& other, Int places) const
{
    return cubicBezier().isSimilarTo(other.cubicBezier(), places);
}

bool BezierCurve::isSimilarToReversed(const BezierCurve& other, Int places) const
{
    return cubicBezier().isSimilarToReversed(other.cubicBezier(), places);
}

ParameterDistance BezierCurve::distanceFromPoint(const CGPoint& point) const
{
    if (!isSegment())
        return cubicBezier().distanceFromPoint(point);
    // The segment measures to its infinite line; a curve ends at its end points. As for the
    // cubic form, the distance is taken at the clamped parameter and the parameter is kept.
    const Segment chord = mainSegment();
    ParameterDistance found = chord.distanceFromPoint(point);
    // With a chord from (0, 0) to (10, 0) and the point (13, 4), the parameter is 1.3 and the line
    // is 4 away; the value becomes 5, the distance to (10, 0), and 1.3 stays.
    if (found.param < 0 || found.param > 1)
        found.value = ::distanceFromPoint(point, found.param < 0 ? chord.start : chord.end);
    return found;
}

BezierCurve::Split BezierCurve::splitAtParameter(CGFloat t) const
{
    const CubicBezier::Split split = cubicBezier().splitAtParameter(t);
    return {split.point, wrap(split.left), wrap(split.right)};
}

std::shared_ptr<BezierCurve> BezierCurve::subcurveInInterval(const Interval& interval) const
{
    return wrap(cubicBezier().subcurveInInterval(interval));
}

BezierCurve::Pieces BezierCurve::splitSubcurvesWithInterval(const Interval& interval) const
{
    const CubicBezier::Pieces pieces = cubicBezier().splitSubcurvesWithInterval(interval);
    return {wrap(pieces.left), wrap(pieces.middle), wrap(pieces.right)};
}

CGFloat BezierCurve::refineParameter(CGFloat t, const CGPoint& point) const
{
    return cubicBezier().refineParameter(t, point);
}

// With length 10, offset 4 gives 0.4 and offset 25 gives 1. The length is the divisor, so it must
// not be zero. Negative offsets are not capped.
CGFloat BezierCurve::lengthShare(CGFloat offset) const
{
    const CGFloat l = length();
    return (l < offset ? l : offset) / l;
}

CGPoint BezierCurve::pointFromLeftOffset(CGFloat offset) const
{
    return cubicBezier().pointAtParameter(lengthShare(offset));
}

CGPoint BezierCurve::pointFromRightOffset(CGFloat offset) const
{
    return cubicBezier().pointAtParameter(1.0 - lengthShare(offset));
}

// On a curve of length 20 a zero offset becomes 1, which the callers turn into a parameter step of
// 0.05.
CGFloat BezierCurve::tangentOffset(CGFloat offset) const
{
    if (offset != 0)
        return offset;
    const CGFloat l = length();
    return l < 1.0 ? l : 1.0;
}

CGPoint BezierCurve::tangentFromLeftOffset(CGFloat offset) const
{
    // A straight curve has one direction throughout, so the offset does not matter. A point has no
    // chord direction and goes on to the split.
    if (isSegment() && !isPoint())
        return endPoint2() - endPoint1();
    if (offset == 0 && ctrPoint1() != endPoint1())
        return ctrPoint1() - endPoint1();
    // The right piece starts at the wanted place, so its first control leg is the tangent there.
    const CubicBezier right = cubicBezier().splitAtParameter(tangentOffset(offset) / length()).right;
    return right.b - right.a;
}

CGPoint BezierCurve::tangentFromRightOffset(CGFloat offset) const
{
    if (isSegment() && !isPoint())
        return endPoint1() - endPoint2();
    if (offset == 0 && ctrPoint2() != endPoint2())
        return ctrPoint2() - endPoint2();
    // The mirror case: the left piece ends at the wanted place, and its last leg is taken
    // backwards to point into the curve.
    const CubicBezier left = cubicBezier().splitAtParameter(1.0 - tangentOffset(offset) / length()).left;
    return left.c - left.d;
}

void BezierCurve::copyMeasuresTo(BezierCurve& target) const
{
    target.isSegment_ = isSegment_;
    target.isPoint_ = isPoint_;
    target.length_ = length_;
    target.bounds_ = bounds_;
    target.boundingRect_ = boundingRect_;
}

std::shared_ptr<BezierCurve> BezierCurve::copy() const
{
    auto result = std::make_shared<BezierCurve>(cubicBezier_);
    copyMeasuresTo(*result);
    // The chord is valid here because the direction is unchanged; reversed() leaves it empty, to
    // be found again from the reversed cubic.
    result->mainSegment_ = mainSegment_;
    return result;
}

std::shared_ptr<BezierCurve> BezierCurve::reversed() const
{
    auto result = std::make_shared<BezierCurve>(cubicBezier_.reversed());
    copyMeasuresTo(*result);
    return result;
}

std::string BezierCurve::description() const
{
    return "<BezierCurve (" + pointDescription(cubicBezier_.a) + " " + pointDescription(cubicBezier_.b) + " "
        + pointDescription(cubicBezier_.c) + " " + pointDescription(cubicBezier_.d) + ")>";
}
