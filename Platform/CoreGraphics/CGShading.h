#pragma once

#include "Platform/CoreGraphics/CGColorSpace.h"
#include "Platform/CoreGraphics/CGFunction.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGGradient.h"

#include <memory>

// A colour ramp along an axis or between two circles, its colours computed by a function of
// one input (0 at the start, 1 at the end) giving the space's components and the alpha.
class CGShading {
public:
    enum class Kind { Axial, Radial };

    Kind kind = Kind::Axial;
    CGPoint start;
    CGFloat startRadius = 0;
    CGPoint end;
    CGFloat endRadius = 0;
    bool extendStart = false;
    bool extendEnd = false;
    // The function sampled into a ramp of 256 stops.
    CGGradientRef ramp;
};

using CGShadingRef = std::shared_ptr<const CGShading>;

// nullptr without a space or function, or when the function's dimensions do not fit the space
// (one input; the space's components plus alpha out).
CGShadingRef CGShadingCreateAxial(const CGColorSpaceRef& space, CGPoint start, CGPoint end,
                                  const CGFunctionRef& function, bool extendStart, bool extendEnd);
CGShadingRef CGShadingCreateRadial(const CGColorSpaceRef& space, CGPoint start, CGFloat startRadius, CGPoint end,
                                   CGFloat endRadius, const CGFunctionRef& function, bool extendStart, bool extendEnd);
