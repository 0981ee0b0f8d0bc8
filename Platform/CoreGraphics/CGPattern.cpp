/*
 * Packs a cell and its spacing into a shared pattern after checking that it can be drawn and
 * repeated.
 */
#include "Platform/CoreGraphics/CGPattern.h"

#include <cmath>

CGPatternRef CGPatternCreate(CGRect bounds, const CGAffineTransform& matrix, CGFloat xStep, CGFloat yStep,
                             CGPatternTiling, bool isColored, std::function<void(CGContext&)> drawPattern)
{
    // Testing !(step > 0) instead of step <= 0 also turns away NaN.
    if (!drawPattern || !(xStep > 0) || !(yStep > 0) || !std::isfinite(xStep) || !std::isfinite(yStep))
        return nullptr;
    auto pattern = std::make_shared<CGPattern>();
    pattern->bounds = bounds;
    pattern->matrix = matrix;
    pattern->xStep = xStep;
    pattern->yStep = yStep;
    pattern->isColored = isColored;
    pattern->drawPattern = std::move(drawPattern);
    return pattern;
}
