/*
 * Builds index sets from bounds, queries them, and derives changed copies from them. The
 * bound-based constructors take their ranges from the range functions, so the rules for included
 * and excluded ends live there. Each add or remove function goes through one helper that copies
 * the set before changing it, and toggling picks between two of them.
 */
#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"

#include "OrbelFoundation/Core/Sources/Text/NSRange+Text.h"

#include <type_traits>

namespace {

// A mutable copy of the set changed by one call of the member with the argument.
template <class Argument>
NSIndexSet changedCopy(const NSIndexSet& indexes, void (NSMutableIndexSet::*change)(Argument),
                       std::type_identity_t<Argument> argument)
{
    // Argument is deduced from the member pointer alone, so a plain index, a range or another set
    // is passed on in the form that member declares.
    NSMutableIndexSet copy = indexes.mutableCopy();
    (copy.*change)(argument);
    return copy;
}

} // namespace

NSIndexSet indexSetWithLocation(NSInteger location, NSInteger length)
{
    return NSIndexSet(NSMakeRange(location, length));
}

NSIndexSet indexSetWithI1I2(NSInteger i1, NSInteger i2)
{
    // The bounds may come in either order: 7 and 3 give the range (3, 5), the indexes 3 to 7.
    return NSIndexSet(rangeWithI1I2(i1, i2));
}

NSIndexSet indexSetWithStartEnd(NSInteger start, NSInteger end)
{
    // Unlike indexSetWithI1I2, this does not swap the bounds: 5 and 2 reach the set as the range
    // (5, -3).
    return NSIndexSet(rangeWithStartEnd(start, end));
}

NSIndexSet indexSetWithIntRange(IntRange range)
{
    return indexSetWithStartEnd(range.start, range.end);
}

bool isEmpty(const NSIndexSet& indexes)
{
    return indexes.count() == 0;
}

bool isSingle(const NSIndexSet& indexes)
{
    return indexes.count() == 1;
}

NSInteger singleIndex(const NSIndexSet& indexes)
{
    return isSingle(indexes) ? indexes.firstIndex() : NSNotFound;
}

std::optional<NSInteger> nillableSingleIndex(const NSIndexSet& indexes)
{
    // The count has to be tested first, because a set of several indexes has a first index too.
    if (!isSingle(indexes))
        return std::nullopt;
    return indexes.firstIndex();
}

std::optional<NSInteger> nillableFirstIndex(const NSIndexSet& indexes)
{
    const NSInteger first = indexes.firstIndex();
    // NSNotFound is the platform's mark for an empty set; it becomes none so that it cannot pass
    // for an index.
    if (first == NSNotFound)
        return std::nullopt;
    return first;
}

std::optional<NSInteger> nillableLastIndex(const NSIndexSet& indexes)
{
    const NSInteger last = indexes.lastIndex();
    if (last == NSNotFound)
        return std::nullopt;
    return last;
}

// Valid indexes lie in 0..<NSNotFound: the ranges below stay inside that span, so that neither
// end overflows whatever the index, and a count never exceeds NSNotFound.
NSInteger numberOfIndexBeforeIndex(const NSIndexSet& indexes, NSInteger index)
{
    // The length equals the index because the range starts at 0: for 5 it covers 0 to 4.
    return static_cast<NSInteger>(indexes.countOfIndexesInRange(NSMakeRange(0, index)));
}

NSInteger numberOfIndexAfterIndex(const NSIndexSet& indexes, NSInteger index)
{
    // Every valid index lies above a negative one, so counting then starts at 0. For 4 it starts
    // at 5; for NSNotFound the sum stays at NSNotFound and the range below has length 0.
    const NSInteger above = index < 0 ? 0 : NSRangeArithmetic::saturatingAdd(index, 1);
    return static_cast<NSInteger>(indexes.countOfIndexesInRange(NSMakeRange(above, NSNotFound - above)));
}

NSIndexSet indexesByAddingIndex(const NSIndexSet& indexes, NSInteger index)
{
    return changedCopy(indexes, &NSMutableIndexSet::addIndex, index);
}

NSIndexSet indexesByAddingRange(const NSIndexSet& indexes, NSRange range)
{
    return changedCopy(indexes, &NSMutableIndexSet::addIndexesInRange, range);
}

NSIndexSet indexesByAddingIndexes(const NSIndexSet& indexes, const NSIndexSet& other)
{
    return changedCopy(indexes, &NSMutableIndexSet::addIndexes, other);
}

NSIndexSet indexesByRemovingIndex(const NSIndexSet& indexes, NSInteger index)
{
    return changedCopy(indexes, &NSMutableIndexSet::removeIndex, index);
}

NSIndexSet indexesByRemovingRange(const NSIndexSet& indexes, NSRange range)
{
    return changedCopy(indexes, &NSMutableIndexSet::removeIndexesInRange, range);
}

NSIndexSet indexesByRemovingIndexes(const NSIndexSet& indexes, const NSIndexSet& other)
{
    return changedCopy(indexes, &NSMutableIndexSet::removeIndexes, other);
}

NSIndexSet indexesByTogglingIndex(const NSIndexSet& indexes, NSInteger index)
{
    // Toggling the same index twice restores the contents: {1, 2} toggled at 2 gives {1}, then {1,
    // 2} again.
    return indexes.containsIndex(index) ? indexesByRemovingIndex(indexes, index) : indexesByAddingIndex(indexes, index);
}
