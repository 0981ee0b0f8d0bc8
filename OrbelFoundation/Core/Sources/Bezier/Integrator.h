#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"

#include <array>
#include <functional>

// Fixed rules for the integral of a real function: each calls the function a fixed number of
// times and neither adapts its step nor estimates its error. A reversed interval gives the
// negated value.
struct Integrator {
    // The 24-point Gauss-Legendre rule on [-1, 1], nodes by increasing magnitude, each negative
    // node followed by its positive twin, with the weights in the same order.
    static const std::array<CGFloat, 24>& quadratureAbscissaes();
    static const std::array<CGFloat, 24>& quadratureWeights();

    static CGFloat quadrature(CGFloat min, CGFloat max, const std::function<CGFloat(CGFloat)>& f);
    // 0 for no steps, without calling f.
    static CGFloat trapezoid(CGFloat min, CGFloat max, Int steps, const std::function<CGFloat(CGFloat)>& f);
    static CGFloat trapezoid(CGFloat min, CGFloat max, const std::function<CGFloat(CGFloat)>& f)
    {
        return trapezoid(min, max, 32, f);
    }
    // The classical composite rule for an even number of steps.
    static CGFloat simpson(CGFloat min, CGFloat max, Int steps, const std::function<CGFloat(CGFloat)>& f);
    static CGFloat simpson(CGFloat min, CGFloat max, const std::function<CGFloat(CGFloat)>& f)
    {
        return simpson(min, max, 32, f);
    }
};
