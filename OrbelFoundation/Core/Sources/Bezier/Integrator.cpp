/*
 * Integrates a function over an interval with three fixed rules. The Gauss-Legendre rule reads two
 * tables built at compile time from the positive half of its nodes, while the trapezoid and
 * Simpson rules step evenly through the interval. Nothing is stored between calls.
 */
#include "OrbelFoundation/Core/Sources/Bezier/Integrator.h"

namespace {

// The positive nodes of the 24-point rule and their weights, innermost first.
constexpr std::array<CGFloat, 12> positiveNodes{0.06405689286260563, 0.1911188674736163, 0.3150426796961634,
                                                0.4337935076260451,  0.5454214713888396, 0.6480936519369755,
                                                0.7401241915785544,  0.820001985973903,  0.8864155270044011,
                                                0.9382745520027328,  0.9747285559713095, 0.9951872199970213};
// These add up to 1, so the mirrored table adds up to 2, the length of [-1, 1].
constexpr std::array<CGFloat, 12> nodeWeights{0.12793819534675216, 0.1258374563468283,   0.12167047292780339,
                                              0.1155056680537256,  0.10744427011596563,  0.09761865210411388,
                                              0.08619016153195327, 0.0733464814110803,   0.05929858491543678,
                                              0.04427743881741981, 0.028531388628933663, 0.0123412297999872};

// Puts -node at 2k and +node at 2k + 1; pairedWeights must keep this order, since quadrature joins
// the tables by index.
constexpr std::array<CGFloat, 24> pairedNodes()
{
    std::array<CGFloat, 24> result{};
    for (std::size_t k = 0; k < 12; ++k) {
        result[2 * k] = -positiveNodes[k];
        result[2 * k + 1] = positiveNodes[k];
    }
    return result;
}

constexpr std::array<CGFloat, 24> pairedWeights()
{
    std::array<CGFloat, 24> result{};
    for (std::size_t k = 0; k < 12; ++k)
        result[2 * k] = result[2 * k + 1] = nodeWeights[k];
    return result;
}

// Being constexpr, the tables are ready before any code that runs during static initialisation.
constexpr std::array<CGFloat, 24> abscissaes = pairedNodes();
constexpr std::array<CGFloat, 24> weights = pairedWeights();

} // namespace

const std::array<CGFloat, 24>& Integrator::quadratureAbscissaes()
{
    return abscissaes;
}
const std::array<CGFloat, 24>& Integrator::quadratureWeights()
{
    return weights;
}

// Maps each node from [-1, 1] into the interval and scales the sum by half its width. On [0, 1]
// the first node lands at about 0.468. The nodes lie strictly inside, so f is not asked for the
// end points unless rounding or an empty interval puts a node there.
CGFloat Integrator::quadrature(CGFloat min, CGFloat max, const std::function<CGFloat(CGFloat)>& f)
{
    const CGFloat half = (max - min) * 0.5;
    const CGFloat mid = (min + max) * 0.5;
    CGFloat sum = 0;
    for (std::size_t k = 0; k < abscissaes.size(); ++k)
        sum += f(abscissaes[k] * half + mid) * weights[k];
    return half * sum;
}

CGFloat Integrator::trapezoid(CGFloat min, CGFloat max, Int steps, const std::function<CGFloat(CGFloat)>& f)
{
    const CGFloat h = (max - min) / OrbelFoundation::toCGFloat(steps);
    CGFloat sum = 0;
    for (Int i = 0; i < steps; ++i) {
        const CGFloat x0 = OrbelFoundation::toCGFloat(i) * h + min;
        const CGFloat x1 = OrbelFoundation::toCGFloat(i + 1) * h + min;
        // Each panel evaluates both its ends, so inner points are computed twice and f is called 2
        // · steps times.
        sum += (f(x0) + f(x1)) * h * 0.5;
    }
    return sum;
}

// Weights run 1, 4, 2, 4, …, 1, so steps must be positive and even. For x² on [0, 1] with 4 steps
// the sum is 1 + 2.5 + 0.5 = 4, and 0.25 · 4 / 3 = 1/3.
CGFloat Integrator::simpson(CGFloat min, CGFloat max, Int steps, const std::function<CGFloat(CGFloat)>& f)
{
    const CGFloat h = (max - min) / OrbelFoundation::toCGFloat(steps);
    CGFloat sum = f(min);
    sum += f(max);
    for (Int i = 1; i < steps; i += 2)
        sum += 4 * f(OrbelFoundation::toCGFloat(i) * h + min);
    for (Int i = 2; i < steps - 1; i += 2)
        sum += 2 * f(OrbelFoundation::toCGFloat(i) * h + min);
    return h * sum / 3;
}
