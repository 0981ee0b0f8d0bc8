#pragma once

#include "Platform/Foundation/NSObjCRuntime.h"
#include "Platform/Foundation/NSRange.h"

#include <cstddef>
#include <functional>
#include <iterator>
#include <vector>

class NSMutableIndexSet;

// An ordered set of indexes, kept as sorted runs of consecutive indexes.
//
// Valid indexes are 0 up to, not including, NSNotFound. Indexes outside that span are ignored
// when given (the platform raises on them; this layer never throws): a range is clipped to the
// span, and a range of negative length holds nothing.
class NSIndexSet {
public:
    NSIndexSet() = default;
    explicit NSIndexSet(NSInteger index);
    explicit NSIndexSet(NSRange range);
    virtual ~NSIndexSet() = default;
    NSIndexSet(const NSIndexSet&) = default;
    NSIndexSet& operator=(const NSIndexSet&) = default;
    NSIndexSet(NSIndexSet&&) = default;
    NSIndexSet& operator=(NSIndexSet&&) = default;

    static NSIndexSet indexSet() { return NSIndexSet(); }
    static NSIndexSet indexSetWithIndex(NSInteger index) { return NSIndexSet(index); }
    static NSIndexSet indexSetWithIndexesInRange(NSRange range) { return NSIndexSet(range); }

    NSUInteger count() const;
    // NSNotFound when the set is empty.
    NSInteger firstIndex() const;
    NSInteger lastIndex() const;
    // The closest index of the set above (or below) the given one; NSNotFound when none.
    NSInteger indexGreaterThanIndex(NSInteger index) const;
    NSInteger indexGreaterThanOrEqualToIndex(NSInteger index) const;
    NSInteger indexLessThanIndex(NSInteger index) const;
    NSInteger indexLessThanOrEqualToIndex(NSInteger index) const;

    bool containsIndex(NSInteger index) const;
    bool containsIndexesInRange(NSRange range) const;
    bool containsIndexes(const NSIndexSet& other) const;
    bool intersectsIndexesInRange(NSRange range) const;
    NSUInteger countOfIndexesInRange(NSRange range) const;

    // The runs of consecutive indexes, in ascending order (descending with NSEnumerationReverse).
    void enumerateRangesUsingBlock(const std::function<void(NSRange range, bool* stop)>& block) const;
    void enumerateRangesWithOptions(NSEnumerationOptions options,
                                    const std::function<void(NSRange range, bool* stop)>& block) const;
    void enumerateIndexesUsingBlock(const std::function<void(NSInteger index, bool* stop)>& block) const;
    void enumerateIndexesWithOptions(NSEnumerationOptions options,
                                     const std::function<void(NSInteger index, bool* stop)>& block) const;

    NSMutableIndexSet mutableCopy() const;

    bool isEqualToIndexSet(const NSIndexSet& other) const { return m_ranges == other.m_ranges; }
    friend bool operator==(const NSIndexSet& a, const NSIndexSet& b) { return a.isEqualToIndexSet(b); }

    // Iterates over the indexes in ascending order: for (NSInteger index : set).
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = NSInteger;
        using difference_type = std::ptrdiff_t;
        using pointer = const NSInteger*;
        using reference = NSInteger;

        const_iterator() = default;
        NSInteger operator*() const { return m_index; }
        const_iterator& operator++();
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b)
        {
            return a.m_range == b.m_range && a.m_index == b.m_index;
        }

    private:
        friend class NSIndexSet;
        const_iterator(const std::vector<NSRange>* ranges, std::size_t range, NSInteger index)
            : m_ranges(ranges), m_range(range), m_index(index)
        {
        }
        const std::vector<NSRange>* m_ranges = nullptr;
        std::size_t m_range = 0;
        NSInteger m_index = 0;
    };
    const_iterator begin() const;
    const_iterator end() const;

protected:
    // Adds or removes the indexes from start up to, not including, end (already clipped).
    void insertSpan(NSInteger start, NSInteger end);
    void eraseSpan(NSInteger start, NSInteger end);
    // The valid part of a range as [start, end); start >= end when nothing is left.
    static std::pair<NSInteger, NSInteger> validSpan(NSRange range);

    std::vector<NSRange> m_ranges; // sorted, disjoint, never touching, each of positive length
};
