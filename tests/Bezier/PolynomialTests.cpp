/*
 * Checks the polynomial arithmetic, from construction and trimming through evaluation, calculus
 * and operators to the text form. Coefficients are listed from the constant upward, so real({1, 2,
 * 3}) stands for 1 + 2x + 3x^2. Small cases worked out by hand are mostly compared exactly, while
 * random polynomials from a fixed seed are held to algebraic identities within rounding
 * tolerances. The tests share helpers but no state, so their order does not matter.
 */
#include "OrbelFoundation/Core/Sources/Bezier/Polynomial.h"

#include "BezierTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>

namespace {

using BezierTestSupport::real;

// Draws degree + 1 coefficients, each part in [-2, 2). The generator is passed by reference so
// that successive calls continue one seeded sequence instead of repeating it.
Polynomial randomPolynomial(std::mt19937_64& random, int degree)
{
    std::uniform_real_distribution<double> part(-2, 2);
    std::vector<Complex> c;
    for (int k = 0; k <= degree; ++k)
        c.emplace_back(part(random), part(random));
    return Polynomial(c);
}

double distance(const Complex& a, const Complex& b)
{
    return (a - b).abs();
}

} // namespace

TEST(Polynomial, ConstructionTrimsOnlyExactZerosFromTheTop)
{
    struct Case {
        std::vector<Complex> given;
        std::size_t kept;
    };
    // Trimming stops at the first coefficient from the top that is not exactly zero: 1e-20 is
    // kept, -0.0 goes because it compares equal to zero, and a zero below a kept term stays as a
    // placeholder.
    const Case cases[] = {
        {{{1, 0}, {0, 0}, {0, 0}}, 1}, {{{0, 0}, {0, 0}}, 0},    {{{0, 0}, {1, 0}}, 2},
        {{{1, 0}, {1e-20, 0}}, 2},     {{{1, 0}, {0, -0.0}}, 1}, {{}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Polynomial(c.given).coeffs.size(), c.kept);
    // An empty polynomial and a constant both report degree 0, so only the coefficient list tells
    // them apart.
    EXPECT_EQ(Polynomial().degree(), 0);
    EXPECT_EQ(real({3}).degree(), 0);
    EXPECT_EQ(real({3, 0, 1}).degree(), 2);
    EXPECT_TRUE(Polynomial().isNormalized());
    EXPECT_TRUE(Polynomial::zeroPolynomial().coeffs.empty());
    EXPECT_EQ(real({1, 2})[5], Complex::zero());
}

TEST(Polynomial, AdjustRemovesNearZeros)
{
    // Without an argument the tolerance lies between 1e-7 and 1e-5, as the next cases show. A near
    // zero below the top becomes an exact zero but keeps its place, since the term above it still
    // needs its power.
    EXPECT_EQ(real({1, 1e-20}).adjusted(), real({1}));
    EXPECT_EQ(real({1, 1e-5}).adjusted().coeffs.size(), 2u);
    EXPECT_EQ(real({1e-7, 1}).adjusted(), Polynomial({Complex(0, 0), Complex(1, 0)}));
    EXPECT_EQ(real({1, 0.05}).adjusted(0.1), real({1}));
}

TEST(Polynomial, SettingCoefficients)
{
    Polynomial p = real({1, 1});
    // A zero set beyond the end still lengthens the list, here from two coefficients to three, and
    // is not trimmed.
    p.setCoeff(Complex::zero(), 2);
    EXPECT_EQ(p.coeffs.size(), 3u);
    Polynomial q = real({1, 1});
    q.setCoeff(Complex::zero(), 1);
    EXPECT_EQ(q, real({1}));
    Polynomial r = real({0, 0, 1});
    // Clearing the top term exposes the zeros beneath it, and these are trimmed too, leaving
    // nothing.
    r.setCoeff(Complex::zero(), 2);
    EXPECT_TRUE(r.coeffs.empty());
    Polynomial s = real({1});
    // Setting index 3 of a one-term polynomial fills places 1 and 2 with zeros.
    s.setCoeff(Complex(5, 0), 3);
    EXPECT_EQ(s, real({1, 0, 0, 5}));
    s.setCoeff(Complex::zero(), 1);
    EXPECT_EQ(s, real({1, 0, 0, 5}));
}

TEST(Polynomial, Normalization)
{
    EXPECT_EQ(real({2, 4}).normalized(), real({0.5, 1}));
    EXPECT_EQ(real({3}).normalized(), real({1}));
    EXPECT_EQ(Polynomial().normalized(), Polynomial());
    EXPECT_TRUE(real({2, 4}).normalized().isNormalized());
    // Dividing by the leading 2i gives (1 + i) / 2i = 0.5 - 0.5i for the constant term.
    const Polynomial complexLead({Complex(1, 1), Complex(0, 2)});
    const Polynomial n = complexLead.normalized();
    EXPECT_EQ(n[1], Complex::one());
    EXPECT_TRUE(n[0].isSimilarTo(Complex(0.5, -0.5)));
}

TEST(Polynomial, EvaluationAndCalculus)
{
    // 1 + 2*2 + 3*4 = 17.
    EXPECT_EQ(real({1, 2, 3}).evaluateReal(2), Complex(17, 0));
    EXPECT_EQ(real({1, 0, 1}).evaluateComplex(Complex(0, 1)), Complex(0, 0));
    EXPECT_EQ(Polynomial().evaluateReal(3), Complex(0, 0));
    EXPECT_EQ(real({1, 2, 3}).derivate(), real({2, 6}));
    // The constant of integration is 0, and each term is divided by its new power: 2 becomes 2x
    // and 6x becomes 3x^2.
    EXPECT_EQ(real({2, 6}).integrate(), real({0, 2, 3}));
    EXPECT_EQ(real({4}).derivate(), Polynomial());
    EXPECT_EQ(Polynomial().integrate(), Polynomial());
    // The expected bounds are the largest coefficient modulus, but at least 1: 0.5 gives 1, 3
    // gives 3 and |3 + 4i| gives 5. The leading coefficient counts like the others.
    EXPECT_EQ(real({0.5, 0.25}).cauchyBounds(), 1);
    EXPECT_EQ(real({3, 1}).cauchyBounds(), 3);
    EXPECT_EQ(Polynomial({Complex(0, 0), Complex(3, 4)}).cauchyBounds(), 5);
}

TEST(Polynomial, IdentitiesOnRandomPolynomials)
{
    std::mt19937_64 random(19);
    std::uniform_real_distribution<double> part(-1.5, 1.5);
    for (int trial = 0; trial < 50; ++trial) {
        // The degrees cycle at different rates, 0 to 5 here and 0 to 4 for b, so that either
        // operand can be the longer one.
        const Polynomial a = randomPolynomial(random, trial % 6);
        const Polynomial b = randomPolynomial(random, (trial / 3) % 5);
        const Complex z(part(random), part(random));
        const Complex az = a.evaluateComplex(z), bz = b.evaluateComplex(z);
        EXPECT_LT(distance((a * b).evaluateComplex(z), az * bz), 1e-12);
        EXPECT_LT(distance((a + b).evaluateComplex(z), az + bz), 1e-12);
        EXPECT_LT(distance((a - b).evaluateComplex(z), az - bz), 1e-12);
        // The derivative of the integral is the polynomial itself.
        const Polynomial back = a.integrate().derivate();
        // This has to stop the test on failure, because the loop below indexes both lists by the
        // size of a.
        ASSERT_EQ(back.coeffs.size(), a.coeffs.size());
        for (std::size_t k = 0; k < a.coeffs.size(); ++k)
            EXPECT_LT(distance(back.coeffs[k], a.coeffs[k]), 1e-14);
        // Horner against the power sum.
        Complex sum;
        // The term for k = 0 relies on pow giving one for a zero exponent.
        for (std::size_t k = 0; k < a.coeffs.size(); ++k)
            sum += a.coeffs[k] * Complex::pow(z, Complex(static_cast<double>(k), 0));
        EXPECT_LT(distance(az, sum), 1e-12);
        const double x = part(random);
        EXPECT_LT(distance(a.evaluateReal(x), a.evaluateComplex(Complex(x, 0))), 1e-15);
    }
}

TEST(Polynomial, SumsAndDifferences)
{
    EXPECT_EQ(real({1, 1}) + real({-1, -1}), Polynomial());
    EXPECT_EQ(real({1, 1}) - real({0, 1}), real({1}));
    EXPECT_EQ(real({0, 1}) - real({1, 1, 1}), real({-1, 0, -1}));
    EXPECT_EQ(real({1, 2, 3}) + real({1}), real({2, 2, 3}));
    EXPECT_EQ(-real({1, -2}), real({-1, 2}));
    Polynomial a = real({1, 1});
    // In these sums the solver settings come from the operand with more coefficients, and from the
    // right one when the lengths are equal: a + b takes 4 from b, while c + b takes 2 from the
    // longer c.
    a.rootsPlaces = 3;
    Polynomial b = real({2, 2});
    b.rootsPlaces = 4;
    EXPECT_EQ((a + b).rootsPlaces, 4);
    EXPECT_EQ((a - b).rootsPlaces, 4);
    Polynomial c = real({1, 1, 1});
    c.rootsPlaces = 2;
    EXPECT_EQ((c + b).rootsPlaces, 2);
    Polynomial d = a;
    // Compound assignment keeps the settings of its left side, even though the lengths are equal
    // here.
    d += real({0, -1});
    EXPECT_EQ(d, real({1}));
    EXPECT_EQ(d.rootsPlaces, 3);
    d -= real({1, 0, 2});
    EXPECT_EQ(d, real({0, 0, -2}));
}

TEST(Polynomial, ProductsAndScaling)
{
    EXPECT_EQ(real({1, 1}) * real({1, 1}), real({1, 2, 1}));
    EXPECT_EQ(real({1, 1}) * real({1, -1}), real({1, 0, -1}));
    EXPECT_EQ(real({1, 1}) * Polynomial(), Polynomial());
    Polynomial a = real({1, 1});
    a.rootsPlaces = 3;
    a.rootsMaxIterations = 7;
    // A product starts again with default solver settings, also through *=, whereas scaling by a
    // number keeps them, even when it empties the polynomial.
    EXPECT_EQ((a * a).rootsPlaces, DefaultSimilarityPlaces);
    Polynomial product = a;
    product *= a;
    EXPECT_EQ(product.rootsMaxIterations, DefaultSolverMaxIterations);
    EXPECT_EQ(a * Complex(1, 0), a);
    const Polynomial zeroed = a * Complex(0, 0);
    EXPECT_TRUE(zeroed.coeffs.empty());
    EXPECT_EQ(zeroed.rootsPlaces, 3);
    EXPECT_EQ(Complex(0, 1) * real({1, 2}), Polynomial({Complex(0, 1), Complex(0, 2)}));
    EXPECT_EQ(real({2, 4}) / Complex(2, 0), real({1, 2}));
    EXPECT_EQ(Complex(2, 0) / real({2, 4}), real({1, 2}));
    // NaN is not equal to zero, so the coefficient survives trimming. Had it been trimmed, reading
    // index 0 would give zero.
    const Polynomial byZero = real({1}) / Complex(0, 0);
    EXPECT_TRUE(std::isnan(byZero[0].real));
}

TEST(Polynomial, TextForm)
{
    EXPECT_EQ(real({1, 2}).readableFormat(), "+ (+1.0 +0.0i) x^0 + (+2.0 +0.0i) x^1");
    EXPECT_EQ(real({1, 2}).description(), "Polynomial(+ (+1.0 +0.0i) x^0 + (+2.0 +0.0i) x^1)");
    // With fewer than two coefficients the text has neither the leading plus nor a power of x.
    EXPECT_EQ(Polynomial().readableFormat(), "(+0.0 +0.0i)");
    EXPECT_EQ(real({-3}).readableFormat(), "(-3.0 +0.0i)");
    const Polynomial p = real({1, 2});
    const std::vector<Complex> seen(p.begin(), p.end());
    EXPECT_EQ(seen, (std::vector<Complex>{{1, 0}, {2, 0}}));
}
