/*
 * Checks complex arithmetic and the elementary functions, mostly against std::complex as the
 * reference. Values are converted to the standard type and compared with a tolerance, while exact
 * comparison is kept for results that must carry no rounding. Special attention goes to the places
 * where implementations differ: branch cuts, signed zeros, division by zero and values near the
 * limits of double.
 */
#include "OrbelFoundation/Core/Sources/Bezier/Complex.h"

#include "BezierTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <unordered_set>

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

std::complex<double> toStd(const Complex& z)
{
    return {z.real, z.imag};
}

// Relative to the reference's modulus (absolute near zero).
::testing::AssertionResult isNear(const Complex& ours, std::complex<double> reference, double relative)
{
    const double error = std::abs(toStd(ours) - reference);
    // For a reference of modulus 25 and a tolerance of 1e-12 the error may reach 2.5e-11; below
    // modulus 1 the tolerance is used as it is. A NaN error fails the comparison that follows, so
    // it is reported as a failure.
    const double scale = std::max(1.0, std::abs(reference));
    if (error <= relative * scale)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ours.description() << " against (" << reference.real() << ", "
                                         << reference.imag() << "), error " << error;
}

// Plain == treats 0.0 and -0.0 as equal and NaN as unequal to itself. The sign test separates the
// zeros, and the second clause accepts two NaNs of the same sign.
bool sameBits(double a, double b)
{
    return std::signbit(a) == std::signbit(b) && (a == b || (a != a && b != b));
}

// Pairs a function with its standard counterpart so one loop can test them all; the name only
// serves the failure message.
struct ElementaryFunction {
    const char* name;
    std::function<Complex(const Complex&)> ours;
    std::function<std::complex<double>(std::complex<double>)> reference;
};

} // namespace

// Smith's method divides by the larger part of the divisor first. For (1 + 2i) / (3 + 4i) the
// ratio is 3/4 and the denominator 3 * 0.75 + 4 = 6.25, so the real part is 2.75 / 6.25 = 11/25
// and the imaginary part 0.5 / 6.25 = 2/25. The divisor 4 + 3i takes the other branch, and 1 + i
// is the tie.
TEST(Complex, DivisionTakesSmithsBranchByTheLargerDivisorPart)
{
    struct Case {
        Complex z, w, expected;
    };
    const Case cases[] = {
        {{1, 1}, {1, 1}, {1, 0}},
        {{1, 2}, {3, 4}, {11.0 / 25, 2.0 / 25}},
        {{1, 2}, {4, 3}, {10.0 / 25, 5.0 / 25}},
        {{-3, 0}, {0, 2}, {0, 1.5}},
        {{6, 0}, {2, 0}, {3, 0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(isNear(c.z / c.w, toStd(c.z) / toStd(c.w), 1e-15))
            << c.z.description() << " / " << c.w.description();
    for (const Case& c : cases)
        EXPECT_EQ(c.z / c.w, c.expected);
}

TEST(Complex, DivisionByZeroGivesNotANumberWithoutFailing)
{
    for (const Complex z : {Complex(1, 0), Complex(1, 2)}) {
        // The ratio of the divisor's parts is 0 / 0, and that NaN spreads to both parts of the
        // quotient.
        const Complex q = z / Complex(0, 0);
        EXPECT_TRUE(std::isnan(q.real)) << z.description();
        EXPECT_TRUE(std::isnan(q.imag)) << z.description();
    }
}

TEST(Complex, DivisionNearTheTopOfTheRangeDoesNotOverflow)
{
    // The textbook formula squares the divisor and overflows to infinity here.
    const Complex cases[][2] = {
        {{1e300, 1e300}, {1e300, 1e300}},
        {{1e300, -2e300}, {3e300, 1e300}},
        {{1e-300, 1e300}, {2e300, 1e-300}},
        {{1, 1}, {1e300, 1e300}},
    };
    for (const auto& c : cases) {
        const Complex q = c[0] / c[1];
        EXPECT_TRUE(std::isfinite(q.real) && std::isfinite(q.imag)) << q.description();
        // (z / w) * w comes back to z, relative to z.
        const Complex back = q * c[1];
        // Both sides are divided by the modulus of z, which makes 1e-14 a relative bound. This
        // also needs abs() to avoid squaring 1e300.
        EXPECT_NEAR(back.real / c[0].abs(), c[0].real / c[0].abs(), 1e-14);
        EXPECT_NEAR(back.imag / c[0].abs(), c[0].imag / c[0].abs(), 1e-14);
    }
    EXPECT_TRUE(isNear(Complex(1, 1) / Complex(1e300, 1e300), {1e-300, 0}, 1e-14));
}

TEST(Complex, SquareRootOnAndOffTheCut)
{
    EXPECT_EQ(Complex(-4, 0).sqrt(), Complex(0, 2));
    // A negative zero does not select the lower side of the cut here, whereas std::sqrt would
    // return -2i. Only a truly negative imaginary part, however small, flips the sign.
    EXPECT_EQ(Complex::sqrt(Complex(-4, -0.0)), Complex(0, 2));
    EXPECT_LT(Complex(-4, -1e-300).sqrt().imag, 0);
    EXPECT_EQ(Complex(0, 0).sqrt(), Complex(0, 0));
    EXPECT_EQ(Complex(9, 0).sqrt(), Complex(3, 0));
    for (const Complex z : {Complex(3, 4), Complex(-3, 4), Complex(-3, -4), Complex(1e-3, -7), Complex(2.5, 0.1)})
        EXPECT_TRUE(isNear(z.sqrt(), std::sqrt(toStd(z)), 1e-12)) << z.description();
}

TEST(Complex, ElementaryFunctionsMatchTheStandardLibraryOffTheCuts)
{
    // The standard functions are overloaded templates, so lambdas are used to pick the complex
    // version. The inverse hyperbolic cosine is left out because it departs from the standard
    // value in the left half-plane and has its own test.
    const ElementaryFunction functions[] = {
        {"exp", Complex::exp, [](auto z) { return std::exp(z); }},
        {"log", Complex::log, [](auto z) { return std::log(z); }},
        {"sin", Complex::sin, [](auto z) { return std::sin(z); }},
        {"cos", Complex::cos, [](auto z) { return std::cos(z); }},
        {"tan", Complex::tan, [](auto z) { return std::tan(z); }},
        {"asin", Complex::asin, [](auto z) { return std::asin(z); }},
        {"acos", Complex::acos, [](auto z) { return std::acos(z); }},
        {"atan", Complex::atan, [](auto z) { return std::atan(z); }},
        {"sinh", Complex::sinh, [](auto z) { return std::sinh(z); }},
        {"cosh", Complex::cosh, [](auto z) { return std::cosh(z); }},
        {"tanh", Complex::tanh, [](auto z) { return std::tanh(z); }},
        {"asinh", Complex::asinh, [](auto z) { return std::asinh(z); }},
        {"atanh", Complex::atanh, [](auto z) { return std::atanh(z); }},
    };
    // Every quadrant, away from the real and imaginary axes where the cuts of the inverse
    // functions lie.
    const Complex points[] = {{0.3, 0.4}, {-0.7, 0.2}, {-0.5, -0.6}, {0.8, -0.3}, {1.7, 2.1}, {-2.2, 1.3}, {0.1, -2.5}};
    for (const ElementaryFunction& f : functions)
        for (const Complex z : points)
            EXPECT_TRUE(isNear(f.ours(z), f.reference(toStd(z)), 1e-12)) << f.name << " at " << z.description();
}

TEST(Complex, InverseHyperbolicCosineFollowsItsFormula)
{
    // log(z + sqrt(z² - 1)) is the principal value in the right half-plane; in the left one it
    // is the other root of cosh w = z, the negated principal value.
    for (const Complex z : {Complex(0.3, 0.4), Complex(0.8, -0.3), Complex(1.7, 2.1), Complex(0.1, -2.5)})
        EXPECT_TRUE(isNear(Complex::acosh(z), std::acosh(toStd(z)), 1e-12)) << z.description();
    for (const Complex z : {Complex(-0.7, 0.2), Complex(-0.5, -0.6), Complex(-2.2, 1.3)}) {
        EXPECT_TRUE(isNear(Complex::acosh(z), -std::acosh(toStd(z)), 1e-12)) << z.description();
        // cosh is even, so the negated value is just as valid an inverse and the round trip still
        // returns z.
        EXPECT_TRUE(isNear(Complex::cosh(Complex::acosh(z)), toStd(z), 1e-12)) << z.description();
    }
}

TEST(Complex, IdentitiesHold)
{
    const Complex points[] = {{0.3, 0.4}, {-2, 5}, {1e-3, -1e3}, {123.5, -0.25}, {-7, -7}};
    for (const Complex z : points) {
        for (const Complex w : points) {
            const Complex back = (z / w) * w;
            EXPECT_TRUE(isNear(back, toStd(z), 1e-13)) << z.description() << " / " << w.description();
        }
        // A rounding error in the logarithm becomes a relative error after exp. The round trip is
        // therefore limited to moduli below 100, which leaves out (1e-3, -1e3) and (123.5, -0.25).
        if (z.abs() < 100) {
            EXPECT_TRUE(isNear(Complex::exp(Complex::log(z)), toStd(z), 1e-13)) << z.description();
        }
        EXPECT_TRUE(isNear(z.sqrt() * z.sqrt(), toStd(z), 1e-13)) << z.description();
    }
}

TEST(Complex, PowerHasExactCasesBeforeTheLogarithm)
{
    EXPECT_EQ(Complex::pow(Complex(0, 0), Complex(0, 0)), Complex(1, 0));
    const Complex z(0.1, -0.7);
    const Complex same = Complex::pow(z, Complex(1, 0));
    // An exponent of 1 must hand z back bit for bit, which a detour through log and exp could not
    // promise.
    EXPECT_TRUE(sameBits(same.real, z.real) && sameBits(same.imag, z.imag));
    // Squaring is exact too: 9 - 16 = -7 and 2 * 3 * 4 = 24.
    EXPECT_EQ(Complex::pow(Complex(3, 4), Complex(2, 0)), Complex(-7, 24));
    // An exponent of 3 has no exact case, so zero goes through its infinite logarithm and ends as
    // NaN in both parts.
    const Complex zeroCubed = Complex::pow(Complex(0, 0), Complex(3, 0));
    EXPECT_TRUE(std::isnan(zeroCubed.real) && std::isnan(zeroCubed.imag));
    EXPECT_TRUE(isNear(Complex::pow(Complex(1.5, -0.5), Complex(0.3, 0.7)),
                       std::pow(std::complex<double>(1.5, -0.5), std::complex<double>(0.3, 0.7)), 1e-12));
    Complex y(2, 0);
    // The macro binds y by reference, so the comparison sees y after the call has changed it.
    EXPECT_EQ(powInPlace(y, Complex(3, 0)), y);
    EXPECT_TRUE(isNear(y, {8, 0}, 1e-14));
}

TEST(Complex, ModulusAndArgumentCanBeSet)
{
    Complex z(3, 4);
    z.setAbs(10);
    // The modulus goes from 5 to 10, so both parts are doubled and the direction is kept.
    EXPECT_TRUE(isNear(z, {6, 8}, 1e-15));
    Complex w(0, 2);
    w.setArg(0);
    EXPECT_EQ(w, Complex(2, 0));
    Complex zero;
    zero.setAbs(1);
    // Zero has no direction to scale along, so setting its modulus gives NaN rather than a guessed
    // angle.
    EXPECT_TRUE(std::isnan(zero.real));
    EXPECT_TRUE(Complex::fromPolar(2, M_PI / 2).isSimilarTo(Complex(0, 2)));
    // norm() is the modulus itself, unlike std::norm, which would return the square, 25.
    EXPECT_EQ(Complex(3, 4).norm(), 5);
    EXPECT_DOUBLE_EQ(Complex(0, 1).arg(), M_PI / 2);
}

TEST(Complex, TolerantComparisons)
{
    EXPECT_TRUE(Complex(1, 4e-7).isReal());
    EXPECT_FALSE(Complex(1, 6e-7).isReal());
    EXPECT_TRUE(Complex(4e-7, 1).isImaginary());
    EXPECT_FALSE(Complex(6e-7, 1).isImaginary());
    // The two points are about 0.071 apart, within 0.1; in the next check they are 0.2 apart.
    EXPECT_TRUE(Complex(1, 1).overlap(Complex(1.05, 0.95), 0.1));
    EXPECT_FALSE(Complex(1, 1).overlap(Complex(1, 1.2), 0.1));
    EXPECT_FALSE(Complex(notANumber, 0).isSimilarTo(Complex(notANumber, 0)));
    EXPECT_FALSE(Complex(notANumber, 0) == Complex(notANumber, 0));
}

TEST(Complex, SignsOfZeroAndTheHash)
{
    const Complex conjugate = Complex(1, 0).conj();
    EXPECT_TRUE(std::signbit(conjugate.imag));
    EXPECT_TRUE(Complex(0, 0) == Complex(-0.0, -0.0));
    // Values that compare equal must hash alike, although the bits of 0.0 and -0.0 differ.
    // Otherwise the set below would keep both zeros and hold three entries in place of two.
    EXPECT_EQ(Complex(0, 0).hashValue(), Complex(-0.0, -0.0).hashValue());
    std::unordered_set<Complex> set{Complex(1, 2), Complex(1, 2), Complex(-0.0, 0), Complex(0, -0.0)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Complex, TextForm)
{
    EXPECT_EQ(Complex(1, -2).description(), "(+1.0 -2.0i)");
    EXPECT_EQ(Complex(0, 0).description(), "(+0.0 +0.0i)");
    // The sign is printed from the sign bit, so a negative zero stays visible in the text.
    EXPECT_EQ(Complex(-0.0, 0).description(), "(-0.0 +0.0i)");
    EXPECT_EQ(Complex(-0.5, -0.25).description(), "(-0.5 -0.25i)");
}

TEST(Complex, MixedOperatorsAndConversions)
{
    EXPECT_EQ(Complex(1, 2) + 3.0, Complex(4, 2));
    EXPECT_EQ(3.0 - Complex(1, 2), Complex(2, -2));
    EXPECT_EQ(2.0 * Complex(1, 2), Complex(2, 4));
    EXPECT_EQ(Complex(2, 4) / 2.0, Complex(1, 2));
    EXPECT_EQ(1.0 / Complex(0, 1), Complex(0, -1));
    Complex z(1, 1);
    z += Complex(1, 1);
    z *= 2.0;
    z -= 1.0;
    // A real operand shifts only the real part but scales both: (2, 2) becomes (4, 4) and then (3,
    // 4).
    EXPECT_EQ(z, Complex(3, 4));
    EXPECT_EQ(Complex::realsToComplex({1, -2}), (std::vector<Complex>{{1, 0}, {-2, 0}}));
    // Halves round away from zero, so -2.5 gives -3; rounding to even would give -2.
    EXPECT_EQ(Complex(2.6, -2.5).round(), Complex(3, -3));
    // The argument counts the decimals kept, and the cut goes towards zero: -2.567 becomes -2.56,
    // where rounding down would give -2.57.
    EXPECT_EQ(Complex(2.567, -2.567).truncate(2), Complex(2.56, -2.56));
}
