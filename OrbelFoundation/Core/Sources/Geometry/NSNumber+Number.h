#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Foundation/NSNumber.h"

// Boxing a CGFloat. CGFloat is double precision, so the number holds it as a double and gives
// it back unchanged.

namespace OrbelFoundation {

inline NSNumber NSNumberWithCGFloat(CGFloat value)
{
    return NSNumber::numberWithDouble(static_cast<double>(value));
}

// Integers and booleans read as their double value.
inline CGFloat cgfloatValue(const NSNumber& number)
{
    return static_cast<CGFloat>(number.doubleValue());
}

} // namespace OrbelFoundation
