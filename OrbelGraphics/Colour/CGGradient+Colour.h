#pragma once

#include "Platform/CoreGraphics/CGGradient.h"

#include <vector>

// Gradients in the space the platform chooses when given none (generic RGB).
struct CGGradients {
    // The starting colour at location 0, the ending colour at 1.
    static CGGradientRef gradientWithStartingColor(const CGColorRef& startingColor, const CGColorRef& endingColor);
    // One location per colour, each in 0...1; nullptr when the counts differ.
    static CGGradientRef gradientWithColors(const std::vector<CGColorRef>& colors,
                                            const std::vector<CGFloat>& locations);
};
