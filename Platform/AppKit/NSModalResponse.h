#pragma once

#include "Platform/Foundation/NSObjCRuntime.h"

// What a modal session answers: a panel's OK or Cancel, or an alert's button, counted from
// NSAlertFirstButtonReturn in the order the buttons were added.
using NSModalResponse = NSInteger;

inline constexpr NSModalResponse NSModalResponseCancel = 0;
inline constexpr NSModalResponse NSModalResponseOK = 1;
inline constexpr NSModalResponse NSAlertFirstButtonReturn = 1000;
inline constexpr NSModalResponse NSAlertSecondButtonReturn = 1001;
inline constexpr NSModalResponse NSAlertThirdButtonReturn = 1002;
