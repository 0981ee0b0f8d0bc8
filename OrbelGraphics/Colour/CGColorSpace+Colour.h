#pragma once

#include "Platform/CoreGraphics/CGColorSpace.h"

// The three device colour spaces; each call makes a new space owned by the caller.
struct CGColorSpaces {
    static CGColorSpaceRef createDeviceRGB() { return CGColorSpaceCreateDeviceRGB(); }
    static CGColorSpaceRef createDeviceGray() { return CGColorSpaceCreateDeviceGray(); }
    static CGColorSpaceRef createDeviceCMYK() { return CGColorSpaceCreateDeviceCMYK(); }
};
