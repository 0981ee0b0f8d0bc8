#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"

#include <vector>

// Andrew's monotone chain. The hull runs counter-clockwise (y up) from the leftmost point,
// collinear points dropped; similar points may stay. No points, or one, give an empty hull.
// Sorts the given points by x, then y, and leaves them sorted.
std::vector<CGPoint> convexHullInPlace(std::vector<CGPoint>& points);
// The same hull; the given points are left as they are.
std::vector<CGPoint> convexHull(std::vector<CGPoint> points);
