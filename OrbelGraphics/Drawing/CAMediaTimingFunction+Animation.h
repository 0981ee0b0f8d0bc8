#pragma once

#include "Platform/QuartzCore/CAMediaTimingFunction.h"

// The two paces the libraries animate with; each read makes a new timing function.
struct CAMediaTimingFunctions {
    static CAMediaTimingFunctionRef linear()
    {
        return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear);
    }
    static CAMediaTimingFunctionRef easeInEaseOut()
    {
        return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    }
};
