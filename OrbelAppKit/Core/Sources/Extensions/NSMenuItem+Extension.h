#pragma once

#include "Platform/AppKit/NSMenuItem.h"

#include <optional>

// The item's state as a flag: true on, false off, nothing mixed (or any other state).
std::optional<bool> boolState(const NSMenuItem& item);
// True sets on, false off, nothing mixed.
void setBoolState(NSMenuItem& item, std::optional<bool> state);
