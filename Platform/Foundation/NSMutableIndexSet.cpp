/*
 * Edits a set of index ranges in place. Single-index and whole-set calls are turned into range
 * calls, which pass through validSpan before insertSpan or eraseSpan changes m_ranges; shifting
 * rebuilds the list through the same steps.
 */
#include "Platform/Foundation/NSMutableIndexSet.h"

#include <algorithm>

void NSMutableIndexSet::addIndex(NSInteger index)
{
    addIndexesInRange(NSMakeRange(index, 1));
}

void NSMutableIndexSet::addIndexesInRange(NSRange range)
{
    const auto [start, end] = validSpan(range);
    insertSpan(start, end);
}

void NSMutableIndexSet::addIndexes(const NSIndexSet& other)
{
    other.enumerateRangesUsingBlock([this](NSRange range, bool*) { addIndexesInRange(range); });
}

void NSMutableIndexSet::removeIndex(NSInteger index)
{
    removeIndexesInRange(NSMakeRange(index, 1));
}

void NSMutableIndexSet::removeIndexesInRange(NSRange range)
{
    const auto [start, end] = validSpan(range);
    eraseSpan(start, end);
}

void NSMutableIndexSet::removeIndexes(const NSIndexSet& other)
{
    other.enumerateRangesUsingBlock([this](NSRange range, bool*) { removeIndexesInRange(range); });
}

void NSMutableIndexSet::removeAllIndexes()
{
    m_ranges.clear();
}

void NSMutableIndexSet::shiftIndexesStartingAtIndex(NSInteger index, NSInteger delta)
{
    if (delta == 0 || m_ranges.empty())
        return;
    index = std::max<NSInteger>(index, 0);
    if (delta < 0) {
        // Moving down closes a gap, so the indexes in it go first; otherwise they would merge with
        // those moved onto them. For indexes 2 to 9, index 5 and delta -2, 3 and 4 are erased and
        // 5 to 9 land on 3 to 7, leaving 2 to 7.
        const NSInteger gapStart = std::max<NSInteger>(NSRangeArithmetic::saturatingAdd(index, delta), 0);
        eraseSpan(gapStart, index);
    }
    std::vector<NSRange> below;
    std::vector<NSRange> moved;
    for (const NSRange& r : m_ranges) {
        const NSInteger end = NSMaxRange(r);
        if (end <= index) {
            below.push_back(r);
        } else if (r.location >= index) {
            moved.push_back(r);
        } else {
            // A range across index is split: with index 5, {2, 8} gives {2, 3} to stay and {5, 5}
            // to move.
            below.push_back({r.location, index - r.location});
            moved.push_back({index, end - index});
        }
    }
    m_ranges = std::move(below);
    for (const NSRange& r : moved) {
        const NSRange shifted{NSRangeArithmetic::saturatingAdd(r.location, delta), r.length};
        const auto [start, end] = validSpan(shifted);
        insertSpan(start, end);
    }
}
