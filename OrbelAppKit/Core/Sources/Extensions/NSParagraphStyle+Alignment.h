#pragma once

#include "Platform/AppKit/NSParagraphStyle.h"

#include <string>

struct NSParagraphStyleExtension {
    // A new style, the default in everything but its alignment; every call makes a new one.
    static NSParagraphStyleRef styleForAlignment(NSTextAlignment alignment);
};

// The text layer's alignment mode for an alignment; a value outside the five reads as left.
std::string caalignment(NSTextAlignment alignment);
