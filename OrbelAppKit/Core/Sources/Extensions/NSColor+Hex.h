#pragma once

#include "Platform/AppKit/NSColor.h"

#include <string>

// A colour from "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA"; nullptr for any other text (a wrong
// number of digits also prints the parser's console line).
NSColorRef NSColorFromHexString(const std::string& text);

// "#RRGGBB" upper case when the alpha is exactly 1, "#RRGGBBAA" otherwise. A gray colour
// (black and white included) answers its gray in red, green and blue.
std::string hexString(const NSColor& color);
