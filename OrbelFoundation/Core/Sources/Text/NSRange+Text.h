#pragma once

#include "OrbelFoundation/Core/Sources/Text/IntRange.h"
#include "Platform/Foundation/NSRange.h"

#include <cstddef>
#include <iterator>
#include <optional>

// Ranges of indexes built from bounds, with validity, bounds, membership and set operations.
//
// A negative length marks a reversed range: (7, -4) holds the four indexes 4 to 7, counted back
// from its location, so its first index is location + length + 1 and its end location + 1.
// A range of length 0 holds nothing; its first index and its end are both its location. The
// computations saturate at the ends of NSInteger instead of overflowing.

// From the smaller to the larger bound, both included: (7, 3) gives (3, 5).
NSRange rangeWithI1I2(NSInteger i1, NSInteger i2);
// Location start, length end - start (negative, a reversed range, when end < start).
NSRange rangeWithStartEnd(NSInteger start, NSInteger end);
NSRange rangeWithIntRange(IntRange range);
// Location 0.
NSRange rangeWithLength(NSInteger length);

bool isNotFound(NSRange range);
bool isEmpty(NSRange range);
// Found and not empty.
bool isValid(NSRange range);
bool isReversed(NSRange range);

// None when the range is not valid.
std::optional<NSInteger> startIndex(NSRange range);
NSInteger validatedStartIndex(NSRange range);
// One past the last index; none when the range is not valid.
std::optional<NSInteger> endIndex(NSRange range);
NSInteger validatedEndIndex(NSRange range);

// False for a range that is not valid.
bool contains(NSRange range, NSInteger index);

bool intersects(NSRange range, NSRange other);
NSRange rangewithIntersection(NSRange range, NSRange other);
void unionInPlace(NSRange& range, NSRange other);
NSRange rangeWithUnion(NSRange range, NSRange other);

// The indexes location, location + 1, ..., location + length - 1; nothing for a length of 0 or
// below. for (NSInteger index : generate(range)).
class NSRangeIndexes {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = NSInteger;
        using difference_type = std::ptrdiff_t;
        using pointer = const NSInteger*;
        using reference = NSInteger;

        iterator() = default;
        explicit iterator(NSInteger index) : m_index(index) {}
        NSInteger operator*() const { return m_index; }
        iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        iterator operator++(int)
        {
            iterator before = *this;
            ++m_index;
            return before;
        }
        friend bool operator==(const iterator&, const iterator&) = default;

    private:
        NSInteger m_index = 0;
    };

    NSRangeIndexes(NSInteger first, NSInteger end) : m_first(first), m_end(end < first ? first : end) {}
    iterator begin() const { return iterator(m_first); }
    iterator end() const { return iterator(m_end); }

private:
    NSInteger m_first;
    NSInteger m_end;
};

NSRangeIndexes generate(NSRange range);

namespace OrbelFoundation {

// The index bounded to the range: none when the range is not valid.
std::optional<NSInteger> clamp(NSRange range, NSInteger index);

} // namespace OrbelFoundation
