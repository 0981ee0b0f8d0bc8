#pragma once

#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <functional>
#include <memory>

class CGContext;

enum CGPatternTiling {
    kCGPatternTilingNoDistortion,
    kCGPatternTilingConstantSpacingMinimalDistortion,
    kCGPatternTilingConstantSpacing,
};

// A cell drawn by a block and repeated every xStep and yStep in pattern space, which `matrix`
// maps to the context's base space. A coloured pattern paints the cell's own colours; an
// uncoloured one uses the cell as a mask, filled with the colour given when the pattern is set.
class CGPattern {
public:
    CGRect bounds;
    CGAffineTransform matrix = CGAffineTransformIdentity;
    CGFloat xStep = 0;
    CGFloat yStep = 0;
    bool isColored = true;
    std::function<void(CGContext&)> drawPattern;
};

using CGPatternRef = std::shared_ptr<const CGPattern>;

// nullptr without a drawing block, or with steps that are not positive and finite. The tiling
// is accepted and ignored.
CGPatternRef CGPatternCreate(CGRect bounds, const CGAffineTransform& matrix, CGFloat xStep, CGFloat yStep,
                             CGPatternTiling tiling, bool isColored, std::function<void(CGContext&)> drawPattern);
