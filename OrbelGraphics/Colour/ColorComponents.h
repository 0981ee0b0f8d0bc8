#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"

#include <initializer_list>
#include <string>
#include <string_view>

// The common mark of the colour component models (RGBAComponents, HSLAComponents,
// HSBAComponents, CMYKAComponents). The models hold, compare and print their components;
// none converts to another.
struct ColorComponents {
protected:
    // How each model prints: its name, then its components in parentheses, "RGBA(1.0, 0.5, 0.0, 1.0)".
    static std::string componentsDescription(std::string_view model, std::initializer_list<CGFloat> components);
};
