#pragma once

#include "Platform/Foundation/NSObjCRuntime.h"

// How large a control is drawn, and with it the size of its text.
enum class NSControlSize : NSUInteger {
    Regular = 0,
    Small = 1,
    Mini = 2,
};
