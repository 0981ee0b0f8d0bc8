#pragma once

#include <cstdint>
#include <limits>

// The platform's machine-word integers and the ordering answer of its compare operations.
using NSInteger = std::int64_t;
using NSUInteger = std::uint64_t;

inline constexpr NSInteger NSIntegerMax = std::numeric_limits<NSInteger>::max();
inline constexpr NSInteger NSIntegerMin = std::numeric_limits<NSInteger>::min();
// The "not found" index: the largest NSInteger, never a valid index or location.
inline constexpr NSInteger NSNotFound = NSIntegerMax;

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
