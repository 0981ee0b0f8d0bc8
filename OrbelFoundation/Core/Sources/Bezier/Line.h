#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <optional>

// The implicit line a·x + b·y + c = 0. Made from two points it is normalised, so that its
// distance function is the signed Euclidean distance, positive on the left of the direction
// from the first point to the second (y up).
struct Line {
    CGFloat a = 0;
    CGFloat b = 0;
    CGFloat c = 0;

    constexpr Line() = default;
    // Kept as given, not normalised.
    constexpr Line(CGFloat a, CGFloat b, CGFloat c) : a(a), b(b), c(c) {}
    // (0, 0, 0) when the points coincide exactly.
    static Line through(const CGPoint& p1, const CGPoint& p2);

    constexpr Line lineWithA(CGFloat value) const { return {value, b, c}; }
    constexpr Line lineWithB(CGFloat value) const { return {a, value, c}; }
    constexpr Line lineWithC(CGFloat value) const { return {a, b, value}; }

    constexpr CGFloat distanceFromPoint(const CGPoint& p) const { return a * p.x + b * p.y + c; }
    // Nothing for parallel lines.
    std::optional<CGPoint> intersectsLine(const Line& other) const;
    constexpr Line offsetBy(CGFloat d) const { return {a, b, c + d}; }
    constexpr void offsetByInPlace(CGFloat d) { c += d; }

    friend constexpr bool operator==(const Line& l, const Line& m) { return l.a == m.a && l.b == m.b && l.c == m.c; }
};
