#pragma once

#include "Platform/AppKit/NSControlSize.h"
#include "Platform/CoreText/CTFont.h"

#include <string>

// AppKit's fonts are the drawing layer's fonts.
using NSFont = CTFont;
using NSFontRef = CTFontRef;

// The name the system font is known by; it names no installed family, so text layout draws
// it with the system's sans-serif face.
inline constexpr const char* NSSystemFontName = ".SystemFont";

// The font of that name when an installed family (or one of the platform names the drawing
// layer maps onto installed faces) answers it; nullptr otherwise. Needs a Qt GUI application.
NSFontRef NSFontWithName(const std::string& name, CGFloat size);
NSFontRef NSSystemFontOfSize(CGFloat size);

// The size of the system font for text in controls of that size: 13, 11 and 9 points, the
// sizes the platform's own controls are drawn with.
CGFloat NSFontSystemFontSizeForControlSize(NSControlSize controlSize);
