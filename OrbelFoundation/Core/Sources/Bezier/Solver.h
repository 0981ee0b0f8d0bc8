#pragma once

#include "OrbelFoundation/Core/Sources/Bezier/Complex.h"

#include <cmath>
#include <functional>
#include <utility>

// Muller's method for one root of a function. A search changes the solver: `success` tells
// whether it converged within maxIter, `curIter` how many iterations failed the test.
struct Solver {
    bool success = true;
    Int curIter = 0;
    Int maxIter = DefaultSolverMaxIterations;
    Int places = DefaultSimilarityPlaces;

    Solver() = default;
    Solver(Int maxIter, Int places) : maxIter(maxIter), places(places) {}

    // Converged when the step and the function value both round to nothing at `places`
    // decimals; at the limit the last iterate is handed back.
    Complex muller(Complex z0, Complex z1, Complex z2, const std::function<Complex(const Complex&)>& f);
    // The real form: a negative discriminant gives NaN, and the search then runs out its limit.
    CGFloat muller(CGFloat z0, CGFloat z1, CGFloat z2, const std::function<CGFloat(CGFloat)>& f);

    // The same search on any callable, without the cost of a std::function call per step.
    template <typename F>
    Complex mullerComplex(Complex z0, Complex z1, Complex z2, F&& f)
    {
        return search(z0, z1, z2, std::forward<F>(f));
    }

private:
    // The principal root of the numbers; the modulus skips hypot's extra care where the squares
    // can neither overflow nor underflow.
    static Complex squareRoot(const Complex& z);
    static CGFloat squareRoot(CGFloat x);
    // Whether |x| < |y|. Squared moduli while they are finite (hypot is slow and this runs in
    // every step), the moduli themselves otherwise.
    static bool smallerModulus(const Complex& x, const Complex& y);
    static bool smallerModulus(CGFloat x, CGFloat y);
    // The similarity test of the numbers, with 10^places worked out once per search.
    static bool similar(const Complex& a, const Complex& b, CGFloat factor)
    {
        return std::round(a.real * factor) == std::round(b.real * factor)
            && std::round(a.imag * factor) == std::round(b.imag * factor);
    }
    static bool similar(CGFloat a, CGFloat b, CGFloat factor)
    {
        return std::round(a * factor) == std::round(b * factor);
    }
    static CGFloat placesFactor(Int places);

    // One body for both number types: the discriminant's root picks the denominator of larger
    // modulus (b - s on a tie).
    template <typename T, typename F>
    T search(T z0, T z1, T z2, F&& f)
    {
        T f0 = f(z0), f1 = f(z1), f2 = f(z2);
        T z3 = z2;
        const CGFloat factor = placesFactor(places);
        curIter = 0;
        while (curIter < maxIter) {
            const T h0 = z1 - z0, h1 = z2 - z1;
            const T d0 = (f1 - f0) / h0, d1 = (f2 - f1) / h1;
            const T a = (d1 - d0) / (z2 - z0);
            const T b = a * h1 + d1;
            const T s = squareRoot(b * b - (T(4) * a) * f2);
            const T denominator = smallerModulus(b - s, b + s) ? b + s : b - s;
            z3 = z2 - (T(2) * f2) / denominator;
            const T f3 = f(z3);
            if (similar(z3, z2, factor) && similar(f3, T(0), factor)) {
                success = true;
                return z3;
            }
            ++curIter;
            z0 = z1, z1 = z2, z2 = z3;
            f0 = f1, f1 = f2, f2 = f3;
        }
        success = false;
        return z3;
    }
};
