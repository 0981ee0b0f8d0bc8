#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"


// The common mark of the colour component models (RGBAComponents, HSLAComponents,
// HSBAComponents, CMYKAComponents). The models hold, compare and print their components;
// none converts to another.
struct ColorComponents {};
