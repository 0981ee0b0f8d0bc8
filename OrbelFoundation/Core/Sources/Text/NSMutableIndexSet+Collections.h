#pragma once

#include "Platform/Foundation/NSMutableIndexSet.h"

#include <concepts>

// Each changes the set one index at a time, in the order given.
template <std::integral... Indexes>
void addIndexesList(NSMutableIndexSet& set, Indexes... indexes)
{
    (set.addIndex(static_cast<NSInteger>(indexes)), ...);
}

template <std::integral... Indexes>
void removeIndexesList(NSMutableIndexSet& set, Indexes... indexes)
{
    (set.removeIndex(static_cast<NSInteger>(indexes)), ...);
}

// Removes each index the set holds at that moment and adds each it does not: an index given
// twice ends as it began.
template <std::integral... Indexes>
void toggleIndexesList(NSMutableIndexSet& set, Indexes... indexes)
{
    const auto toggle = [&set](NSInteger index) {
        if (set.containsIndex(index))
            set.removeIndex(index);
        else
            set.addIndex(index);
    };
    (toggle(static_cast<NSInteger>(indexes)), ...);
}
