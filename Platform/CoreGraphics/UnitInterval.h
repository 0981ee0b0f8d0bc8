#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"

#include <algorithm>
#include <cmath>

// Colour components, alphas and gradient locations are read within 0...1.
namespace UnitInterval {

// The value clamped to 0...1; NaN reads as 0.
inline CGFloat clamped(CGFloat value)
{
    return std::isnan(value) ? 0 : std::clamp<CGFloat>(value, 0, 1);
}

} // namespace UnitInterval
