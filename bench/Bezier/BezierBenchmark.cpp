// Nearest points: CubicBezier::distanceFromPoint against the same quintic solved by
// gsl_poly_complex_solve, its real roots and the two end points weighed the same way.
// Roots: Polynomial::computeComplexRoots against gsl_poly_complex_solve, every root of ours
// matched to a distinct root of GSL's.

#include "OrbelFoundation/Core/Sources/Bezier/CubicBezier.h"
#include "OrbelFoundation/Core/Sources/Bezier/Polynomial+Roots.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_poly.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Owns a GSL workspace for polynomials of exactly n coefficients, that is of degree n - 1. The
// roots come as pairs of real and imaginary part: n = 6 gives 5 roots in 10 doubles.
struct GslSolver {
    explicit GslSolver(std::size_t n) : workspace(gsl_poly_complex_workspace_alloc(n)), roots(2 * (n - 1)) {}
    ~GslSolver() { gsl_poly_complex_workspace_free(workspace); }
    // A copy would free the same workspace a second time.
    GslSolver(const GslSolver&) = delete;
    GslSolver& operator=(const GslSolver&) = delete;

    // False when GSL gives up (a zero leading coefficient or no convergence).
    bool solve(const double* coefficients, std::size_t n)
    {
        // GSL also reports an error when n is not the count the workspace was made for. The next
        // call overwrites the roots.
        return gsl_poly_complex_solve(coefficients, n, workspace, roots.data()) == GSL_SUCCESS;
    }

    gsl_poly_complex_workspace* workspace;
    std::vector<double> roots;
};

// The quintic whose real roots are the parameters of the nearest point, as reals, lowest
// degree first.
std::vector<double> nearestPointQuintic(const CubicBezier& curve, const CGPoint& p)
{
    // The squared distance to p is stationary where (x(t) - p.x) x'(t) + (y(t) - p.y) y'(t) is
    // zero. Taking p from the constant terms gives the brackets; a cubic times a quadratic has
    // degree 5, hence six coefficients.
    Polynomial x = curve.xPolynomial();
    x.setCoeff(x[0] - p.x, 0);
    x *= curve.xDerivatePolynomial();
    Polynomial y = curve.yPolynomial();
    y.setCoeff(y[0] - p.y, 0);
    y *= curve.yDerivatePolynomial();
    const Polynomial f = x + y;
    std::vector<double> c;
    for (const Complex& k : f)
        c.push_back(k.real);
    return c;
}

double gslNearest(const CubicBezier& curve, const CGPoint& p, GslSolver& solver)
{
    const std::vector<double> c = nearestPointQuintic(curve, p);
    // The ends are weighed apart because the nearest point can be an end where the derivative is
    // not zero. Of the roots, those with an imaginary part below 1e-6 in size count as real, which
    // absorbs the solver's rounding.
    double best = std::min(curve.distanceBetweenParameter(0, p), curve.distanceBetweenParameter(1, p));
    if (c.size() >= 2 && solver.solve(c.data(), c.size()))
        for (std::size_t k = 0; k + 1 < c.size(); ++k)
            if (std::fabs(solver.roots[2 * k + 1]) < 1e-6)
                best = std::min(best, curve.distanceBetweenParameter(solver.roots[2 * k], p));
    return best;
}

// The last argument is never compared, so a match has a value after it. The first match wins, and
// text that is no number gives 0.
long argument(int argc, char** argv, const char* name, long fallback)
{
    for (int k = 1; k + 1 < argc; ++k)
        if (std::strcmp(argv[k], name) == 0)
            return std::atol(argv[k + 1]);
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    // GSL's default handler aborts the program; with it off, a failed solve comes back as an error
    // code, which GslSolver::solve turns into false.
    gsl_set_error_handler_off();
    const long pointCount = argument(argc, argv, "--points", 1000000);
    const long polynomialCount = argument(argc, argv, "--polynomials", 100000);
    // The fixed seed repeats the same data in each run. Both parts draw from this one generator in
    // turn, so another --points also changes the polynomials.
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> coordinate(-10, 10);
    std::uniform_real_distribution<double> unit(-1, 1);

    // --- Nearest points ------------------------------------------------------------------
    const CubicBezier curve({-8, -3}, {-2, 9}, {4, -9}, {8, 3});
    std::vector<CGPoint> points(static_cast<std::size_t>(pointCount));
    for (CGPoint& p : points)
        p = {coordinate(random), coordinate(random)};

    // Allocated before the clock starts and compared after it stops, so that only the solving and
    // storing is timed.
    std::vector<double> ours(points.size()), theirs(points.size());
    Clock::time_point start = Clock::now();
    for (std::size_t k = 0; k < points.size(); ++k)
        ours[k] = curve.distanceFromPoint(points[k]).value;
    const double oursNearest = secondsSince(start);
    // Six coefficients fit every point: the curve's cubic terms are -2 in x and 60 in y, so the
    // quintic's leading coefficient is 3 * (4 + 3600) = 10812, and the point changes only lower
    // ones.
    GslSolver quinticSolver(6);
    start = Clock::now();
    for (std::size_t k = 0; k < points.size(); ++k)
        theirs[k] = gslNearest(curve, points[k], quinticSolver);
    const double gslNearestTime = secondsSince(start);
    double worstNearest = 0;
    long nearestMisses = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const double d = std::fabs(ours[k] - theirs[k]);
        worstNearest = std::max(worstNearest, d);
        nearestMisses += d > 1e-6;
    }
    std::printf("nearest point, %ld points: ours %.3f s (%.2f us each), GSL %.3f s (%.2f us each), ratio %.2f\n",
                pointCount, oursNearest, oursNearest / pointCount * 1e6, gslNearestTime,
                gslNearestTime / pointCount * 1e6, oursNearest / gslNearestTime);
    std::printf("  largest distance difference %.3g, %ld points differ by more than 1e-6\n", worstNearest,
                nearestMisses);

    // --- Roots of degree-6 polynomials ----------------------------------------------------
    constexpr std::size_t n = 7;
    // One flat array: polynomial k has the seven values from k * 7 on, so k = 2 has those at 14 to
    // 20.
    std::vector<double> coefficients(static_cast<std::size_t>(polynomialCount) * n);
    for (double& c : coefficients)
        c = unit(random);
    std::vector<Polynomial> polynomials;
    polynomials.reserve(static_cast<std::size_t>(polynomialCount));
    for (long k = 0; k < polynomialCount; ++k) {
        std::vector<double> c(coefficients.begin() + k * n, coefficients.begin() + (k + 1) * n);
        polynomials.emplace_back(Complex::realsToComplex(c));
    }

    std::vector<std::vector<Complex>> ourRoots(polynomials.size());
    start = Clock::now();
    for (std::size_t k = 0; k < polynomials.size(); ++k)
        ourRoots[k] = polynomials[k].computeComplexRoots();
    const double oursRoots = secondsSince(start);

    GslSolver sexticSolver(n);
    std::vector<double> gslRoots(static_cast<std::size_t>(polynomialCount) * 2 * (n - 1));
    long gslFailures = 0;
    start = Clock::now();
    for (long k = 0; k < polynomialCount; ++k) {
        if (!sexticSolver.solve(coefficients.data() + k * n, n))
            ++gslFailures;
        // Copied out because the next solve reuses the buffer. Polynomial k gets the 12 doubles
        // from k * 12 on.
        std::copy(sexticSolver.roots.begin(), sexticSolver.roots.end(), gslRoots.begin() + k * 2 * (n - 1));
    }
    const double gslRootsTime = secondsSince(start);

    double worstRoot = 0;
    long rootMisses = 0;
    for (long k = 0; k < polynomialCount; ++k) {
        std::vector<Complex> reference;
        for (std::size_t r = 0; r + 1 < n; ++r)
            reference.emplace_back(gslRoots[k * 2 * (n - 1) + 2 * r], gslRoots[k * 2 * (n - 1) + 2 * r + 1]);
        std::vector<Complex> found = ourRoots[static_cast<std::size_t>(k)];
        bool miss = found.size() != reference.size();
        for (const Complex& e : reference) {
            // Too few roots are already a miss by the sizes, and min_element on an empty list
            // would give an iterator that must not be read.
            if (found.empty())
                break;
            // Each reference root takes the nearest of the roots still left, which is then
            // removed. For a double root 1, 1 against found roots 1 and 5, the second 1 is thus
            // measured against 5 and shows a distance of 4 instead of matching the same root
            // again.
            const auto nearest = std::min_element(found.begin(), found.end(), [&e](const Complex& a, const Complex& b) {
                return (a - e).abs() < (b - e).abs();
            });
            const double d = (*nearest - e).abs();
            worstRoot = std::max(worstRoot, d);
            miss = miss || d > 1e-6;
            found.erase(nearest);
        }
        // Adds one per polynomial, however many of its roots are off.
        rootMisses += miss;
    }
    std::printf("roots, %ld degree-6 polynomials: ours %.3f s (%.2f us each), GSL %.3f s (%.2f us each), ratio %.2f\n",
                polynomialCount, oursRoots, oursRoots / polynomialCount * 1e6, gslRootsTime,
                gslRootsTime / polynomialCount * 1e6, oursRoots / gslRootsTime);
    std::printf("  largest root distance %.3g, %ld polynomials with a root farther than 1e-6 from GSL's, "
                "%ld GSL failures\n",
                worstRoot, rootMisses, gslFailures);
    return 0;
}
