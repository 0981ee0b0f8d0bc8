#pragma once

#include "OrbelFoundation/Core/Sources/Bezier/Polynomial.h"

#include <initializer_list>
#include <vector>

namespace BezierTestSupport {

// A polynomial with real coefficients, lowest degree first.
inline Polynomial real(std::initializer_list<CGFloat> coefficients)
{
    std::vector<Complex> c;
    for (const CGFloat x : coefficients)
        c.emplace_back(x, 0);
    return Polynomial(c);
}

} // namespace BezierTestSupport
