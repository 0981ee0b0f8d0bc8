#pragma once

#include "OrbelFoundation/Core/Sources/Text/IntRange.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "Platform/Foundation/NSMutableIndexSet.h"

#include <optional>

// User-info keys of notifications that carry index sets of table rows.
inline constexpr char IndexesKey[] = "Indexes";
inline constexpr char NewSelectionKey[] = "NewSelection";
inline constexpr char OldSelectionKey[] = "OldSelection";

// location up to, not including, location + length ("initWithLocation:length:").
NSIndexSet indexSetWithLocation(NSInteger location, NSInteger length);
// From the smaller to the larger bound, both included ("initWithI1:i2:").
NSIndexSet indexSetWithI1I2(NSInteger i1, NSInteger i2);
// start up to, not including, end; empty when end is not after start ("initWithStart:end:").
NSIndexSet indexSetWithStartEnd(NSInteger start, NSInteger end);
NSIndexSet indexSetWithIntRange(IntRange range);

bool isEmpty(const NSIndexSet& indexes);
bool isSingle(const NSIndexSet& indexes);
// The only index of a set of one index, else NSNotFound.
NSInteger singleIndex(const NSIndexSet& indexes);
std::optional<NSInteger> nillableSingleIndex(const NSIndexSet& indexes);
std::optional<NSInteger> nillableFirstIndex(const NSIndexSet& indexes);
std::optional<NSInteger> nillableLastIndex(const NSIndexSet& indexes);

// How many indexes of the set lie below (or above) the given one, which is never counted itself.
NSInteger numberOfIndexBeforeIndex(const NSIndexSet& indexes, NSInteger index);
NSInteger numberOfIndexAfterIndex(const NSIndexSet& indexes, NSInteger index);

// Copies with one change; the receiver stays as it is.
NSIndexSet indexesByAddingIndex(const NSIndexSet& indexes, NSInteger index);
NSIndexSet indexesByAddingRange(const NSIndexSet& indexes, NSRange range);
NSIndexSet indexesByAddingIndexes(const NSIndexSet& indexes, const NSIndexSet& other);
NSIndexSet indexesByRemovingIndex(const NSIndexSet& indexes, NSInteger index);
NSIndexSet indexesByRemovingRange(const NSIndexSet& indexes, NSRange range);
NSIndexSet indexesByRemovingIndexes(const NSIndexSet& indexes, const NSIndexSet& other);
// Removes the index when the set holds it, else adds it.
NSIndexSet indexesByTogglingIndex(const NSIndexSet& indexes, NSInteger index);
