#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"

#include <string>

// The common mark of the colour component models (RGBAComponents, HSLAComponents,
// HSBAComponents, CMYKAComponents). The models hold, compare and print their components;
// none converts to another.
struct ColorComponents {};

namespace ColorComponentsText {

// The standard decimal text of a component: the shortest text that reads back to the same
// number, with ".0" after a whole number ("1.0", "0.5", "1e-05", "nan", "inf").
std::string component(CGFloat value);

} // namespace ColorComponentsText
