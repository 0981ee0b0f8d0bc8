#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"

#include "OrbelFoundation/Core/Sources/Text/NSRange+Text.h"

NSIndexSet indexSetWithLocation(NSInteger location, NSInteger length)
{
    return NSIndexSet(NSMakeRange(location, length));
}

NSIndexSet indexSetWithI1I2(NSInteger i1, NSInteger i2)
{
    return NSIndexSet(rangeWithI1I2(i1, i2));
}

NSIndexSet indexSetWithStartEnd(NSInteger start, NSInteger end)
{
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
    if (!isSingle(indexes))
        return std::nullopt;
    return indexes.firstIndex();
}

std::optional<NSInteger> nillableFirstIndex(const NSIndexSet& indexes)
{
    const NSInteger first = indexes.firstIndex();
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

NSInteger numberOfIndexBeforeIndex(const NSIndexSet& indexes, NSInteger index)
{
    NSInteger count = 0;
    indexes.enumerateRangesUsingBlock([&](NSRange range, bool* stop) {
        const NSInteger start = validatedStartIndex(range);
        const NSInteger end = validatedEndIndex(range);
        if (end <= index) {
            count += range.length;
            return;
        }
        if (start < index)
            count += index - start;
        *stop = true;
    });
    return count;
}

NSInteger numberOfIndexAfterIndex(const NSIndexSet& indexes, NSInteger index)
{
    NSInteger count = 0;
    indexes.enumerateRangesWithOptions(NSEnumerationReverse, [&](NSRange range, bool* stop) {
        const NSInteger start = validatedStartIndex(range);
        const NSInteger end = validatedEndIndex(range);
        if (start <= index) {
            if (end > index)
                count += end - index - 1;
            *stop = true;
            return;
        }
        count += range.length;
    });
    return count;
}

NSIndexSet indexesByAddingIndex(const NSIndexSet& indexes, NSInteger index)
{
    NSMutableIndexSet copy = indexes.mutableCopy();
    copy.addIndex(index);
    return copy;
}

NSIndexSet indexesByAddingRange(const NSIndexSet& indexes, NSRange range)
{
    NSMutableIndexSet copy = indexes.mutableCopy();
    copy.addIndexesInRange(range);
    return copy;
}

NSIndexSet indexesByAddingIndexes(const NSIndexSet& indexes, const NSIndexSet& other)
{
    NSMutableIndexSet copy = indexes.mutableCopy();
    copy.addIndexes(other);
    return copy;
}

NSIndexSet indexesByRemovingIndex(const NSIndexSet& indexes, NSInteger index)
{
    NSMutableIndexSet copy = indexes.mutableCopy();
    copy.removeIndex(index);
    return copy;
}

NSIndexSet indexesByRemovingRange(const NSIndexSet& indexes, NSRange range)
{
    NSMutableIndexSet copy = indexes.mutableCopy();
    copy.removeIndexesInRange(range);
    return copy;
}

NSIndexSet indexesByRemovingIndexes(const NSIndexSet& indexes, const NSIndexSet& other)
{
    NSMutableIndexSet copy = indexes.mutableCopy();
    copy.removeIndexes(other);
    return copy;
}

NSIndexSet indexesByTogglingIndex(const NSIndexSet& indexes, NSInteger index)
{
    return indexes.containsIndex(index) ? indexesByRemovingIndex(indexes, index) : indexesByAddingIndex(indexes, index);
}
