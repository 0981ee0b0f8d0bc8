/*
 * Fills a layer's bounds with a colour ramp, straight or radial. The ramp's colours, locations and
 * end points live in the layer's keyed extra values, and drawContent reads them from the State it
 * is handed, so it draws what that state holds, which need not be what the getters return. The
 * type is a plain field outside the state, so its setter reports the change itself.
 */
#include "Platform/QuartzCore/CAGradientLayer.h"

#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/CGGradient.h"

#include <cmath>

CAGradientLayer::CAGradientLayer()
{
    setExtraValue("colors", std::vector<CGColorRef>());
    setExtraValue("locations", std::vector<double>());
    setExtraValue("startPoint", CGPointMake(0.5, 0));
    setExtraValue("endPoint", CGPointMake(0.5, 1));
}

std::shared_ptr<CALayer> CAGradientLayer::makeCopy() const
{
    // The copy constructor is protected, out of reach of std::make_shared, so the copy is made
    // with new inside the class.
    return std::shared_ptr<CALayer>(new CAGradientLayer(*this));
}

std::vector<CGColorRef> CAGradientLayer::colors() const
{
    const auto* value = std::get_if<std::vector<CGColorRef>>(&extraValue("colors"));
    return value ? *value : std::vector<CGColorRef>();
}

void CAGradientLayer::setColors(std::vector<CGColorRef> colors)
{
    setExtraValue("colors", std::move(colors));
}

std::vector<double> CAGradientLayer::locations() const
{
    const auto* value = std::get_if<std::vector<double>>(&extraValue("locations"));
    return value ? *value : std::vector<double>();
}

void CAGradientLayer::setLocations(std::vector<double> locations)
{
    setExtraValue("locations", std::move(locations));
}

CGPoint CAGradientLayer::startPoint() const
{
    const auto* value = std::get_if<CGPoint>(&extraValue("startPoint"));
    return value ? *value : CGPointZero;
}

void CAGradientLayer::setStartPoint(CGPoint point)
{
    setExtraValue("startPoint", point);
}

CGPoint CAGradientLayer::endPoint() const
{
    const auto* value = std::get_if<CGPoint>(&extraValue("endPoint"));
    return value ? *value : CGPointZero;
}

void CAGradientLayer::setEndPoint(CGPoint point)
{
    setExtraValue("endPoint", point);
}

void CAGradientLayer::setType(std::string type)
{
    m_type = std::move(type);
    contentDidChange();
}

void CAGradientLayer::drawContent(CGContext& context, const State& state)
{
    // A missing key gives null, and std::get_if answers null for a null pointer as well as for a
    // value of another type, so both cases end in the same fallback.
    const auto find = [&](const char* key) -> const CAValue* {
        const auto found = state.extra.find(key);
        return found == state.extra.end() ? nullptr : &found->second;
    };
    const auto* colorsValue = std::get_if<std::vector<CGColorRef>>(find("colors"));
    if (!colorsValue || colorsValue->empty())
        return;
    std::vector<CGColorRef> colors;
    // A null colour becomes a clear one instead of being dropped, which keeps the count in step
    // with the locations.
    for (const auto& color : *colorsValue)
        colors.push_back(color ? color : CGColorCreateGenericRGB(0, 0, 0, 0));
    // A single colour is doubled to give the ramp two ends. The locations are compared with the
    // count after this, so one location given with one colour is ignored.
    if (colors.size() == 1)
        colors.push_back(colors.front());
    std::vector<CGFloat> locations;
    if (const auto* given = std::get_if<std::vector<double>>(find("locations"));
        given && given->size() == colors.size())
        locations.assign(given->begin(), given->end());
    const CGGradientRef gradient = CGGradientCreateWithColors(nullptr, colors, locations);
    if (!gradient)
        return;
    const CGRect& b = state.bounds;
    const auto toLayer = [&](const CAValue* value, CGPoint fallback) {
        const CGPoint* unit = value ? std::get_if<CGPoint>(value) : nullptr;
        const CGPoint p = unit ? *unit : fallback;
        // With bounds at (10, 20) of size 200 by 100, the unit point (0.5, 1) lands on (110, 120).
        return CGPointMake(b.origin.x + p.x * b.size.width, b.origin.y + p.y * b.size.height);
    };
    const CGPoint start = toLayer(find("startPoint"), CGPointMake(0.5, 0));
    const CGPoint end = toLayer(find("endPoint"), CGPointMake(0.5, 1));
    const CGGradientDrawingOptions options = kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation;
    context.saveGState();
    context.clipToRect(b);
    // Both circles are centred on the start point. With start (100, 50) and end (130, 90) the
    // radius is hypot(30, 40) = 50, the same in all directions even when the bounds are not
    // square.
    if (m_type == kCAGradientLayerRadial)
        context.drawRadialGradient(gradient, start, 0, start, std::hypot(end.x - start.x, end.y - start.y), options);
    else
        context.drawLinearGradient(gradient, start, end, options);
    context.restoreGState();
}
