/*
 * Pairs a line with limits on signed distance, which curve clipping uses as a strip that holds a
 * whole curve.
 */
#pragma once

#include "OrbelFoundation/Core/Sources/Bezier/Line.h"
#include "OrbelFoundation/Core/Sources/Geometry/Interval.h"

// A line and the band of signed distances [min, max] around it. The ends are kept as given.
struct FatLine {
    // Both limits are in the units of this line's distanceFromPoint, which are Euclidean when the
    // line is normalised.
    Line line;
    CGFloat min = 0;
    CGFloat max = 0;

    constexpr FatLine() = default;
    constexpr FatLine(const Line& line, CGFloat min, CGFloat max) : line(line), min(min), max(max) {}
    constexpr FatLine(const Line& line, const Interval& interval) : line(line), min(interval.min), max(interval.max) {}

    constexpr Interval interval() const { return {min, max}; }
    constexpr void setInterval(const Interval& interval) { min = interval.min, max = interval.max; }
    // The limits are carried over unchanged, so they are now measured from the new line.
    constexpr FatLine fatLineWithLine(const Line& value) const { return {value, min, max}; }
    constexpr FatLine fatLineWithMin(CGFloat value) const { return {line, value, max}; }
    constexpr FatLine fatLineWithMax(CGFloat value) const { return {line, min, value}; }

    // Compares exactly; the same strip written with scaled coefficients is unequal.
    friend constexpr bool operator==(const FatLine& f, const FatLine& g)
    {
        return f.line == g.line && f.min == g.min && f.max == g.max;
    }
};
