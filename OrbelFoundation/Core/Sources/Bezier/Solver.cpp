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

CGFloat Solver::squareRoot(CGFloat x) { return OF::sqrt(x); }
CGFloat Solver::modulus(CGFloat x) { return OF::abs(x); }
bool Solver::similar(CGFloat a, CGFloat b, Int places) { return OF::isSimilarTo(a, b, places); }
