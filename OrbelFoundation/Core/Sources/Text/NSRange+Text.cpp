/*
 * Builds ranges from bounds and answers questions about them, treating a negative length as a
 * range counted back from its location. The validated functions compute the bounds without
 * checking the range; startIndex, endIndex, contains and clamp test isValid first and then use
 * them.
 */
#include "OrbelFoundation/Core/Sources/Text/NSRange+Text.h"

#include <algorithm>

using NSRangeArithmetic::saturatingAdd;
using NSRangeArithmetic::saturatingSubtract;

NSRange rangeWithI1I2(NSInteger i1, NSInteger i2)
{
    const NSInteger low = std::min(i1, i2);
    const NSInteger high = std::max(i1, i2);
    // The subtraction leaves out one of the two included bounds, hence the 1. A span too wide for
    // the type stops at the maximum instead of wrapping to a negative length, which would read as
    // reversed.
    return {low, saturatingAdd(saturatingSubtract(high, low), 1)};
}

NSRange rangeWithStartEnd(NSInteger start, NSInteger end)
{
    // With 5 and 2 the length is -3, a reversed range of the indexes 3 to 5: start is still held
    // and end still left out.
    return {start, saturatingSubtract(end, start)};
}

NSRange rangeWithIntRange(IntRange range)
{
    return rangeWithStartEnd(range.start, range.end);
}

NSRange rangeWithLength(NSInteger length)
{
    return {0, length};
}

bool isNotFound(NSRange range)
{
    return range.location == NSNotFound;
}

bool isEmpty(NSRange range)
{
    return range.length == 0;
}

bool isValid(NSRange range)
{
    // A reversed range counts as valid, so code after this test must still handle a negative
    // length.
    return range.location != NSNotFound && range.length != 0;
}

bool isReversed(NSRange range)
{
    return range.length < 0;
}

NSInteger validatedStartIndex(NSRange range)
{
    if (range.length < 0)
        return saturatingAdd(saturatingAdd(range.location, range.length), 1);
    return range.location;
}

std::optional<NSInteger> startIndex(NSRange range)
{
    if (!isValid(range))
        return std::nullopt;
    return validatedStartIndex(range);
}

NSInteger validatedEndIndex(NSRange range)
{
    if (range.length < 0)
        return saturatingAdd(range.location, 1);
    return saturatingAdd(range.location, range.length);
}

std::optional<NSInteger> endIndex(NSRange range)
{
    if (!isValid(range))
        return std::nullopt;
    return validatedEndIndex(range);
}

bool contains(NSRange range, NSInteger index)
{
    if (!isValid(range))
        return false;
    // For (7, -4) the bounds are 4 and 8, so 4 and 7 are inside while 3 and 8 are not.
    return index >= validatedStartIndex(range) && index < validatedEndIndex(range);
}

bool intersects(NSRange range, NSRange other)
{
    return NSIntersectionRange(range, other).length != 0;
}

NSRange rangewithIntersection(NSRange range, NSRange other)
{
    return NSIntersectionRange(range, other);
}

void unionInPlace(NSRange& range, NSRange other)
{
    range = NSUnionRange(range, other);
}

NSRange rangeWithUnion(NSRange range, NSRange other)
{
    return NSUnionRange(range, other);
}

NSRangeIndexes generate(NSRange range)
{
    // An empty or reversed range ends at or before its location: the indexes hold it to none.
    return NSRangeIndexes(range.location, NSMaxRange(range));
}

namespace OrbelFoundation {

std::optional<NSInteger> clamp(NSRange range, NSInteger index)
{
    if (!isValid(range))
        return std::nullopt;
    // For (3, 5) an index of 10 gives 7 and an index of 0 gives 3. Without the test above, the
    // empty range (3, 0) would give 3, an index it does not hold.
    return std::max(validatedStartIndex(range), std::min(validatedEndIndex(range) - 1, index));
}

} // namespace OrbelFoundation
