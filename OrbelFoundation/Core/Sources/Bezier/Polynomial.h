#pragma once

#include "OrbelFoundation/Core/Sources/Bezier/Complex.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A polynomial in one variable with complex coefficients, lowest degree first. The top of the
// coefficient list holds no exact zero (the zero polynomial has no coefficients at all), except
// when a caller writes a zero above the top through setCoeff. The two root settings travel with
// the value and steer the root searches.
struct Polynomial {
    std::vector<Complex> coeffs;
    Int rootsPlaces = DefaultSimilarityPlaces;
    Int rootsMaxIterations = DefaultSolverMaxIterations;

    Polynomial() = default;
    // Exact zeros are removed from the top; near-zeros stay (see adjust).
    explicit Polynomial(std::vector<Complex> orderedCoeffs);
    Polynomial(std::initializer_list<Complex> orderedCoeffs);

    static const Polynomial& zeroPolynomial();

    // At least 0: the zero polynomial and a constant both have degree 0.
    Int degree() const;
    bool isNormalized() const;
    // (0, 0) above the top.
    Complex coeffForDegree(Int degree) const;
    Complex operator[](Int degree) const { return coeffForDegree(degree); }
    // Writing at the top removes the zeros it leaves there; writing above the top appends
    // (padding with zeros) and removes nothing, even a zero.
    void setCoeff(const Complex& coeff, Int degree);

    static const Polynomial& minDegree(const Polynomial& a, const Polynomial& b);
    static const Polynomial& maxDegree(const Polynomial& a, const Polynomial& b);

    // Coefficients within the tolerance of zero become zero, then the top is trimmed.
    void adjust(CGFloat tolerance = DefaultOverlapTolerance);
    Polynomial adjusted(CGFloat tolerance = DefaultOverlapTolerance) const;
    // Top coefficient 1; the zero polynomial is left alone.
    void normalizeInPlace();
    Polynomial normalized() const;

    // Horner's scheme.
    Complex evaluateReal(CGFloat x) const;
    Complex evaluateComplex(const Complex& z) const;
    Polynomial derivate() const;
    // Constant term 0.
    Polynomial integrate() const;
    // max(1, largest coefficient modulus): the starting spread of the root search.
    CGFloat cauchyBounds() const;

    // " + (c0) x^0 + (c1) x^1 ..." without the leading blank.
    // A constant, and the zero polynomial, show their one value.
    std::string readableFormat() const;
    std::string description() const { return "Polynomial(" + readableFormat() + ")"; }

    auto begin() const { return coeffs.begin(); }
    auto end() const { return coeffs.end(); }

    // Coefficient lists only; the root settings are not compared.
    friend bool operator==(const Polynomial& a, const Polynomial& b) { return a.coeffs == b.coeffs; }

    // --- Roots ---------------------------------------------------------------------------

    // The roots one by one: Muller's method on what remains after dividing out the roots found
    // so far, the last root from the linear formula. A polynomial of degree n gives n roots.
    class ComplexRoots;
    // The real parts of the roots that are real at rootsPlaces decimals.
    class RealRoots;
    ComplexRoots enumerateComplexRoots() const;
    RealRoots enumerateRealRoots() const;
    std::vector<Complex> computeComplexRoots() const;
    std::vector<CGFloat> computeRealRoots() const;
    // ((B, 0), (0, 0), (-B, 0)) with B the Cauchy bound.
    struct MullerValues {
        Complex z0, z1, z2;
    };
    MullerValues mullerValues() const;
    // -c0 / c1; nothing for fewer than two coefficients.
    std::optional<Complex> linearRoot() const;
    // All roots at once; first: whether the iteration converged within rootsMaxIterations.
    std::pair<bool, std::vector<Complex>> durandKernerRoots() const;

private:
    void trimTop();
};

Polynomial operator+(const Polynomial& a);
Polynomial operator-(const Polynomial& a);
Polynomial operator+(const Polynomial& a, const Polynomial& b);
Polynomial operator-(const Polynomial& a, const Polynomial& b);
Polynomial& operator+=(Polynomial& a, const Polynomial& b);
Polynomial& operator-=(Polynomial& a, const Polynomial& b);
// The product carries the default root settings.
Polynomial operator*(const Polynomial& a, const Polynomial& b);
Polynomial& operator*=(Polynomial& a, const Polynomial& b);
Polynomial operator*(const Polynomial& a, const Complex& c);
Polynomial operator*(const Complex& c, const Polynomial& a);
Polynomial& operator*=(Polynomial& a, const Complex& c);
Polynomial operator/(const Polynomial& a, const Complex& c);
// The same as a / c.
Polynomial operator/(const Complex& c, const Polynomial& a);
Polynomial& operator/=(Polynomial& a, const Complex& c);
