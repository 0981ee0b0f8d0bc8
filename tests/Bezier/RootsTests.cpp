/*
 * Checks root finding against small cases solved by hand, polynomials multiplied out from chosen
 * roots, and GSL's solver on random real coefficients. Roots may come back rounded and in another
 * order, so the larger comparisons go through sameRoots, which pairs each expected root with a
 * found one. Other tests pin down the pieces: the root sequences, the starting values, the Muller
 * solver with its iteration count, and the Durand-Kerner method with its convergence flag.
 */
#include "OrbelFoundation/Core/Sources/Bezier/Polynomial+Roots.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_poly.h>
#include "BezierTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using BezierTestSupport::real;

// Multiplies out one factor (x - r) per root, so the leading coefficient stays 1. Roots 1 and 2
// give {-1, 1} and then {2, -3, 1}; an empty list gives the constant 1.
Polynomial fromRoots(const std::vector<Complex>& roots)
{
    Polynomial p = real({1});
    for (const Complex& r : roots)
        p *= Polynomial({-r, Complex::one()});
    return p;
}

// Greedy matching: every expected root has a distinct found root within the tolerance.
::testing::AssertionResult sameRoots(std::vector<Complex> found, const std::vector<Complex>& expected, double tolerance)
{
    // Equal counts guarantee that the search below never meets an empty list, since each expected
    // root uses up one found root.
    if (found.size() != expected.size())
        return ::testing::AssertionFailure() << found.size() << " roots instead of " << expected.size();
    for (const Complex& e : expected) {
        const auto nearest = std::min_element(found.begin(), found.end(), [&e](const Complex& a, const Complex& b) {
            return (a - e).abs() < (b - e).abs();
        });
        if ((*nearest - e).abs() > tolerance)
            return ::testing::AssertionFailure()
                << "no root near " << e.description() << ", nearest " << nearest->description();
        // A found root may be used once only, so a double root has to be found twice. The list was
        // passed by value, so the caller's copy stays whole.
        found.erase(nearest);
    }
    return ::testing::AssertionSuccess();
}

// Solves with GSL as an independent reference. It takes real coefficients, constant first, and
// needs at least two of them with a nonzero last one. GSL writes the n - 1 roots as pairs, the
// real part of root k at z[2k] and the imaginary part at z[2k + 1].
std::vector<Complex> gslRoots(const std::vector<double>& coefficients)
{
    const std::size_t n = coefficients.size();
    std::vector<double> z(2 * (n - 1));
    gsl_poly_complex_workspace* workspace = gsl_poly_complex_workspace_alloc(n);
    const int status = gsl_poly_complex_solve(coefficients.data(), n, workspace, z.data());
    gsl_poly_complex_workspace_free(workspace);
    EXPECT_EQ(status, GSL_SUCCESS);
    std::vector<Complex> roots;
    for (std::size_t k = 0; k + 1 < n; ++k)
        roots.emplace_back(z[2 * k], z[2 * k + 1]);
    return roots;
}

} // namespace

TEST(Roots, SmallCasesInTheirOrder)
{
    EXPECT_EQ(real({4, 2}).computeComplexRoots(), std::vector<Complex>{Complex(-2, 0)});
    EXPECT_EQ(real({4, 2}).computeRealRoots(), std::vector<CGFloat>{-2});
    const std::vector<Complex> unit = real({1, 0, 1}).computeComplexRoots();
    ASSERT_EQ(unit.size(), 2u);
    // The order is part of the expectation here: -i comes before i.
    EXPECT_TRUE(unit[0].isSimilarTo(Complex(0, -1)));
    EXPECT_TRUE(unit[1].isSimilarTo(Complex(0, 1)));
    EXPECT_TRUE(real({1, 0, 1}).computeRealRoots().empty());
    // This is (x - 2)(x^2 + 1), so the pair i and -i must be left out and only 2 remains.
    const std::vector<CGFloat> cubic = real({-2, 1, -2, 1}).computeRealRoots();
    ASSERT_EQ(cubic.size(), 1u);
    EXPECT_NEAR(cubic[0], 2, 1e-6);
    std::vector<CGFloat> quadratic = real({2, -3, 1}).computeRealRoots();
    // The order of these two roots is not fixed by the test, so they are sorted before being
    // compared.
    std::sort(quadratic.begin(), quadratic.end());
    ASSERT_EQ(quadratic.size(), 2u);
    EXPECT_NEAR(quadratic[0], 1, 1e-9);
    EXPECT_NEAR(quadratic[1], 2, 1e-9);
    for (const Polynomial& none : {real({3}), Polynomial()}) {
        EXPECT_TRUE(none.computeComplexRoots().empty());
        EXPECT_TRUE(none.computeRealRoots().empty());
    }
}

TEST(Roots, SequencesStayEnded)
{
    // The polynomial is a temporary that is gone after this statement, so the sequence must not
    // refer back to it.
    Polynomial::ComplexRoots roots = real({4, 2}).enumerateComplexRoots();
    EXPECT_TRUE(roots.next().has_value());
    for (int k = 0; k < 3; ++k)
        EXPECT_FALSE(roots.next().has_value());
    Polynomial::RealRoots reals = real({1, 0, 1}).enumerateRealRoots();
    EXPECT_FALSE(reals.next().has_value());
    EXPECT_FALSE(reals.next().has_value());
}

TEST(Roots, StartingValuesAndLinearRoot)
{
    // The outer starting values are plus and minus the largest coefficient modulus, 1 here and 4
    // for x^2 - 4, with zero between them.
    const auto a = real({1, 0, 1}).mullerValues();
    EXPECT_EQ(a.z0, Complex(1, 0));
    EXPECT_EQ(a.z1, Complex(0, 0));
    EXPECT_EQ(a.z2, Complex(-1, 0));
    EXPECT_EQ(real({-4, 0, 1}).mullerValues().z0, Complex(4, 0));
    EXPECT_EQ(real({-4, 0, 1}).mullerValues().z2, Complex(-4, 0));
    // Comparing an optional with a value also fails when it is empty, so this needs no separate
    // check.
    EXPECT_EQ(real({3, -1}).linearRoot(), Complex(3, 0));
    // Fewer than two coefficients: there is no linear root to give.
    EXPECT_FALSE(real({3}).linearRoot().has_value());
    EXPECT_FALSE(Polynomial().linearRoot().has_value());
}

TEST(Roots, MullerSearches)
{
    // With no iterations allowed, the search hands back its third starting value and reports no
    // success.
    Solver none(0, 6);
    EXPECT_EQ(none.muller(Complex(1), Complex(0), Complex(-1), [](const Complex& z) { return z * z + 1.0; }),
              Complex(-1));
    EXPECT_FALSE(none.success);
    EXPECT_EQ(none.curIter, 0);

    Solver solver;
    const Complex root =
        solver.muller(Complex(1), Complex(0), Complex(-1), [](const Complex& z) { return z * z + 1.0; });
    EXPECT_TRUE(root.isSimilarTo(Complex(0, -1)));
    EXPECT_TRUE(solver.success);
    EXPECT_EQ(solver.curIter, 1);

    Solver realSolver;
    const double sqrt2 = realSolver.muller(0.0, 1.0, 2.0, [](double x) { return x * x - 2; });
    EXPECT_NEAR(sqrt2, std::sqrt(2.0), 5e-7);
    EXPECT_TRUE(realSolver.success);
    Solver hopeless;
    // x^2 + 1 has no real root, so the search must use up its iterations and say that it failed.
    hopeless.muller(0.0, 1.0, 2.0, [](double x) { return x * x + 1; });
    EXPECT_FALSE(hopeless.success);
    EXPECT_EQ(hopeless.curIter, hopeless.maxIter);
}

TEST(Roots, RootsOfPolynomialsExpandedFromKnownRoots)
{
    // The cases cover real roots, conjugate pairs, a complex root without its conjugate, closely
    // spaced roots and sizes from 0.001 to 10.
    const std::vector<std::vector<Complex>> cases = {
        {{1, 0}, {2, 0}, {3, 0}},
        {{-0.5, 0}, {0.25, 0}, {4, 0}, {-3, 0}},
        {{0, 1}, {0, -1}, {2, 0}},
        {{1, 1}, {1, -1}, {-2, 0.5}, {-2, -0.5}, {0.3, 0}},
        {{0.1, 0}, {0.2, 0}, {0.3, 0}, {0.4, 0}, {0.5, 0}, {0.6, 0}},
        {{1e-3, 0}, {10, 0}, {-7, 2}},
    };
    for (const std::vector<Complex>& roots : cases) {
        const Polynomial p = fromRoots(roots);
        EXPECT_TRUE(sameRoots(p.computeComplexRoots(), roots, 1e-6)) << p.description();
        const auto [converged, dk] = p.durandKernerRoots();
        EXPECT_TRUE(converged) << p.description();
        EXPECT_TRUE(sameRoots(dk, roots, 1e-6)) << p.description();
    }
}

TEST(Roots, AgreeWithGslOnRandomPolynomials)
{
    std::mt19937_64 random(6);
    std::uniform_real_distribution<double> coefficient(-1, 1);
    for (int trial = 0; trial < 200; ++trial) {
        // Degrees run from 2 to 8. With the fixed seed, a failing polynomial turns up again on the
        // next run with the same standard library.
        const int degree = 2 + trial % 7;
        std::vector<double> c(degree + 1);
        for (double& x : c)
            x = coefficient(random);
        const Polynomial p(Complex::realsToComplex(c));
        EXPECT_TRUE(sameRoots(p.computeComplexRoots(), gslRoots(c), 1e-6)) << p.description();
    }
}

TEST(Roots, DurandKernerEdges)
{
    Polynomial p = real({-1, 0, 1});
    const auto [converged, roots] = p.durandKernerRoots();
    EXPECT_TRUE(converged);
    EXPECT_TRUE(sameRoots(roots, {Complex(1), Complex(-1)}, 1e-9));
    // Without iterations the method returns its untouched starting guesses, 1 and 0.4 + 0.9i,
    // which are the first two powers of 0.4 + 0.9i.
    p.rootsMaxIterations = 0;
    const auto [stopped, start] = p.durandKernerRoots();
    EXPECT_FALSE(stopped);
    EXPECT_EQ(start, (std::vector<Complex>{Complex(1, 0), Complex(0.4, 0.9)}));
    // Below a degree of one there is nothing to iterate.
    const auto [constantConverged, constantRoots] = real({5}).durandKernerRoots();
    EXPECT_TRUE(constantConverged);
    EXPECT_TRUE(constantRoots.empty());
}
