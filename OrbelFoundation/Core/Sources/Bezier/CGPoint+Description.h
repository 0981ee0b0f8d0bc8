#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"

#include <string>

// "(1.0, -2.5)": both coordinates in the standard number text.
std::string pointDescription(const CGPoint& p);
// "(0.0, 0.0, 4.0, 1.5)": origin, then size.
std::string rectDescription(const CGRect& r);
