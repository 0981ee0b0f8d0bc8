/*
 * Finds polynomial roots in two ways. The lazy sequences find one root at a time with Muller's
 * method, divide it out, and go on with the smaller polynomial; the real sequence filters the
 * complex one, and the compute methods drain a sequence into a vector. durandKernerRoots instead
 * refines all roots together on its own copy. The source polynomial is not changed by either.
 */
#include "OrbelFoundation/Core/Sources/Bezier/Polynomial+Roots.h"

Polynomial::ComplexRoots::ComplexRoots(const Polynomial& polynomial)
    : working_(polynomial), solver_(polynomial.rootsMaxIterations, polynomial.rootsPlaces)
{
    // Division in next() relies on a leading coefficient of 1.
    if (!working_.isNormalized())
        working_.normalizeInPlace();
}

// The previous root is divided out at the start of the following call, so a caller who stops early
// does not pay for it. Later roots come from a polynomial reduced by approximate roots and inherit
// their error.
std::optional<Complex> Polynomial::ComplexRoots::next()
{
    if (lastRoot_) {
        // Synthetic division by (x - root); the remainder is dropped. The top stays the
        // leading 1, so the quotient needs no trimming.
        const Complex r = *lastRoot_;
        std::vector<Complex>& p = working_.coeffs;
        if (p.size() < 2) {
            working_ = Polynomial();
        } else {
            // For x² - 3x + 2 and root 1, the coefficients 2, -3, 1 become -2, 1, which is x - 2;
            // the last carry, 0, is the remainder.
            Complex carry = p.back();
            for (std::size_t i = p.size() - 1; i >= 1; --i) {
                const Complex below = p[i - 1];
                p[i - 1] = carry;
                carry = carry * r + below;
            }
            p.pop_back();
            working_.rootsPlaces = DefaultSimilarityPlaces;
            working_.rootsMaxIterations = DefaultSolverMaxIterations;
        }
    }
    if (working_.coeffs.size() < 2) {
        // With no root remembered, further calls skip the division and keep returning nothing.
        lastRoot_.reset();
        return std::nullopt;
    }
    Complex root;
    if (working_.coeffs.size() == 2) {
        root = *working_.linearRoot();
    } else {
        const MullerValues start = working_.mullerValues();
        const std::vector<Complex>& p = working_.coeffs;
        root = solver_.mullerComplex(start.z0, start.z1, start.z2, [&p](const Complex& z) {
            // Horner's scheme from the highest coefficient down.
            Complex acc;
            for (auto k = p.rbegin(); k != p.rend(); ++k)
                acc = acc * z + *k;
            return acc;
        });
    }
    lastRoot_ = root;
    return root;
}

Polynomial::RealRoots::RealRoots(const Polynomial& polynomial) : roots_(polynomial), places_(polynomial.rootsPlaces) {}

std::optional<CGFloat> Polynomial::RealRoots::next()
{
    // One call may pass over several complex roots; each is still divided out on the way. A root
    // that counts as real to the given places loses its small imaginary part.
    while (const std::optional<Complex> root = roots_.next())
        if (root->isReal(places_))
            return root->real;
    return std::nullopt;
}

Polynomial::ComplexRoots Polynomial::enumerateComplexRoots() const
{
    return ComplexRoots(*this);
}

Polynomial::RealRoots Polynomial::enumerateRealRoots() const
{
    return RealRoots(*this);
}

std::vector<Complex> Polynomial::computeComplexRoots() const
{
    std::vector<Complex> roots;
    ComplexRoots sequence(*this);
    while (const std::optional<Complex> root = sequence.next())
        roots.push_back(*root);
    return roots;
}

std::vector<CGFloat> Polynomial::computeRealRoots() const
{
    std::vector<CGFloat> roots;
    RealRoots sequence(*this);
    while (const std::optional<CGFloat> root = sequence.next())
        roots.push_back(*root);
    return roots;
}

Polynomial::MullerValues Polynomial::mullerValues() const
{
    const CGFloat bound = cauchyBounds();
    // Three distinct starting points on the real axis, spread evenly about the origin.
    return {Complex(bound, 0), Complex(0, 0), Complex(-bound, 0)};
}

std::optional<Complex> Polynomial::linearRoot() const
{
    if (coeffs.size() < 2)
        return std::nullopt;
    return -coeffs[0] / coeffs[1];
}

// The flag says whether the estimates settled; if the iterations run out, the last estimates are
// returned with false.
std::pair<bool, std::vector<Complex>> Polynomial::durandKernerRoots() const
{
    Polynomial p = *this;
    if (!p.isNormalized())
        p.normalizeInPlace();
    const std::size_t n = p.coeffs.size();
    // A constant or the zero polynomial has no roots to look for.
    if (n < 2)
        return {true, {}};
    // Starting values are 1, w, w² and so on, one per root. Since w is neither real nor of modulus
    // 1, they are distinct and not mirrored in the real axis.
    const Complex w(0.4, 0.9);
    std::vector<Complex> roots{Complex::one()};
    for (std::size_t k = 1; k + 1 < n; ++k)
        roots.push_back(roots[k - 1] * w);
    bool converged = false;
    for (Int iteration = 0; iteration < rootsMaxIterations && !converged; ++iteration) {
        converged = true;
        // All corrections in a round read the previous round's values, so their order does not
        // matter.
        const std::vector<Complex> old = roots;
        for (std::size_t i = 0; i < old.size(); ++i) {
            const Complex z = old[i];
            Complex denominator = Complex::one();
            for (std::size_t j = 0; j < old.size(); ++j)
                if (j != i)
                    denominator *= z - old[j];
            // The formula assumes a leading coefficient of 1, and two equal estimates would make
            // the denominator zero.
            roots[i] = z - p.evaluateComplex(z) / denominator;
            // One estimate that still moves is enough to force another round.
            converged = converged && roots[i].isSimilarTo(z, rootsPlaces);
        }
    }
    return {converged, roots};
}
