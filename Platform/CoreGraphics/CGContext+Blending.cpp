/*
 * Blends one premultiplied pixel with another for the modes that are composited in software. The
 * words are unpacked into 0...1 values; for the four colour modes these are divided by their
 * alpha, mixed by swapping luminosity or saturation between the two colours, and weighted back by
 * coverage. Plus-darker works on the premultiplied values directly.
 */
#include "Platform/CoreGraphics/CGContext+Blending.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Color = std::array<double, 3>;

double luminosity(const Color& c)
{
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

// Brings a colour moved off the cube back inside it, keeping its luminosity.
Color clipColor(Color c)
{
    const double l = luminosity(c);
    const double n = std::min({c[0], c[1], c[2]});
    const double x = std::max({c[0], c[1], c[2]});
    for (double& v : c) {
        // Shrinking the distance to l puts the smallest component on 0: with l = 0.4 and n = -0.1
        // the factor is 0.4 / 0.5 = 0.8, and -0.1 becomes 0.4 - 0.5 * 0.8 = 0.
        if (n < 0 && l - n > 0)
            v = l + (v - l) * l / (l - n);
        if (x > 1 && x - l > 0)
            v = l + (v - l) * (1 - l) / (x - l);
    }
    return c;
}

// The luminosity weights add up to 1, so adding the same delta to each component moves the
// luminosity by exactly delta.
Color withLuminosity(Color c, double l)
{
    const double delta = l - luminosity(c);
    for (double& v : c)
        v += delta;
    return clipColor(c);
}

double saturation(const Color& c)
{
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

Color withSaturation(Color c, double s)
{
    std::array<int, 3> order{0, 1, 2}; // indices from the smallest component to the largest
    std::sort(order.begin(), order.end(), [&](int a, int b) { return c[a] < c[b]; });
    double& smallest = c[order[0]];
    double& middle = c[order[1]];
    double& largest = c[order[2]];
    if (largest > smallest) {
        // The middle goes first because it needs the old smallest and largest. With s = 0.8, (0.2,
        // 0.4, 0.6) becomes (0, 0.4, 0.8).
        middle = (middle - smallest) * s / (largest - smallest);
        largest = s;
    } else {
        middle = largest = 0;
    }
    smallest = 0;
    return c;
}

// The blended colour of the backdrop and source colours (not premultiplied).
Color blend(CGBlendMode mode, const Color& backdrop, const Color& source)
{
    switch (mode) {
    case kCGBlendModeHue: return withLuminosity(withSaturation(source, saturation(backdrop)), luminosity(backdrop));
    case kCGBlendModeSaturation:
        return withLuminosity(withSaturation(backdrop, saturation(source)), luminosity(backdrop));
    case kCGBlendModeColor: return withLuminosity(source, luminosity(backdrop));
    case kCGBlendModeLuminosity: return withLuminosity(backdrop, luminosity(source));
    default: return source;
    }
}

double channel(std::uint32_t word, int shift)
{
    return double((word >> shift) & 0xff) / 255.0;
}

} // namespace

bool isPerPixelBlendMode(CGBlendMode mode)
{
    return mode == kCGBlendModeHue || mode == kCGBlendModeSaturation || mode == kCGBlendModeColor
        || mode == kCGBlendModeLuminosity || mode == kCGBlendModePlusDarker;
}

std::uint32_t blendPremultipliedPixel(CGBlendMode mode, std::uint32_t source, std::uint32_t destination)
{
    const double sa = channel(source, 24), da = channel(destination, 24);
    const Color s{channel(source, 16), channel(source, 8), channel(source, 0)};
    const Color d{channel(destination, 16), channel(destination, 8), channel(destination, 0)};
    const double ra = sa + da - sa * da;
    Color out{};
    if (mode == kCGBlendModePlusDarker) {
        // For opaque pixels of 0.7 and 0.6 this gives 1 - (0.3 + 0.4) = 0.3.
        for (int i = 0; i < 3; ++i)
            out[i] = std::max(0.0, ra - ((da - d[i]) + (sa - s[i])));
    } else {
        Color mixed{};
        // If either alpha is zero the mixed colour has weight sa * da = 0 below, so the division
        // by zero is skipped at no loss.
        if (sa > 0 && da > 0) {
            Color backdrop{}, colour{};
            for (int i = 0; i < 3; ++i) {
                backdrop[i] = std::min(1.0, d[i] / da);
                colour[i] = std::min(1.0, s[i] / sa);
            }
            mixed = blend(mode, backdrop, colour);
        }
        // The three terms are the source where it lies alone, the backdrop where it lies alone,
        // and the mixed colour where both overlap.
        for (int i = 0; i < 3; ++i)
            out[i] = s[i] * (1 - da) + d[i] * (1 - sa) + sa * da * mixed[i];
    }
    const auto byte = [](double v, double limit) {
        return std::uint32_t(std::lround(std::clamp(v, 0.0, limit) * 255.0));
    };
    // Limiting each colour to the result's alpha keeps the word validly premultiplied despite
    // rounding.
    return byte(ra, 1) << 24 | byte(out[0], ra) << 16 | byte(out[1], ra) << 8 | byte(out[2], ra);
}
