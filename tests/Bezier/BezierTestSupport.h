#pragma once

#include "OrbelFoundation/Core/Sources/Bezier/CubicBezier.h"
#include "OrbelFoundation/Core/Sources/Bezier/Polynomial.h"

#include <initializer_list>
#include <ostream>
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

// Readable failures: gtest finds these by the argument's type.
inline void PrintTo(const Complex& z, std::ostream* os)
{
    *os << z.description();
}
inline void PrintTo(const Polynomial& p, std::ostream* os)
{
    *os << p.description();
}
inline void PrintTo(const CubicBezier& curve, std::ostream* os)
{
    *os << curve.description();
}
