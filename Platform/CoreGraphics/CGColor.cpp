/*
 * Creates immutable colours, reads their parts and reduces them to clamped red, green, blue and
 * alpha for drawing. Creation stores the components unchanged beside their space, and rgba() is
 * the place where the space's model decides what they mean. The copying functions make new
 * objects, so a colour that is shared is not altered. Equality looks at the stored values, so two
 * colours that draw alike can still be unequal.
 */
#include "Platform/CoreGraphics/CGColor.h"

#include "Platform/CoreGraphics/UnitInterval.h"

CGColor::RGBA CGColor::rgba() const
{
    const auto& c = m_components;
    RGBA out;
    out.alpha = UnitInterval::clamped(alpha());
    switch (m_space ? m_space->model() : kCGColorSpaceModelUnknown) {
    case kCGColorSpaceModelMonochrome:
        // The count includes the alpha, so gray needs two values. The constructor checks no
        // counts; a list that is too short leaves the colour black with whatever alpha() answers.
        if (c.size() >= 2)
            out.red = out.green = out.blue = UnitInterval::clamped(c[0]);
        break;
    case kCGColorSpaceModelRGB:
        if (c.size() >= 4) {
            out.red = UnitInterval::clamped(c[0]);
            out.green = UnitInterval::clamped(c[1]);
            out.blue = UnitInterval::clamped(c[2]);
        }
        break;
    case kCGColorSpaceModelCMYK:
        if (c.size() >= 5) {
            // Black darkens what each ink leaves: cyan 0.5 with black 0.2 gives k = 0.8 and red =
            // 0.5 * 0.8 = 0.4.
            const CGFloat k = 1 - UnitInterval::clamped(c[3]);
            out.red = (1 - UnitInterval::clamped(c[0])) * k;
            out.green = (1 - UnitInterval::clamped(c[1])) * k;
            out.blue = (1 - UnitInterval::clamped(c[2])) * k;
        }
        break;
    case kCGColorSpaceModelUnknown: break;
    }
    return out;
}

CGColorRef CGColorCreate(const CGColorSpaceRef& space, std::span<const CGFloat> components)
{
    // A space of unknown model has zero components and is refused by its own test, since a lone
    // alpha would otherwise satisfy the count of 0 + 1.
    if (!space || space->numberOfComponents() == 0 || components.size() != space->numberOfComponents() + 1)
        return nullptr;
    return std::make_shared<const CGColor>(space, std::vector<CGFloat>(components.begin(), components.end()));
}

CGColorRef CGColorCreateGenericRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    // The lookup by name answers null for names it does not know; the three generic names used
    // here and below are among those it knows.
    return std::make_shared<const CGColor>(CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB),
                                           std::vector<CGFloat>{red, green, blue, alpha});
}

CGColorRef CGColorCreateGenericGray(CGFloat gray, CGFloat alpha)
{
    return std::make_shared<const CGColor>(CGColorSpaceCreateWithName(kCGColorSpaceGenericGray),
                                           std::vector<CGFloat>{gray, alpha});
}

CGColorRef CGColorCreateGenericCMYK(CGFloat cyan, CGFloat magenta, CGFloat yellow, CGFloat black, CGFloat alpha)
{
    return std::make_shared<const CGColor>(CGColorSpaceCreateWithName(kCGColorSpaceGenericCMYK),
                                           std::vector<CGFloat>{cyan, magenta, yellow, black, alpha});
}

CGColorRef CGColorCreateCopy(const CGColorRef& color)
{
    if (!color)
        return nullptr;
    return std::make_shared<const CGColor>(*color);
}

CGColorRef CGColorCreateCopyWithAlpha(const CGColorRef& color, CGFloat alpha)
{
    if (!color || color->components().empty())
        return nullptr;
    auto components = color->components();
    // The alpha comes last in every model, so replacing the last element of this copy leaves the
    // colour components alone.
    components.back() = alpha;
    return std::make_shared<const CGColor>(color->colorSpace(), std::move(components));
}

CGColorSpaceRef CGColorGetColorSpace(const CGColorRef& color)
{
    return color ? color->colorSpace() : nullptr;
}

CGFloat CGColorGetAlpha(const CGColorRef& color)
{
    return color ? color->alpha() : 0;
}

const CGFloat* CGColorGetComponents(const CGColorRef& color)
{
    return color ? color->components().data() : nullptr;
}

std::size_t CGColorGetNumberOfComponents(const CGColorRef& color)
{
    return color ? color->components().size() : 0;
}

bool CGColorEqualToColor(const CGColorRef& a, const CGColorRef& b)
{
    if (!a || !b)
        return !a && !b;
    // Element-wise ==, so that a NaN component makes the colours unequal.
    return CGColorSpaceEqualToColorSpace(a->colorSpace(), b->colorSpace()) && a->components() == b->components();
}
