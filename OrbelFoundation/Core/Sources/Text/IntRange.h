#pragma once

#include "Platform/Foundation/NSObjCRuntime.h"

// A half-open run of integers: from start up to, not including, end (start not after end).
struct IntRange {
    NSInteger start = 0;
    NSInteger end = 0;

    friend constexpr bool operator==(const IntRange&, const IntRange&) = default;
};
