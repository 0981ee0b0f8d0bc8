#pragma once

#include "Platform/AppKit/NSControlStateValue.h"

#include <optional>

// The one reading of a state as a flag, shared by menu items and buttons: on is true, off
// false, and any other state (mixed) nothing; back, nothing is mixed.
std::optional<bool> boolStateFromControlState(NSControlStateValue state);
NSControlStateValue controlStateFromBoolState(std::optional<bool> state);
