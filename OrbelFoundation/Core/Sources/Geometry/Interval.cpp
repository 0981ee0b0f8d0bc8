/*
 * Compares, intersects, splits and extends intervals by working on the two ends, using the
 * tolerance, rounding and random helpers of RealNumberType.h for the numeric part. The static
 * two-interval forms and the in-place union delegate to the member forms, so a change to a member
 * reaches them too. No operation first puts reversed ends in order.
 */
#include "OrbelFoundation/Core/Sources/Geometry/Interval.h"

#include "OrbelFoundation/Core/Sources/Geometry/Double+Description.h"
#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"

#include <cmath>

using OrbelFoundation::doubleDescription;

bool Interval::isClosed() const
{
    return std::isfinite(min) && std::isfinite(max);
}

std::string Interval::description() const
{
    return "[" + doubleDescription(min) + ", " + doubleDescription(max) + "]";
}

bool Interval::overlap(const Interval& other, CGFloat tolerance) const
{
    return OrbelFoundation::overlap(min, other.min, tolerance) && OrbelFoundation::overlap(max, other.max, tolerance);
}

bool Interval::isSimilarTo(const Interval& other, Int places) const
{
    return OrbelFoundation::isSimilarTo(min, other.min, places) && OrbelFoundation::isSimilarTo(max, other.max, places);
}

bool Interval::oneEndPointIsSimilarTo(CGFloat value, Int places) const
{
    return OrbelFoundation::isSimilarTo(min, value, places) || OrbelFoundation::isSimilarTo(max, value, places);
}

bool Interval::intersects(const Interval& other) const
{
    return OrbelFoundation::max(min, other.min) <= OrbelFoundation::min(max, other.max);
}

std::optional<Interval> Interval::intersection(const Interval& other) const
{
    const CGFloat lo = OrbelFoundation::max(min, other.min);
    const CGFloat hi = OrbelFoundation::min(max, other.max);
    // For [0, 1] and [2, 3], lo is 2 and hi is 1, so nothing is shared.
    if (hi < lo) {
        return std::nullopt;
    }
    return Interval(lo, hi);
}

std::optional<Interval> Interval::intersection(const Interval& first, const Interval& second)
{
    return first.intersection(second);
}

CGFloat Interval::restrictValue(CGFloat x) const
{
    // The upper end is tested first, which decides the result for a reversed interval: in [3, 1],
    // 2 gives 1 but 0 gives 3.
    if (max < x) {
        return max;
    }
    return OrbelFoundation::max(min, x);
}

CGFloat Interval::randomValue() const
{
    return OrbelFoundation::randomValue(min, max);
}

std::pair<Interval, Interval> Interval::bissect() const
{
    const CGFloat m = middle();
    return {Interval(min, m), Interval(m, max)};
}

std::pair<std::optional<Interval>, std::optional<Interval>> Interval::bissectAtValue(CGFloat value) const
{
    // Both tests are strict, so a value equal to an end still splits: [0, 2] at 2 gives [0, 2] and
    // [2, 2].
    if (min > value) {
        return {std::nullopt, *this};
    }
    if (max < value) {
        return {*this, std::nullopt};
    }
    return {Interval(min, value), Interval(value, max)};
}

bool Interval::hasConverged(Int places) const
{
    // At 2 places 1.234 and 1.238 both become 123 and agree; 1.239 and 1.241 become 123 and 124
    // and do not, although they lie closer together.
    const CGFloat f = OrbelFoundation::pow(CGFloat(10), OrbelFoundation::toCGFloat(places));
    return OrbelFoundation::floor(min * f) == OrbelFoundation::floor(max * f);
}

void Interval::expandToValueInPlace(CGFloat value)
{
    // Two independent tests, because a reversed interval can need both: [3, 1] with 2 becomes [2,
    // 2]. NaN fails both and changes nothing.
    if (min > value) {
        min = value;
    }
    if (max < value) {
        max = value;
    }
}

Interval Interval::expandingToValue(CGFloat value) const
{
    return {value < min ? value : min, max < value ? value : max};
}

void Interval::unionInPlace(const Interval& other)
{
    *this = unionWith(other);
}

Interval Interval::unionWith(const Interval& other) const
{
    return {OrbelFoundation::min(min, other.min), OrbelFoundation::max(max, other.max)};
}

Interval Interval::unionOf(const Interval& first, const Interval& second)
{
    return first.unionWith(second);
}
