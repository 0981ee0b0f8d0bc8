/*
 * Stores a set of indexes as half-open runs and answers queries by comparing run boundaries
 * instead of visiting single indexes. Input ranges are clipped by validSpan, and the two span
 * methods change the runs while keeping them sorted and apart. Lookups, containment and equality
 * all lean on that order and on neighbouring runs being merged. Enumeration works on a copy of the
 * runs, whereas the iterators point into the live vector and are invalid once the set changes or
 * goes away.
 */
#include "Platform/Foundation/NSIndexSet.h"

#include "Platform/Foundation/NSMutableIndexSet.h"

#include <algorithm>

NSIndexSet::NSIndexSet(NSInteger index)
{
    if (index >= 0 && index < NSNotFound)
        m_ranges.push_back({index, 1});
}

NSIndexSet::NSIndexSet(NSRange range)
{
    const auto [start, end] = validSpan(range);
    if (start < end)
        m_ranges.push_back({start, end - start});
}

// Clips to [0, NSNotFound): location -2 with length 5 becomes [0, 3). A range wholly below zero,
// such as -5 with length 3, gives start 0 and end -2, which callers must read as empty.
std::pair<NSInteger, NSInteger> NSIndexSet::validSpan(NSRange range)
{
    if (range.length <= 0)
        return {0, 0};
    const NSInteger start = std::max<NSInteger>(range.location, 0);
    const NSInteger end = std::min<NSInteger>(NSMaxRange(range), NSNotFound);
    return {start, end};
}

void NSIndexSet::insertSpan(NSInteger start, NSInteger end)
{
    if (start >= end)
        return;
    // The comparison is >= so that a run ending exactly at start is merged rather than left
    // touching. With runs [0,3) and [5,7), inserting [3,5) absorbs both and leaves [0,7).
    auto first =
        std::find_if(m_ranges.begin(), m_ranges.end(), [&](const NSRange& r) { return NSMaxRange(r) >= start; });
    auto last = first;
    NSInteger newStart = start;
    NSInteger newEnd = end;
    while (last != m_ranges.end() && last->location <= end) {
        newStart = std::min(newStart, last->location);
        newEnd = std::max(newEnd, NSMaxRange(*last));
        ++last;
    }
    // erase returns the position after the removed runs, which is where the merged run belongs in
    // sorted order. When nothing overlapped or touched, it removes nothing and the span is
    // inserted before the next run.
    first = m_ranges.erase(first, last);
    m_ranges.insert(first, NSRange{newStart, newEnd - newStart});
}

void NSIndexSet::eraseSpan(NSInteger start, NSInteger end)
{
    if (start >= end)
        return;
    std::vector<NSRange> kept;
    // One extra place is enough, because only a single run can contain the whole span and be split
    // in two.
    kept.reserve(m_ranges.size() + 1);
    for (const NSRange& r : m_ranges) {
        const NSInteger rangeEnd = NSMaxRange(r);
        if (rangeEnd <= start || r.location >= end) {
            kept.push_back(r);
            continue;
        }
        // Both tests can hold for the same run: erasing [3,5) from [0,10) keeps [0,3) and [5,10).
        if (r.location < start)
            kept.push_back({r.location, start - r.location});
        if (rangeEnd > end)
            kept.push_back({end, rangeEnd - end});
    }
    m_ranges = std::move(kept);
}

NSUInteger NSIndexSet::count() const
{
    NSUInteger total = 0;
    for (const NSRange& r : m_ranges)
        total += static_cast<NSUInteger>(r.length);
    return total;
}

NSInteger NSIndexSet::firstIndex() const
{
    return m_ranges.empty() ? NSNotFound : m_ranges.front().location;
}

NSInteger NSIndexSet::lastIndex() const
{
    // NSMaxRange is one past the run's end, hence the -1.
    return m_ranges.empty() ? NSNotFound : NSMaxRange(m_ranges.back()) - 1;
}

NSInteger NSIndexSet::indexGreaterThanOrEqualToIndex(NSInteger index) const
{
    // The first run ending beyond index holds the answer: index itself when inside the run, else
    // the run's start. With [2,4) and [8,9), 3 gives 3 and 5 gives 8.
    for (const NSRange& r : m_ranges)
        if (NSMaxRange(r) > index)
            return std::max(r.location, index);
    return NSNotFound;
}

NSInteger NSIndexSet::indexGreaterThanIndex(NSInteger index) const
{
    // No valid index lies above NSNotFound - 1, and leaving here keeps index + 1 from overflowing.
    if (index >= NSNotFound - 1)
        return NSNotFound;
    return indexGreaterThanOrEqualToIndex(index + 1);
}

NSInteger NSIndexSet::indexLessThanOrEqualToIndex(NSInteger index) const
{
    // Searched from the back, the first run starting at or below index is the closest. With [2,4)
    // and [8,9), 5 gives min(3, 5) = 3.
    for (auto r = m_ranges.rbegin(); r != m_ranges.rend(); ++r)
        if (r->location <= index)
            return std::min(NSMaxRange(*r) - 1, index);
    return NSNotFound;
}

NSInteger NSIndexSet::indexLessThanIndex(NSInteger index) const
{
    if (index <= 0)
        return NSNotFound;
    return indexLessThanOrEqualToIndex(index - 1);
}

bool NSIndexSet::containsIndex(NSInteger index) const
{
    // Binary search for the first run starting after index; only the run just before it can
    // contain index. If there is none before it, index lies below the whole set.
    auto r = std::upper_bound(m_ranges.begin(), m_ranges.end(), index,
                              [](NSInteger value, const NSRange& range) { return value < range.location; });
    if (r == m_ranges.begin())
        return false;
    --r;
    return index < NSMaxRange(*r);
}

bool NSIndexSet::containsIndexesInRange(NSRange range) const
{
    // An empty range, or one reaching outside the valid span, is not contained; it is not clipped
    // first.
    if (range.length <= 0 || range.location < 0 || NSMaxRange(range) > NSNotFound)
        return false;
    // Since runs never touch, a contiguous range is contained only if a single run covers it
    // entirely.
    for (const NSRange& r : m_ranges)
        if (r.location <= range.location && NSMaxRange(r) >= NSMaxRange(range))
            return true;
    return false;
}

bool NSIndexSet::containsIndexes(const NSIndexSet& other) const
{
    // An empty other set is contained in any set, as all_of is true for no elements.
    return std::all_of(other.m_ranges.begin(), other.m_ranges.end(),
                       [this](const NSRange& r) { return containsIndexesInRange(r); });
}

bool NSIndexSet::intersectsIndexesInRange(NSRange range) const
{
    return countOfIndexesInRange(range) > 0;
}

NSUInteger NSIndexSet::countOfIndexesInRange(NSRange range) const
{
    // Clipping lets a range partly outside the valid span still count its valid part, unlike
    // containsIndexesInRange.
    const auto [start, end] = validSpan(range);
    NSUInteger total = 0;
    for (const NSRange& r : m_ranges) {
        const NSInteger overlapStart = std::max(start, r.location);
        const NSInteger overlapEnd = std::min(end, NSMaxRange(r));
        if (overlapStart < overlapEnd)
            total += static_cast<NSUInteger>(overlapEnd - overlapStart);
    }
    return total;
}

void NSIndexSet::enumerateRangesUsingBlock(const std::function<void(NSRange, bool*)>& block) const
{
    enumerateRangesWithOptions(NSEnumerationOptions(0), block);
}

void NSIndexSet::enumerateRangesWithOptions(NSEnumerationOptions options,
                                            const std::function<void(NSRange, bool*)>& block) const
{
    // A copy, so that the block may change a mutable set it was called on.
    const std::vector<NSRange> ranges = m_ranges;
    bool stop = false;
    // Reverse changes only the order of the runs; a range handed to the block still starts at its
    // lowest index.
    if (options & NSEnumerationReverse) {
        for (auto r = ranges.rbegin(); r != ranges.rend() && !stop; ++r)
            block(*r, &stop);
    } else {
        for (auto r = ranges.begin(); r != ranges.end() && !stop; ++r)
            block(*r, &stop);
    }
}

void NSIndexSet::enumerateIndexesUsingBlock(const std::function<void(NSInteger, bool*)>& block) const
{
    enumerateIndexesWithOptions(NSEnumerationOptions(0), block);
}

void NSIndexSet::enumerateIndexesWithOptions(NSEnumerationOptions options,
                                             const std::function<void(NSInteger, bool*)>& block) const
{
    // Shared by all runs: it ends the inner loop, then is copied to stopRanges so that no further
    // run begins.
    bool stop = false;
    enumerateRangesWithOptions(options, [&](NSRange range, bool* stopRanges) {
        const NSInteger end = NSMaxRange(range);
        if (options & NSEnumerationReverse) {
            // Relies on a signed index: for a run starting at 0 the loop ends when index reaches
            // -1.
            for (NSInteger index = end - 1; index >= range.location && !stop; --index)
                block(index, &stop);
        } else {
            for (NSInteger index = range.location; index < end && !stop; ++index)
                block(index, &stop);
        }
        *stopRanges = stop;
    });
}

NSMutableIndexSet NSIndexSet::mutableCopy() const
{
    return NSMutableIndexSet(*this);
}

// Steps within the run, then jumps to the next run's start. Past the last run the index becomes 0,
// matching what end() builds, so the comparison ends a loop. Must not be called on the end
// iterator, which has no run to look up.
NSIndexSet::const_iterator& NSIndexSet::const_iterator::operator++()
{
    ++m_index;
    if (m_index >= NSMaxRange((*m_ranges)[m_range])) {
        ++m_range;
        m_index = m_range < m_ranges->size() ? (*m_ranges)[m_range].location : 0;
    }
    return *this;
}

NSIndexSet::const_iterator NSIndexSet::begin() const
{
    // front() needs at least one run, so an empty set starts at its end.
    if (m_ranges.empty())
        return end();
    return const_iterator(&m_ranges, 0, m_ranges.front().location);
}

NSIndexSet::const_iterator NSIndexSet::end() const
{
    return const_iterator(&m_ranges, m_ranges.size(), 0);
}
