/*
 * Checks numerical integration by holding the stored Gauss-Legendre table against GSL's 24-point
 * rule, then testing the quadrature on integrals with known values and against GSL's own result.
 * The trapezoid and Simpson rules are checked on small polynomials that can be summed by hand.
 */
#include "OrbelFoundation/Core/Sources/Bezier/Integrator.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

TEST(Integrator, TheTableIsTheTwentyFourPointRule)
{
    // The table has its own deleter, so it is released even when an assertion leaves the test
    // early.
    const std::unique_ptr<gsl_integration_glfixed_table, decltype(&gsl_integration_glfixed_table_free)> table(
        gsl_integration_glfixed_table_alloc(24), gsl_integration_glfixed_table_free);
    ASSERT_TRUE(table);
    // Nodes come in pairs, negative then positive, moving outwards from zero, and both share one
    // weight. For k = 0, entries 0 and 1 correspond to GSL's points 11 and 12.
    const auto& nodes = Integrator::quadratureAbscissaes();
    const auto& weights = Integrator::quadratureWeights();
    double weightSum = 0;
    for (std::size_t k = 0; k < 12; ++k) {
        // GSL reports the points in increasing order: its upper twelve are the positive nodes.
        double gslNode = 0, gslWeight = 0;
        ASSERT_EQ(gsl_integration_glfixed_point(-1, 1, 12 + k, &gslNode, &gslWeight, table.get()), GSL_SUCCESS);
        EXPECT_NEAR(nodes[2 * k + 1], gslNode, 4e-16) << k;
        EXPECT_EQ(nodes[2 * k], -nodes[2 * k + 1]);
        EXPECT_NEAR(weights[2 * k], gslWeight, 4e-16) << k;
        EXPECT_EQ(weights[2 * k], weights[2 * k + 1]);
        if (k > 0) {
            EXPECT_LT(nodes[2 * k - 1], nodes[2 * k + 1]);
        }
        weightSum += weights[2 * k] + weights[2 * k + 1];
    }
    // The weights integrate the constant 1 over [-1, 1], so they add up to its length.
    EXPECT_NEAR(weightSum, 2, 1e-15);
}

TEST(Integrator, QuadratureIsExactForPolynomialsUpToDegreeFortySeven)
{
    // A Gauss rule with n points is exact up to degree 2n - 1, here 47. Odd powers cancel to 0,
    // and an even one gives 2 / (power + 1).
    for (int power = 0; power <= 47; ++power) {
        const double expected = power % 2 ? 0 : 2.0 / (power + 1);
        const double value = Integrator::quadrature(-1, 1, [power](double x) { return std::pow(x, power); });
        EXPECT_NEAR(value, expected, 1e-14) << power;
    }
    EXPECT_NEAR(Integrator::quadrature(0, 1, [](double x) { return x * x; }), 1.0 / 3, 1e-15);
    EXPECT_NEAR(Integrator::quadrature(0, M_PI, [](double x) { return std::sin(x); }), 2, 1e-15);
    EXPECT_EQ(Integrator::quadrature(1, 1, [](double x) { return x; }), 0);
    const auto f = [](double x) { return std::exp(x); };
    // Swapped limits must flip the sign exactly, not just within a tolerance.
    EXPECT_EQ(Integrator::quadrature(1, 0, f), -Integrator::quadrature(0, 1, f));
}

TEST(Integrator, QuadratureAgreesWithGsl)
{
    gsl_integration_glfixed_table* table = gsl_integration_glfixed_table_alloc(24);
    gsl_function function;
    // A lambda without captures converts to the plain function pointer that GSL expects.
    function.function = [](double x, void*) { return std::cos(3 * x) * std::exp(-x); };
    function.params = nullptr;
    const double gsl = gsl_integration_glfixed(&function, -0.5, 2.25, table);
    gsl_integration_glfixed_table_free(table);
    EXPECT_NEAR(Integrator::quadrature(-0.5, 2.25, [](double x) { return std::cos(3 * x) * std::exp(-x); }), gsl,
                1e-14);
}

TEST(Integrator, TrapezoidAndSimpson)
{
    const auto identity = [](double x) { return x; };
    const auto square = [](double x) { return x * x; };
    EXPECT_DOUBLE_EQ(Integrator::trapezoid(0, 1, 1, identity), 0.5);
    EXPECT_DOUBLE_EQ(Integrator::trapezoid(0, 1, identity), 0.5);
    // Two steps of 0.5 give 0.5 · (0 / 2 + 0.25 + 1 / 2) = 0.375, above the true 1/3.
    EXPECT_DOUBLE_EQ(Integrator::trapezoid(0, 1, 2, square), 0.375);
    // Simpson's rule is exact for cubics: (0 + 4 · 1 + 8) / 3 = 4.
    EXPECT_EQ(Integrator::simpson(0, 2, 2, [](double x) { return x * x * x; }), 4);
    EXPECT_NEAR(Integrator::simpson(0, 1, square), 1.0 / 3, 1e-15);
    int calls = 0;
    // Zero steps give 0 without calling the function, which the counter confirms.
    EXPECT_EQ(Integrator::trapezoid(0, 1, 0, [&calls](double) { return ++calls, 1.0; }), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_NEAR(Integrator::simpson(1, 0, 4, square), -1.0 / 3, 1e-15);
}
