#pragma once

#include "Platform/CoreGraphics/CGColorSpace.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

// An immutable colour: a colour space and its components, alpha last. Components are kept
// exactly as given (no clamping); drawing clamps them to 0...1.
class CGColor {
public:
    CGColor(CGColorSpaceRef space, std::vector<CGFloat> components)
        : m_space(std::move(space)), m_components(std::move(components))
    {
    }

    const CGColorSpaceRef& colorSpace() const { return m_space; }
    // Colour components followed by the alpha.
    const std::vector<CGFloat>& components() const { return m_components; }
    CGFloat alpha() const { return m_components.empty() ? 0 : m_components.back(); }

    // The colour as unpremultiplied red, green, blue and alpha, each clamped to 0...1
    // (a NaN component reads as 0).
    struct RGBA {
        CGFloat red = 0, green = 0, blue = 0, alpha = 0;
    };
    RGBA rgba() const;

private:
    CGColorSpaceRef m_space;
    std::vector<CGFloat> m_components;
};

using CGColorRef = std::shared_ptr<const CGColor>;

// `components` holds the space's components and the alpha; nullptr when the count differs
// or there is no space.
CGColorRef CGColorCreate(const CGColorSpaceRef& space, std::span<const CGFloat> components);
CGColorRef CGColorCreateGenericRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
CGColorRef CGColorCreateGenericGray(CGFloat gray, CGFloat alpha);
CGColorRef CGColorCreateGenericCMYK(CGFloat cyan, CGFloat magenta, CGFloat yellow, CGFloat black, CGFloat alpha);
CGColorRef CGColorCreateCopy(const CGColorRef& color);
CGColorRef CGColorCreateCopyWithAlpha(const CGColorRef& color, CGFloat alpha);

CGColorSpaceRef CGColorGetColorSpace(const CGColorRef& color);
CGFloat CGColorGetAlpha(const CGColorRef& color);
// Points at the colour's own components (alpha last), valid while the colour lives;
// nullptr for a null colour.
const CGFloat* CGColorGetComponents(const CGColorRef& color);
std::size_t CGColorGetNumberOfComponents(const CGColorRef& color);
// Equal spaces and exactly equal components (a NaN makes two colours unequal).
bool CGColorEqualToColor(const CGColorRef& a, const CGColorRef& b);
