#pragma once

#include "Platform/AppKit/NSAppearance.h"

#include <memory>

// The platform's named appearances; null when the platform has none of that name.
std::shared_ptr<NSAppearance> NSAppearanceAqua();
std::shared_ptr<NSAppearance> NSAppearanceVibrantDark();
std::shared_ptr<NSAppearance> NSAppearanceVibrantLight();
