/*
 * Does arithmetic, calculus and evaluation on lists of complex coefficients. Loops that write
 * through setCoeff leave the padding and trimming of the list to it, so they can work by degree
 * alone. Code that writes elements directly must keep the top free of zeros itself. Results built
 * from a copy keep that operand's root settings, while those started from an empty polynomial
 * carry the defaults.
 */
#include "OrbelFoundation/Core/Sources/Bezier/Polynomial.h"

#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"

#include <algorithm>

namespace OF = OrbelFoundation;

Polynomial::Polynomial(std::vector<Complex> orderedCoeffs) : coeffs(std::move(orderedCoeffs))
{
    trimTop();
}

Polynomial::Polynomial(std::initializer_list<Complex> orderedCoeffs) : coeffs(orderedCoeffs)
{
    trimTop();
}

const Polynomial& Polynomial::zeroPolynomial()
{
    static const Polynomial zero;
    return zero;
}

void Polynomial::trimTop()
{
    // The comparison is exact, so a top of 1e-30 stays and still counts toward the degree.
    while (!coeffs.empty() && coeffs.back() == Complex::zero())
        coeffs.pop_back();
}

Int Polynomial::degree() const
{
    // The cast comes before the subtraction because the unsigned size of an empty list would wrap;
    // here it gives -1, which max lifts to 0.
    return std::max<Int>(0, static_cast<Int>(coeffs.size()) - 1);
}

bool Polynomial::isNormalized() const
{
    return coeffs.empty() || coeffs.back() == Complex::one();
}

Complex Polynomial::coeffForDegree(Int degree) const
{
    // The degree must not be negative, since only the upper end is tested.
    return degree < static_cast<Int>(coeffs.size()) ? coeffs[static_cast<std::size_t>(degree)] : Complex::zero();
}

void Polynomial::setCoeff(const Complex& coeff, Int degree)
{
    const auto count = static_cast<Int>(coeffs.size());
    if (degree < count) {
        coeffs[static_cast<std::size_t>(degree)] = coeff;
        // A zero below the top is an ordinary gap, so an inner write never shortens the list.
        if (degree == count - 1)
            trimTop();
        return;
    }
    // The degree is at least count here, so the resize never cuts: writing c at degree 3 of {5}
    // gives {5, 0, 0, c}.
    coeffs.resize(static_cast<std::size_t>(degree), Complex::zero());
    coeffs.push_back(coeff);
}

const Polynomial& Polynomial::minDegree(const Polynomial& a, const Polynomial& b)
{
    // On equal degrees both this and maxDegree answer a. The result refers to an argument and is
    // valid no longer than it.
    return a.degree() <= b.degree() ? a : b;
}

const Polynomial& Polynomial::maxDegree(const Polynomial& a, const Polynomial& b)
{
    return a.degree() >= b.degree() ? a : b;
}

void Polynomial::adjust(CGFloat tolerance)
{
    // These writes go straight to the elements, because setCoeff could pop the list while the loop
    // walks it.
    for (Complex& c : coeffs)
        if (c.overlap(Complex::zero(), tolerance))
            c = Complex::zero();
    trimTop();
}

Polynomial Polynomial::adjusted(CGFloat tolerance) const
{
    Polynomial copy = *this;
    copy.adjust(tolerance);
    return copy;
}

void Polynomial::normalizeInPlace()
{
    if (coeffs.empty() || coeffs.back() == Complex::one())
        return;
    // Copied first, since the next write replaces it. The new top is set to 1 outright rather than
    // divided, so rounding cannot upset the exact test in isNormalized.
    const Complex lead = coeffs.back();
    const Int top = degree();
    setCoeff(Complex::one(), top);
    for (Int k = top - 1; k >= 0; --k)
        setCoeff(coeffForDegree(k) / lead, k);
}

Polynomial Polynomial::normalized() const
{
    Polynomial copy = *this;
    copy.normalizeInPlace();
    return copy;
}

Complex Polynomial::evaluateReal(CGFloat x) const
{
    Complex acc;
    // From the top down, {1, 2, 3} at x = 2 runs through 3, 8 and 17.
    for (auto k = coeffs.rbegin(); k != coeffs.rend(); ++k)
        acc = acc * x + *k;
    return acc;
}

Complex Polynomial::evaluateComplex(const Complex& z) const
{
    Complex acc;
    for (auto k = coeffs.rbegin(); k != coeffs.rend(); ++k)
        acc = acc * z + *k;
    return acc;
}

Polynomial Polynomial::derivate() const
{
    Polynomial result;
    // Starting at the top lets the first write set the full length: {1, 2, 3} writes 6 at degree
    // 1, then 2 at degree 0, giving {2, 6}.
    for (Int k = static_cast<Int>(coeffs.size()) - 1; k >= 1; --k)
        result.setCoeff(coeffForDegree(k) * OrbelFoundation::toCGFloat(k), k - 1);
    return result;
}

Polynomial Polynomial::integrate() const
{
    Polynomial result;
    // The first write also pads in the zero constant: {2, 6} writes 3 at degree 2, then 2 at
    // degree 1, giving {0, 2, 3}.
    for (Int k = static_cast<Int>(coeffs.size()); k >= 1; --k)
        result.setCoeff(coeffForDegree(k - 1) / OrbelFoundation::toCGFloat(k), k);
    return result;
}

CGFloat Polynomial::cauchyBounds() const
{
    CGFloat bound = 1;
    for (const Complex& c : coeffs) {
        const CGFloat m = c.abs();
        bound = m < bound ? bound : m;
    }
    return bound;
}

std::string Polynomial::readableFormat() const
{
    // A constant shows its own value, the zero polynomial the complex zero.
    if (coeffs.size() < 2)
        return coeffForDegree(0).description();
    std::string text;
    for (std::size_t k = 0; k < coeffs.size(); ++k)
        text += " + " + coeffs[k].description() + " x^" + std::to_string(k);
    text.erase(0, 1);
    return text;
}

Polynomial operator+(const Polynomial& a)
{
    return a;
}

Polynomial operator-(const Polynomial& a)
{
    Polynomial result = a;
    for (Complex& c : result.coeffs)
        c = -c;
    return result;
}

Polynomial operator+(const Polynomial& a, const Polynomial& b)
{
    // The operand of higher degree, or b on a tie, supplies the root settings. Tops that cancel
    // are trimmed by the last write: {1, 2} + {1, -2} gives {2}.
    const bool aIsHigher = a.degree() > b.degree();
    Polynomial result = aIsHigher ? a : b;
    const Polynomial& other = aIsHigher ? b : a;
    for (Int k = 0; k < static_cast<Int>(other.coeffs.size()); ++k)
        result.setCoeff(result[k] + other[k], k);
    return result;
}

Polynomial operator-(const Polynomial& a, const Polynomial& b)
{
    // The copy matters only for its root settings, since each coefficient is overwritten below.
    Polynomial result = a.degree() > b.degree() ? a : b;
    const Int count = static_cast<Int>(std::max(a.coeffs.size(), b.coeffs.size()));
    // Every write lands inside the list, so the last one trims the zeros left at the top.
    result.coeffs.resize(static_cast<std::size_t>(count));
    for (Int k = 0; k < count; ++k)
        result.setCoeff(a[k] - b[k], k);
    return result;
}

Polynomial& operator+=(Polynomial& a, const Polynomial& b)
{
    // A trim midway does no harm, as a later write pads again: {1, 1} += {1, -1, 2} passes through
    // {2} and ends as {2, 0, 2}.
    for (Int k = 0; k < static_cast<Int>(b.coeffs.size()); ++k)
        a.setCoeff(a[k] + b[k], k);
    return a;
}

Polynomial& operator-=(Polynomial& a, const Polynomial& b)
{
    for (Int k = 0; k < static_cast<Int>(b.coeffs.size()); ++k)
        a.setCoeff(a[k] - b[k], k);
    return a;
}

Polynomial operator*(const Polynomial& a, const Polynomial& b)
{
    Polynomial result;
    // Terms of equal degree add up in place: {1, 1} * {-1, 1} goes from {-1, 1} to {-1} when
    // degree 1 cancels, then to {-1, 0, 1}.
    for (Int i = 0; i < static_cast<Int>(a.coeffs.size()); ++i)
        for (Int j = 0; j < static_cast<Int>(b.coeffs.size()); ++j)
            result.setCoeff(result[i + j] + a[i] * b[j], i + j);
    return result;
}

Polynomial& operator*=(Polynomial& a, const Polynomial& b)
{
    // The assignment replaces the root settings of a too, with the defaults of the product.
    a = a * b;
    return a;
}

Polynomial operator*(const Polynomial& a, const Complex& c)
{
    if (c == Complex::one())
        return a;
    Polynomial result = a;
    // Scaling by zero would leave a list of zeros with a false degree, so the list is emptied; the
    // root settings stay.
    if (c == Complex::zero()) {
        result.coeffs.clear();
        return result;
    }
    for (Complex& k : result.coeffs)
        k = k * c;
    return result;
}

Polynomial operator*(const Complex& c, const Polynomial& a)
{
    return a * c;
}

Polynomial& operator*=(Polynomial& a, const Complex& c)
{
    a = a * c;
    return a;
}

Polynomial operator/(const Polynomial& a, const Complex& c)
{
    if (c == Complex::one())
        return a;
    Polynomial result = a;
    for (Complex& k : result.coeffs)
        k = k / c;
    return result;
}

Polynomial operator/(const Complex& c, const Polynomial& a)
{
    return a / c;
}

Polynomial& operator/=(Polynomial& a, const Complex& c)
{
    a = a / c;
    return a;
}
