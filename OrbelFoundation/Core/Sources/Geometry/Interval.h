#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"

#include <optional>
#include <string>
#include <utility>

// A closed real interval [min, max]. The ends are kept as given: an interval may be invalid
// (max < min), and every operation accepts it. Comparisons with NaN are false throughout.
struct Interval {
    CGFloat min = 0;
    CGFloat max = 0;

    constexpr Interval() = default;
    constexpr Interval(CGFloat min, CGFloat max) : min(min), max(max) {}
    // The two values in order: the smaller one becomes min.
    static constexpr Interval fromValues(CGFloat value1, CGFloat value2)
    {
        return value2 < value1 ? Interval(value2, value1) : Interval(value1, value2);
    }

    static constexpr Interval zero() { return {0, 0}; }
    static constexpr Interval unit() { return {0, 1}; }

    // Both ends finite.
    bool isClosed() const;
    // Not (max < min): an empty-width interval and one with a NaN end are valid.
    constexpr bool isValid() const { return !(max < min); }
    constexpr CGFloat length() const { return max - min; }
    constexpr CGFloat middle() const { return min + (max - min) * 0.5; }
    // "[0.5, 2.0]": both ends in the standard number text.
    std::string description() const;

    constexpr Interval intervalWithMin(CGFloat value) const { return {value, max}; }
    constexpr Interval intervalWithMax(CGFloat value) const { return {min, value}; }

    // The mins, then the maxes, within the tolerance.
    bool overlap(const Interval& other, CGFloat tolerance = DefaultOverlapTolerance) const;
    // The mins, then the maxes, similar at the given decimal places.
    bool isSimilarTo(const Interval& other, Int places = DefaultSimilarityPlaces) const;
    // True when either end is similar to the value at the given places.
    bool oneEndPointIsSimilarTo(CGFloat value, Int places = DefaultSimilarityPlaces) const;

    // Both ends included.
    constexpr bool contains(CGFloat x) const { return min <= x && x <= max; }
    // Intervals that only touch intersect.
    bool intersects(const Interval& other) const;
    // No value when the intervals are disjoint; touching ones give a one-point interval.
    std::optional<Interval> intersection(const Interval& other) const;
    static std::optional<Interval> intersection(const Interval& first, const Interval& second);
    // x clamped into the interval; NaN is handed back unchanged.
    CGFloat restrictValue(CGFloat x) const;
    // A random value from min in hundredths of the length (never max unless the ends are equal).
    CGFloat randomValue() const;
    // Maps 0 to min and 1 to max, without clamping.
    constexpr CGFloat scaleNormalizedValue(CGFloat t) const { return t * (max - min) + min; }
    // Halves at the middle.
    std::pair<Interval, Interval> bissect() const;
    // Splits at the value: (no value, whole) below the interval, (whole, no value) above it,
    // ([min, v], [v, max]) otherwise.
    std::pair<std::optional<Interval>, std::optional<Interval>> bissectAtValue(CGFloat value) const;
    // Both ends agree in their first `places` decimal places, cut downwards.
    bool hasConverged(Int places) const;

    // Grows to contain the value.
    void expandToValueInPlace(CGFloat value);
    Interval expandingToValue(CGFloat value) const;
    // The smallest interval holding both, gap included.
    void unionInPlace(const Interval& other);
    Interval unionWith(const Interval& other) const;
    static Interval unionOf(const Interval& first, const Interval& second);

    // Exact comparison of both ends; a NaN end makes intervals unequal.
    friend constexpr bool operator==(const Interval& a, const Interval& b) { return a.min == b.min && a.max == b.max; }
};
