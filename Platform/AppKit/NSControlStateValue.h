#pragma once

#include "Platform/Foundation/NSObjCRuntime.h"

// The state of a button or a menu item.
using NSControlStateValue = NSInteger;
inline constexpr NSControlStateValue NSControlStateValueMixed = -1;
inline constexpr NSControlStateValue NSControlStateValueOff = 0;
inline constexpr NSControlStateValue NSControlStateValueOn = 1;
// The older names the program also uses.
inline constexpr NSControlStateValue NSMixedState = NSControlStateValueMixed;
inline constexpr NSControlStateValue NSOffState = NSControlStateValueOff;
inline constexpr NSControlStateValue NSOnState = NSControlStateValueOn;
