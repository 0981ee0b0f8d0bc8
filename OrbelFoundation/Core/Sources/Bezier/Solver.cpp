/*
 * Supplies the callable-based entry points of the root search and the number helpers it uses at
 * each step. Both entry points run the same search template, and overloads choose the real or
 * complex helper.
 */
#include "OrbelFoundation/Core/Sources/Bezier/Solver.h"

#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"

namespace OF = OrbelFoundation;

Complex Solver::muller(Complex z0, Complex z1, Complex z2, const std::function<Complex(const Complex&)>& f)
{
    return search(z0, z1, z2, f);
}

CGFloat Solver::muller(CGFloat z0, CGFloat z1, CGFloat z2, const std::function<CGFloat(CGFloat)>& f)
{
    return search(z0, z1, z2, f);
}

CGFloat Solver::squareRoot(CGFloat x)
{
    return OF::sqrt(x);
}

Complex Solver::squareRoot(const Complex& z)
{
    const CGFloat ax = OF::abs(z.real), ay = OF::abs(z.imag);
    const CGFloat larger = ax < ay ? ay : ax;
    if (!(larger < 1e150) || (larger < 1e-150))
        return z.sqrt();
    // For 3 + 4i, r is 5 and the root 2 + i; a negative imaginary part flips only the sign of the
    // second component.
    const CGFloat r = std::sqrt(z.real * z.real + z.imag * z.imag);
    return {std::sqrt((r + z.real) * 0.5), (z.imag >= 0 ? 1.0 : -1.0) * std::sqrt((r - z.real) * 0.5)};
}

bool Solver::smallerModulus(const Complex& x, const Complex& y)
{
    const CGFloat x2 = x.real * x.real + x.imag * x.imag;
    const CGFloat y2 = y.real * y.real + y.imag * y.imag;
    // A square of 0 may be an underflow, as for 1e-200, so it cannot rank two tiny values.
    if (std::isfinite(x2) && std::isfinite(y2) && x2 != 0 && y2 != 0)
        return x2 < y2;
    return x.abs() < y.abs();
}

bool Solver::smallerModulus(CGFloat x, CGFloat y)
{
    return OF::abs(x) < OF::abs(y);
}

// The same factor as the numbers' own similarity test, so that both agree to the bit.
CGFloat Solver::placesFactor(Int places)
{
    return OF::pow(10.0, OF::toCGFloat(places));
}
