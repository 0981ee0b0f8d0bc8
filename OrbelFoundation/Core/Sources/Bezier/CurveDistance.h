#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"

// A distance to a curve and the parameter where it is met.
struct CurveDistance {
    CGFloat parameter = 0;
    CGFloat distance = 0;
};
