/*
 * Builds sorted colour ramps and samples them. Both creation functions check their input, turn
 * each colour into RGBA and pair it with a given or evenly spread location; the constructor then
 * clamps and sorts the stops. Sampling relies on that order for its binary search.
 */
#include "Platform/CoreGraphics/CGGradient.h"

#include "Platform/CoreGraphics/UnitInterval.h"

#include <algorithm>
#include <cmath>

namespace {

// Three colours land at 0, 0.5 and 1. A single colour gets 0, which avoids dividing by zero.
CGFloat evenLocation(std::size_t index, std::size_t count)
{
    return count < 2 ? 0 : CGFloat(index) / CGFloat(count - 1);
}

} // namespace

CGGradient::CGGradient(std::vector<Stop> stops) : m_stops(std::move(stops))
{
    // Clamping comes before sorting because it can make locations equal. The stable sort keeps
    // such stops in the order given, which decides the colours on each side of a hard edge.
    for (auto& stop : m_stops)
        stop.location = UnitInterval::clamped(stop.location);
    std::stable_sort(m_stops.begin(), m_stops.end(),
                     [](const Stop& a, const Stop& b) { return a.location < b.location; });
}

CGColor::RGBA CGGradient::colorAt(CGFloat location) const
{
    if (m_stops.empty())
        return {};
    // NaN must leave here: it would compare false with every stop below, and the search would
    // return the end iterator, which is then dereferenced.
    if (std::isnan(location) || location <= m_stops.front().location)
        return m_stops.front().color;
    if (location >= m_stops.back().location)
        return m_stops.back().color;
    // Finds the first stop strictly after the location. The two returns above ensure that it
    // exists and has a predecessor. Between stops at 0.2 and 0.6, location 0.3 gives t = 0.25.
    const auto next = std::upper_bound(m_stops.begin(), m_stops.end(), location,
                                       [](CGFloat value, const Stop& stop) { return value < stop.location; });
    const auto& b = *next;
    const auto& a = *(next - 1);
    const CGFloat span = b.location - a.location;
    const CGFloat t = span > 0 ? (location - a.location) / span : 1;
    const auto mix = [t](CGFloat x, CGFloat y) { return x + (y - x) * t; };
    return {mix(a.color.red, b.color.red), mix(a.color.green, b.color.green), mix(a.color.blue, b.color.blue),
            mix(a.color.alpha, b.color.alpha)};
}

CGGradientRef CGGradientCreateWithColors(const CGColorSpaceRef&, const std::vector<CGColorRef>& colors,
                                         std::span<const CGFloat> locations)
{
    if (colors.empty() || (!locations.empty() && locations.size() != colors.size()))
        return nullptr;
    std::vector<CGGradient::Stop> stops;
    stops.reserve(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) {
        if (!colors[i])
            return nullptr;
        const CGFloat location = locations.empty() ? evenLocation(i, colors.size()) : locations[i];
        stops.push_back({location, colors[i]->rgba()});
    }
    return std::make_shared<const CGGradient>(std::move(stops));
}

CGGradientRef CGGradientCreateWithColorComponents(const CGColorSpaceRef& space, std::span<const CGFloat> components,
                                                  std::span<const CGFloat> locations, std::size_t count)
{
    if (!space || count == 0)
        return nullptr;
    // One more than the space's components, for the alpha.
    const std::size_t perColor = space->numberOfComponents() + 1;
    // Dividing avoids overflow in count * perColor. With three components, two colours need 8
    // values; 7 / 4 is 1, so 7 are refused. Surplus components and locations are ignored.
    if (perColor < 2 || components.size() / perColor < count || (!locations.empty() && locations.size() < count))
        return nullptr;
    std::vector<CGGradient::Stop> stops;
    stops.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto slice = components.subspan(i * perColor, perColor);
        const CGColor color(space, std::vector<CGFloat>(slice.begin(), slice.end()));
        stops.push_back({locations.empty() ? evenLocation(i, count) : locations[i], color.rgba()});
    }
    return std::make_shared<const CGGradient>(std::move(stops));
}
