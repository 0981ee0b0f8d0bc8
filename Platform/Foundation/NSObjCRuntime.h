#pragma once

#include <climits>

// The platform's machine-word integers and the ordering answer of its compare operations.
using NSInteger = long;
using NSUInteger = unsigned long;

// The "not found" index: the largest NSInteger, never a valid index or location.
inline constexpr NSInteger NSNotFound = LONG_MAX;
inline constexpr NSInteger NSIntegerMax = LONG_MAX;
inline constexpr NSInteger NSIntegerMin = LONG_MIN;

enum NSComparisonResult : NSInteger {
    NSOrderedAscending = -1,
    NSOrderedSame = 0,
    NSOrderedDescending = 1,
};

// Options of the enumerations over index sets and collections.
enum NSEnumerationOptions : NSUInteger {
    NSEnumerationConcurrent = 1,
    NSEnumerationReverse = 2,
};
