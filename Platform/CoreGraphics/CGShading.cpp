/*
 * Builds axial and radial shadings whose colours are worked out in advance. Both creators first
 * check the function against the colour space, then sample it into a gradient, so the finished
 * shading holds plain stops and no reference to the function or the space.
 */
#include "Platform/CoreGraphics/CGShading.h"

#include "Platform/CoreGraphics/CGColor.h"

#include <cmath>
#include <vector>

namespace {

CGGradientRef sampledRamp(const CGColorSpaceRef& space, const CGFunction& function)
{
    constexpr int kStops = 256;
    const std::size_t outputs = space->numberOfComponents() + 1;
    std::vector<CGGradient::Stop> stops;
    stops.reserve(kStops);
    std::vector<CGFloat> values(outputs);
    for (int i = 0; i < kStops; ++i) {
        // Dividing by 255 puts the last stop exactly at 1: i = 51 gives 0.2 and i = 255 gives 1.
        const CGFloat t = CGFloat(i) / (kStops - 1);
        // The buffer serves every stop, so it goes back to zero components and full alpha before
        // each call; otherwise an output left unwritten would keep the previous stop's value.
        std::fill(values.begin(), values.end(), 0);
        values.back() = 1;
        function.evaluate(std::span<const CGFloat>(&t, 1), values);
        stops.push_back({t, CGColor(space, values).rgba()});
    }
    return std::make_shared<const CGGradient>(std::move(stops));
}

bool fits(const CGColorSpaceRef& space, const CGFunctionRef& function)
{
    // The null tests must come first, as the later terms dereference both. A space of 3 components
    // needs a function with 4 outputs.
    return space && function && space->numberOfComponents() > 0 && function->domainDimension() == 1
        && function->rangeDimension() == space->numberOfComponents() + 1;
}

} // namespace

CGShadingRef CGShadingCreateAxial(const CGColorSpaceRef& space, CGPoint start, CGPoint end,
                                  const CGFunctionRef& function, bool extendStart, bool extendEnd)
{
    if (!fits(space, function))
        return nullptr;
    auto shading = std::make_shared<CGShading>();
    shading->kind = CGShading::Kind::Axial;
    shading->start = start;
    shading->end = end;
    shading->extendStart = extendStart;
    shading->extendEnd = extendEnd;
    shading->ramp = sampledRamp(space, *function);
    return shading;
}

CGShadingRef CGShadingCreateRadial(const CGColorSpaceRef& space, CGPoint start, CGFloat startRadius, CGPoint end,
                                   CGFloat endRadius, const CGFunctionRef& function, bool extendStart, bool extendEnd)
{
    if (!fits(space, function))
        return nullptr;
    auto shading = std::make_shared<CGShading>();
    shading->kind = CGShading::Kind::Radial;
    shading->start = start;
    shading->startRadius = startRadius;
    shading->end = end;
    shading->endRadius = endRadius;
    shading->extendStart = extendStart;
    shading->extendEnd = extendEnd;
    shading->ramp = sampledRamp(space, *function);
    return shading;
}
