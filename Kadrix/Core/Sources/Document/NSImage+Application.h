#pragma once

#include "Platform/CoreGraphics/CGImage.h"

#include <string>

// The application's image of that name rendered at its own size. The application's images are
// part of a correct build: a missing one stops the program.
CGImageRef requiredApplicationImage(const std::string& name);
