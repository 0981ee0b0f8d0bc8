#pragma once

#include "Platform/Foundation/NSObjCRuntime.h"

// The value of a component that is not set.
inline constexpr NSInteger NSDateComponentUndefined = NSIntegerMax;

// A date broken into calendar components, or an amount of each component to add.
struct NSDateComponents {
    NSInteger year = NSDateComponentUndefined;
    NSInteger month = NSDateComponentUndefined;
    NSInteger day = NSDateComponentUndefined;
    NSInteger hour = NSDateComponentUndefined;
    NSInteger minute = NSDateComponentUndefined;
    NSInteger second = NSDateComponentUndefined;
    NSInteger nanosecond = NSDateComponentUndefined;

    friend bool operator==(const NSDateComponents&, const NSDateComponents&) = default;
};
