#pragma once

#include "OrbelGraphics/Colour/RGBAComponents.h"
#include "Platform/CoreGraphics/CGColor.h"

#include <string>
#include <vector>

// Colours for the libraries and the application: named colours, colours from components, from
// a hexadecimal text and at random. Each call makes a new colour owned by the caller.
struct CGColors {
    // The fifteen named colours. Black, the grays, white and clear are generic gray colours;
    // the others generic RGB.
    static CGColorRef black();
    static CGColorRef blue();
    static CGColorRef brown();
    static CGColorRef clear();
    static CGColorRef cyan();
    static CGColorRef darkGray();
    static CGColorRef gray();
    static CGColorRef green();
    static CGColorRef lightGray();
    static CGColorRef magenta();
    static CGColorRef orange();
    static CGColorRef purpleColor();
    static CGColorRef red();
    static CGColorRef white();
    static CGColorRef yellow();

    // A generic RGB colour of the parsed text (RGBAComponents::fromHexString, with its console
    // line); nullptr when the text is rejected.
    static CGColorRef colorWithHexString(const std::string& text);
    static CGColorRef colorWithRGBAComponents(const RGBAComponents& components);
    static CGColorRef colorWithRGBA(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha = 1);
    static CGColorRef colorWithGray(CGFloat gray, CGFloat alpha = 1);
    // Red, green and blue each one of 0.00, 0.01, ..., 0.99; alpha exactly 1.
    static CGColorRef randomColor();
};

// Instance members of a colour.
CGColorRef copy(const CGColor& color);
CGColorRef copyWithAlpha(const CGColor& color, CGFloat alpha);
CGColorSpaceRef colorSpace(const CGColor& color);
CGFloat alphaComponents(const CGColor& color);
// All components, alpha last.
std::vector<CGFloat> componentsValues(const CGColor& color);
std::size_t componentsCount(const CGColor& color);

// The same colour space and exactly the same components (CGColorEqualToColor). Compare the
// colours, not their references: `*a == *b`.
bool operator==(const CGColor& a, const CGColor& b);
