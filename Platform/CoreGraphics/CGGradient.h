#pragma once

#include "Platform/CoreGraphics/CGColor.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Options of the gradient drawing calls: whether the first colour fills the area before the
// start, and the last colour the area after the end.
enum : std::uint32_t {
    kCGGradientDrawsBeforeStartLocation = 1u << 0,
    kCGGradientDrawsAfterEndLocation = 1u << 1,
};
using CGGradientDrawingOptions = std::uint32_t;

// An immutable colour ramp: colour stops at locations 0...1, sorted by location. Colours are
// interpolated component-wise, unpremultiplied, between neighbouring stops.
class CGGradient {
public:
    struct Stop {
        CGFloat location = 0;
        CGColor::RGBA color;
    };

    explicit CGGradient(std::vector<Stop> stops);

    const std::vector<Stop>& stops() const { return m_stops; }
    // The colour at a location; before the first stop the first colour, after the last the last.
    CGColor::RGBA colorAt(CGFloat location) const;

private:
    std::vector<Stop> m_stops;
};

using CGGradientRef = std::shared_ptr<const CGGradient>;

// The space may be null: each colour brings its own. Empty `locations` spreads the colours evenly from 0 to 1;
// otherwise there must be one location per colour. nullptr without colours, with a null
// colour or with a location count that differs from the colour count.
CGGradientRef CGGradientCreateWithColors(const CGColorSpaceRef& space, const std::vector<CGColorRef>& colors,
                                         std::span<const CGFloat> locations);
// `components` holds `count` colours of the space (components then alpha each); `locations`
// is empty (evenly spread) or holds `count` values. nullptr when the arrays are shorter.
CGGradientRef CGGradientCreateWithColorComponents(const CGColorSpaceRef& space, std::span<const CGFloat> components,
                                                  std::span<const CGFloat> locations, std::size_t count);
