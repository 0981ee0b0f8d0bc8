#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"

#include <concepts>
#include <optional>

// Where a curve meets another of its kind, with the parameter on each.
struct CurveIntersection {
    CGPoint point{0, 0};
    CGFloat param1 = 0;
    CGFloat param2 = 0;
};

// A curve that knows its tight bounds, the rectangle of its defining points, and where it meets
// another curve of its own type.
template <typename T>
concept CurveType = requires(const T& curve, const T& other)
{
    {
        curve.bounds()
        } -> std::same_as<CGRect>;
    {
        curve.boundingRect()
        } -> std::same_as<CGRect>;
    {
        curve.findIntersection(other)
        } -> std::same_as<std::optional<CurveIntersection>>;
};
