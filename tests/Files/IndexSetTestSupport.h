#pragma once

#include "Platform/Foundation/NSIndexSet.h"
#include "Platform/Foundation/NSMutableIndexSet.h"

#include <initializer_list>

namespace FilesTest {

// An index set built one index at a time, as callers fill one.
inline NSIndexSet setOf(std::initializer_list<NSInteger> indexes)
{
    NSMutableIndexSet set;
    for (NSInteger index : indexes)
        set.addIndex(index);
    return set;
}

} // namespace FilesTest
