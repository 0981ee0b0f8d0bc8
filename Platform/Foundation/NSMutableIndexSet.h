#pragma once

#include "Platform/Foundation/NSIndexSet.h"

// An index set that can be changed in place.
class NSMutableIndexSet : public NSIndexSet {
public:
    NSMutableIndexSet() = default;
    explicit NSMutableIndexSet(NSInteger index) : NSIndexSet(index) {}
    explicit NSMutableIndexSet(NSRange range) : NSIndexSet(range) {}
    explicit NSMutableIndexSet(const NSIndexSet& other) : NSIndexSet(other) {}

    static NSMutableIndexSet indexSet() { return NSMutableIndexSet(); }

    void addIndex(NSInteger index);
    void addIndexesInRange(NSRange range);
    void addIndexes(const NSIndexSet& other);
    void removeIndex(NSInteger index);
    void removeIndexesInRange(NSRange range);
    void removeIndexes(const NSIndexSet& other);
    void removeAllIndexes();
    // Moves every index from index upward by delta. Moving down (a negative delta) first drops
    // the indexes in the gap that closes, from index + delta up to index; indexes pushed out of
    // the valid span are dropped.
    void shiftIndexesStartingAtIndex(NSInteger index, NSInteger delta);
};
