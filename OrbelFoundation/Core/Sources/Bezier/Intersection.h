#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"

// Where two curves meet, with the parameter on each.
struct Intersection {
    CGFloat param1 = 0;
    CGFloat param2 = 0;
    CGPoint point{0, 0};
};
