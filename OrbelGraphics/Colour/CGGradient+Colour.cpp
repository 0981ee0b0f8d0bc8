#include "OrbelGraphics/Colour/CGGradient+Colour.h"

CGGradientRef CGGradients::gradientWithStartingColor(const CGColorRef& startingColor, const CGColorRef& endingColor)
{
    return CGGradientCreateWithColors(nullptr, {startingColor, endingColor}, {});
}

CGGradientRef CGGradients::gradientWithColors(const std::vector<CGColorRef>& colors,
                                              const std::vector<CGFloat>& locations)
{
    // Never the evenly spread form: an empty list of locations is a list of locations too,
    // and only matches an empty list of colours, which makes no gradient.
    if (locations.size() != colors.size())
        return nullptr;
    return CGGradientCreateWithColors(nullptr, colors, locations);
}
