#pragma once

#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/Foundation/NSObject.h"

#include <memory>

class NSColor;
using NSColorRef = std::shared_ptr<const NSColor>;

// An interface colour: an immutable object around a graphics colour, so that it can travel
// as an object value (bindings, value transformers, pasteboards).
class NSColor : public NSObject {
public:
    explicit NSColor(CGColorRef color) : m_color(std::move(color)) {}

    // Device-independent RGB components, each as given.
    static NSColorRef colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    static NSColorRef colorWithWhite(CGFloat white, CGFloat alpha);
    // nullptr for a null graphics colour.
    static NSColorRef colorWithCGColor(const CGColorRef& color);

    // As the platform has them: black and white are gray colours, clear a transparent one.
    static NSColorRef blackColor();
    static NSColorRef whiteColor();
    static NSColorRef clearColor();

    const CGColorRef& CGColor() const { return m_color; }

    // Red, green, blue and alpha in 0...1. Gray colours answer their gray in all three; other
    // colour spaces are converted first (the platform would refuse them).
    void getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const;
    CGFloat alphaComponent() const { return m_color->alpha(); }

    std::string className() const override { return "NSColor"; }
    std::string description() const override;
    bool isEqual(const NSObject& other) const override;
    std::size_t hash() const override;

private:
    CGColorRef m_color;
};
