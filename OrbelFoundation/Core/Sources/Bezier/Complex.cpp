/*
 * Computes complex functions from real ones, working on the two parts. The trigonometric functions
 * are built from exponentials of iz, the hyperbolic ones from exponentials of z, and the inverses
 * from log() and squareRoot(). Branches therefore follow from two choices: atan2 for the argument
 * and signOf() for the root's imaginary part.
 */
#include "OrbelFoundation/Core/Sources/Bezier/Complex.h"

#include "OrbelFoundation/Core/Sources/Geometry/Double+Description.h"
#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace OF = OrbelFoundation;

namespace {

// 1 for x >= 0 (either zero included), -1 otherwise (NaN included).
CGFloat signOf(CGFloat x)
{
    return x >= 0 ? 1.0 : -1.0;
}

// Takes the half-angle form of the root: for (3, 4) the modulus is 5, the parts are sqrt(4) and
// sqrt(1), and the result is (2, 1). The sign of y goes to the imaginary part, so the real part is
// not negative.
Complex squareRoot(CGFloat x, CGFloat y)
{
    const CGFloat r = OF::hypot(x, y);
    return {OF::sqrt((r + x) * 0.5), signOf(y) * OF::sqrt((r - x) * 0.5)};
}

Complex square(const Complex& z)
{
    return {z.real * z.real - z.imag * z.imag, z.real * z.imag + z.real * z.imag};
}

// e^(iz) and e^(-iz), with i·z formed as the complex product.
Complex expI(const Complex& z)
{
    return Complex::exp(Complex::i() * z);
}
Complex expMinusI(const Complex& z)
{
    return Complex::exp(-(Complex::i() * z));
}

Complex expMinus(const Complex& z)
{
    const CGFloat e = OF::exp(-z.real);
    return {e * OF::cos(-z.imag), e * OF::sin(-z.imag)};
}

std::uint64_t bitsCountingMinusZeroAsZero(CGFloat x)
{
    // 0 and -0 compare equal but differ in their bits, so both must map to one pattern before
    // hashing.
    return x == 0 ? 0 : std::bit_cast<std::uint64_t>(x);
}

std::string signedText(CGFloat x)
{
    // Tests the sign bit rather than x < 0, so that -0 gets no plus sign.
    return (std::signbit(x) ? "" : "+") + OF::doubleDescription(x);
}

} // namespace

Complex Complex::fromPolar(CGFloat abs, CGFloat arg)
{
    return {abs * OF::cos(arg), abs * OF::sin(arg)};
}

std::vector<Complex> Complex::realsToComplex(const std::vector<CGFloat>& reals)
{
    std::vector<Complex> result;
    result.reserve(reals.size());
    for (const CGFloat x : reals)
        result.emplace_back(x, 0);
    return result;
}

CGFloat Complex::abs() const
{
    return OF::hypot(real, imag);
}

void Complex::setAbs(CGFloat modulus)
{
    // One common factor keeps the direction: (3, 4) set to modulus 10 is scaled by 2 to (6, 8).
    const CGFloat k = modulus / OF::hypot(real, imag);
    real *= k;
    imag *= k;
}

CGFloat Complex::arg() const
{
    return OF::atan2(imag, real);
}

void Complex::setArg(CGFloat argument)
{
    // The modulus must be taken before real is overwritten, since it needs both old parts.
    const CGFloat r = OF::hypot(real, imag);
    real = OF::cos(argument) * r;
    imag = OF::sin(argument) * r;
}

bool Complex::isReal(Int places) const
{
    return OF::isSimilarTo(imag, 0.0, places);
}
bool Complex::isImaginary(Int places) const
{
    return OF::isSimilarTo(real, 0.0, places);
}

bool Complex::overlap(const Complex& other, CGFloat tolerance) const
{
    // Each part is held to the tolerance on its own; the modulus of the difference is not
    // measured.
    return OF::overlap(real, other.real, tolerance) && OF::overlap(imag, other.imag, tolerance);
}

bool Complex::isSimilarTo(const Complex& other, Int places) const
{
    return OF::isSimilarTo(real, other.real, places) && OF::isSimilarTo(imag, other.imag, places);
}

Complex Complex::round() const
{
    return {OF::round(real), OF::round(imag)};
}
Complex Complex::round(Int places) const
{
    return {OF::round(real, places), OF::round(imag, places)};
}
Complex Complex::truncate(Int places) const
{
    return {OF::truncate(real, places), OF::truncate(imag, places)};
}

Complex Complex::sqrt() const
{
    return squareRoot(real, imag);
}

std::size_t Complex::hashValue() const
{
    const std::uint64_t r = bitsCountingMinusZeroAsZero(real);
    const auto i = static_cast<std::int64_t>(bitsCountingMinusZeroAsZero(imag));
    // The upper 32 bits of real stay in place and those of imag move down. The shift is signed, so
    // a negative imaginary part also sets the whole upper half. Numbers differing only in low bits
    // share a hash, and equality tells them apart.
    return static_cast<std::size_t>((r & 0xFFFF'FFFF'0000'0000ULL) | static_cast<std::uint64_t>(i >> 32));
}

std::string Complex::description() const
{
    return "(" + signedText(real) + " " + signedText(imag) + "i)";
}

Complex Complex::pow(const Complex& z, const Complex& w)
{
    // Tested before the logarithm, so a zero base to the power 0 gives 1.
    if (w == Complex(0))
        return one();
    if (w == Complex(1))
        return z;
    if (w == Complex(2))
        return square(z);
    // Multiplies log(z) by w, then takes the exponential. For i to the power 3, the logarithm (0,
    // π/2) becomes (0, 3π/2), giving about (0, -1).
    const Complex t = Complex(OF::log(OF::hypot(z.real, z.imag)), OF::atan2(z.imag, z.real)) * w;
    const CGFloat e = OF::exp(t.real);
    return {e * OF::cos(t.imag), e * OF::sin(t.imag)};
}

Complex Complex::exp(const Complex& z)
{
    const CGFloat e = OF::exp(z.real);
    return {e * OF::cos(z.imag), e * OF::sin(z.imag)};
}

Complex Complex::log(const Complex& z)
{
    return {OF::log(OF::hypot(z.real, z.imag)), OF::atan2(z.imag, z.real)};
}

Complex Complex::cos(const Complex& z)
{
    return (expI(z) + expMinusI(z)) * 0.5;
}

Complex Complex::sin(const Complex& z)
{
    // Dividing by 2i is the same as multiplying by -i/2, which is the factor formed here.
    return (expI(z) - expMinusI(z)) * (i() * Complex(-0.5));
}

Complex Complex::tan(const Complex& z)
{
    const Complex a = expI(z), b = expMinusI(z);
    // The halves of sine and cosine cancel, leaving only the i in the divisor.
    return (a - b) / (i() * (a + b));
}

Complex Complex::atan(const Complex& z)
{
    const Complex iz = i() * z;
    // For z = 1 the logarithms' arguments are -π/4 and π/4; their difference times i/2 gives π/4.
    return Complex(0, 0.5) * (log(1.0 - iz) - log(1.0 + iz));
}

Complex Complex::asin(const Complex& z)
{
    const Complex oneMinusSquare = 1.0 - square(z);
    // For z = 1 the root is 0, log(i) is (0, π/2), and the factor -i turns that into π/2.
    return -i() * log(i() * z + squareRoot(oneMinusSquare.real, oneMinusSquare.imag));
}

Complex Complex::acos(const Complex& z)
{
    const Complex oneMinusSquare = 1.0 - square(z);
    // For z = 0 the root is 1, log(-i) is (0, -π/2), and the factor i gives π/2.
    return i() * log(z - i() * squareRoot(oneMinusSquare.real, oneMinusSquare.imag));
}

Complex Complex::sinh(const Complex& z)
{
    return (exp(z) - expMinus(z)) * 0.5;
}
Complex Complex::cosh(const Complex& z)
{
    return (exp(z) + expMinus(z)) * 0.5;
}

Complex Complex::tanh(const Complex& z)
{
    const Complex a = exp(z), b = expMinus(z);
    // The common factor 0.5 of sinh and cosh cancels, so it is left out.
    return (a - b) / (a + b);
}

Complex Complex::asinh(const Complex& z)
{
    const Complex s = square(z) + 1.0;
    return log(z + squareRoot(s.real, s.imag));
}

Complex Complex::acosh(const Complex& z)
{
    const Complex s = square(z) - 1.0;
    return log(z + squareRoot(s.real, s.imag));
}

Complex Complex::atanh(const Complex& z)
{
    // For z = 0.5 the quotient is 3 and the result about 0.549. At z = 1 the divisor is zero and
    // the parts become NaN.
    const Complex l = log((1.0 + z) / (1.0 - z));
    return {l.real * 0.5, l.imag * 0.5};
}
