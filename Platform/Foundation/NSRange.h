#pragma once

#include "Platform/Foundation/NSObjCRuntime.h"

// A run of indexes: a location and a length. Both are signed machine words here, so that a
// negative length can mark a reversed range; the helpers below never overflow, they saturate
// at the ends of NSInteger instead.
struct _NSRange {
    NSInteger location = 0;
    NSInteger length = 0;

    friend constexpr bool operator==(const _NSRange&, const _NSRange&) = default;
};
using NSRange = _NSRange;

namespace NSRangeArithmetic {

constexpr NSInteger saturatingAdd(NSInteger a, NSInteger b)
{
    NSInteger sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? NSIntegerMax : NSIntegerMin;
    return sum;
}

constexpr NSInteger saturatingSubtract(NSInteger a, NSInteger b)
{
    NSInteger difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? NSIntegerMax : NSIntegerMin;
    return difference;
}

} // namespace NSRangeArithmetic

constexpr NSRange NSMakeRange(NSInteger location, NSInteger length)
{
    return {location, length};
}

// One past the last index (location + length, saturated).
constexpr NSInteger NSMaxRange(NSRange range)
{
    return NSRangeArithmetic::saturatingAdd(range.location, range.length);
}

constexpr bool NSLocationInRange(NSInteger location, NSRange range)
{
    return location >= range.location && location < NSMaxRange(range);
}

constexpr bool NSEqualRanges(NSRange a, NSRange b)
{
    return a == b;
}

// The indexes that both ranges hold; (0, 0) when they hold none in common.
constexpr NSRange NSIntersectionRange(NSRange a, NSRange b)
{
    const NSInteger start = a.location > b.location ? a.location : b.location;
    const NSInteger endA = NSMaxRange(a);
    const NSInteger endB = NSMaxRange(b);
    const NSInteger end = endA < endB ? endA : endB;
    if (end <= start)
        return {0, 0};
    return {start, NSRangeArithmetic::saturatingSubtract(end, start)};
}

// The smallest range that holds both ranges.
constexpr NSRange NSUnionRange(NSRange a, NSRange b)
{
    const NSInteger start = a.location < b.location ? a.location : b.location;
    const NSInteger endA = NSMaxRange(a);
    const NSInteger endB = NSMaxRange(b);
    const NSInteger end = endA > endB ? endA : endB;
    return {start, NSRangeArithmetic::saturatingSubtract(end, start)};
}
