#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"

#include <cstddef>
#include <string>
#include <vector>

// A complex number as a plain value. Every function is a closed formula over the real
// functions: infinities and NaN are not special-cased, they propagate through the formulas.
struct Complex {
    CGFloat real = 0;
    CGFloat imag = 0;

    constexpr Complex() = default;
    // A plain number stands for (value, 0).
    constexpr Complex(CGFloat real) : real(real) {}
    constexpr Complex(CGFloat real, CGFloat imag) : real(real), imag(imag) {}
    static constexpr Complex fromImag(CGFloat imag) { return {0, imag}; }
    static Complex fromPolar(CGFloat abs, CGFloat arg);
    static std::vector<Complex> realsToComplex(const std::vector<CGFloat>& reals);

    static constexpr Complex i() { return {0, 1}; }
    static constexpr Complex zero() { return {0, 0}; }
    static constexpr Complex one() { return {1, 0}; }

    // The modulus.
    CGFloat abs() const;
    // Keeps the argument; a zero number gets NaN parts.
    void setAbs(CGFloat modulus);
    CGFloat arg() const;
    // Keeps the modulus.
    void setArg(CGFloat argument);
    CGFloat norm() const { return abs(); }
    // The imaginary sign always flips, also for 0 and NaN.
    constexpr Complex conj() const { return {real, -imag}; }

    // The imaginary part rounds to 0 at the given decimal places.
    bool isReal(Int places = DefaultSimilarityPlaces) const;
    bool isImaginary(Int places = DefaultSimilarityPlaces) const;
    bool overlap(const Complex& other, CGFloat tolerance = DefaultOverlapTolerance) const;
    bool isSimilarTo(const Complex& other, Int places = DefaultSimilarityPlaces) const;

    Complex round() const;
    Complex round(Int places) const;
    Complex truncate(Int places) const;

    // Principal root, cut along the negative real axis; the sign of a zero imaginary part does
    // not move the result off the upper side: sqrt(-4, -0) is (0, 2).
    Complex sqrt() const;

    // Equal numbers hash alike, 0 and -0 included.
    std::size_t hashValue() const;
    // "(+1.0 -2.0i)": a plus sign only when the part's sign bit is clear.
    std::string description() const;

    friend constexpr bool operator==(const Complex& a, const Complex& b)
    {
        return a.real == b.real && a.imag == b.imag;
    }

    static Complex sqrt(const Complex& z) { return z.sqrt(); }
    // Exact cases first (w equal to 0, 1 or 2), the logarithm otherwise.
    static Complex pow(const Complex& z, const Complex& w);
    static Complex exp(const Complex& z);
    static Complex log(const Complex& z);
    static Complex cos(const Complex& z);
    static Complex sin(const Complex& z);
    static Complex tan(const Complex& z);
    static Complex atan(const Complex& z);
    static Complex asin(const Complex& z);
    static Complex acos(const Complex& z);
    static Complex sinh(const Complex& z);
    static Complex cosh(const Complex& z);
    static Complex tanh(const Complex& z);
    static Complex asinh(const Complex& z);
    static Complex acosh(const Complex& z);
    static Complex atanh(const Complex& z);
};

inline constexpr Complex operator+(const Complex& z)
{
    return z;
}
inline constexpr Complex operator-(const Complex& z)
{
    return {-z.real, -z.imag};
}
inline constexpr Complex operator+(const Complex& z, const Complex& w)
{
    return {z.real + w.real, z.imag + w.imag};
}
inline constexpr Complex operator+(const Complex& z, CGFloat x)
{
    return {z.real + x, z.imag + 0};
}
inline constexpr Complex operator+(CGFloat x, const Complex& z)
{
    return {x + z.real, 0 + z.imag};
}
inline constexpr Complex operator-(const Complex& z, const Complex& w)
{
    return {z.real - w.real, z.imag - w.imag};
}
inline constexpr Complex operator-(const Complex& z, CGFloat x)
{
    return {z.real - x, z.imag};
}
inline constexpr Complex operator-(CGFloat x, const Complex& z)
{
    return {x - z.real, 0 - z.imag};
}
inline constexpr Complex operator*(const Complex& z, const Complex& w)
{
    return {z.real * w.real - z.imag * w.imag, z.imag * w.real + z.real * w.imag};
}
inline constexpr Complex operator*(const Complex& z, CGFloat x)
{
    return {z.real * x, z.imag * x};
}
inline constexpr Complex operator*(CGFloat x, const Complex& z)
{
    return {z.real * x, z.imag * x};
}
// Smith's scaled division: the divisor's parts are never squared, so parts near 1e300 do not
// overflow. Dividing by zero gives NaN parts.
inline Complex operator/(const Complex& z, const Complex& w)
{
    const CGFloat a = z.real, b = z.imag, c = w.real, d = w.imag;
    if ((c < 0 ? -c : c) < (d < 0 ? -d : d)) {
        const CGFloat r = c / d;
        const CGFloat den = c * r + d;
        return {(a * r + b) / den, (b * r - a) / den};
    }
    const CGFloat r = d / c;
    const CGFloat den = d * r + c;
    return {(b * r + a) / den, (b - a * r) / den};
}
inline constexpr Complex operator/(const Complex& z, CGFloat x)
{
    return {z.real / x, z.imag / x};
}
inline Complex operator/(CGFloat x, const Complex& z)
{
    return Complex(x, 0) / z;
}

inline constexpr Complex& operator+=(Complex& z, const Complex& w)
{
    z = z + w;
    return z;
}
inline constexpr Complex& operator+=(Complex& z, CGFloat x)
{
    z.real += x;
    return z;
}
inline constexpr Complex& operator-=(Complex& z, const Complex& w)
{
    z = z - w;
    return z;
}
inline constexpr Complex& operator-=(Complex& z, CGFloat x)
{
    z.real -= x;
    return z;
}
inline constexpr Complex& operator*=(Complex& z, const Complex& w)
{
    z = z * w;
    return z;
}
inline constexpr Complex& operator*=(Complex& z, CGFloat x)
{
    z = z * x;
    return z;
}
inline Complex& operator/=(Complex& z, const Complex& w)
{
    z = z / w;
    return z;
}
inline constexpr Complex& operator/=(Complex& z, CGFloat x)
{
    z = z / x;
    return z;
}
// The power operator `z **= w`: stores the power and hands it back.
inline Complex powInPlace(Complex& z, const Complex& w)
{
    z = Complex::pow(z, w);
    return z;
}

template <>
struct std::hash<Complex> {
    std::size_t operator()(const Complex& z) const noexcept { return z.hashValue(); }
};
