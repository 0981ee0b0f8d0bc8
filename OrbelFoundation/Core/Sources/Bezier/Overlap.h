#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/Interval.h"

// The parameter ranges over which two curves run together; reversed when they run opposite ways.
struct Overlap {
    Interval interval1 = Interval::unit();
    Interval interval2 = Interval::unit();
    bool reversed = false;
};
