/*
 * Names the four pairings of weak and strong references for a map table and splits each into one
 * memory option for keys and one for values.
 */
#pragma once

#include "Platform/Foundation/NSMapTable.h"
#include "Platform/Foundation/NSObjCRuntime.h"

#include <optional>

// How a map table holds its keys and values.
enum class NSMapTableConfiguration : NSUInteger {
    // The raw values run from 0 to 3 without a gap, and mapTableConfigurationWithRawValue relies
    // on that when it casts after a single upper-bound test.
    WeakKeysAndStrongValues = 0,
    StrongKeysAndWeakValues = 1,
    WeakKeysAndWeakValues = 2,
    StrongKeysAndStrongValues = 3,
};

constexpr NSUInteger rawValue(NSMapTableConfiguration configuration)
{
    return static_cast<NSUInteger>(configuration);
}

// None for a raw value above 3.
constexpr std::optional<NSMapTableConfiguration> mapTableConfigurationWithRawValue(NSUInteger rawValue)
{
    if (rawValue > 3)
        return std::nullopt;
    return static_cast<NSMapTableConfiguration>(rawValue);
}

constexpr NSPointerFunctionsOptions keyOptions(NSMapTableConfiguration configuration)
{
    // A configuration not named here gets strong keys, so a new member with weak keys must be
    // added to the test.
    return configuration == NSMapTableConfiguration::WeakKeysAndStrongValues
            || configuration == NSMapTableConfiguration::WeakKeysAndWeakValues
        ? NSMapTableWeakMemory
        : NSMapTableStrongMemory;
}

constexpr NSPointerFunctionsOptions valueOptions(NSMapTableConfiguration configuration)
{
    return configuration == NSMapTableConfiguration::StrongKeysAndWeakValues
            || configuration == NSMapTableConfiguration::WeakKeysAndWeakValues
        ? NSMapTableWeakMemory
        : NSMapTableStrongMemory;
}
