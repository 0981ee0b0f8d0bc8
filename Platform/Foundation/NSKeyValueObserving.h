#pragma once

#include "Platform/Foundation/NSNumber.h"

#include <string_view>

// What an observer asks to be told (a set of flags).
struct NSKeyValueObservingOptions {
    NSUInteger rawValue = 0;

    static const NSKeyValueObservingOptions New; // the new value in each change record
    static const NSKeyValueObservingOptions Old; // the value before the change
    static const NSKeyValueObservingOptions Initial; // one record at once, when the observer is added
    static const NSKeyValueObservingOptions Prior; // one record before each change as well as after

    constexpr bool contains(NSKeyValueObservingOptions other) const
    {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    friend constexpr NSKeyValueObservingOptions operator|(NSKeyValueObservingOptions a, NSKeyValueObservingOptions b)
    {
        return {a.rawValue | b.rawValue};
    }
    friend constexpr bool operator==(NSKeyValueObservingOptions, NSKeyValueObservingOptions) = default;
};

inline constexpr NSKeyValueObservingOptions NSKeyValueObservingOptions::New{1};
inline constexpr NSKeyValueObservingOptions NSKeyValueObservingOptions::Old{2};
inline constexpr NSKeyValueObservingOptions NSKeyValueObservingOptions::Initial{4};
inline constexpr NSKeyValueObservingOptions NSKeyValueObservingOptions::Prior{8};

// The kind of a change, under NSKeyValueChangeKindKey. Our objects only report settings.
enum NSKeyValueChange : NSUInteger {
    NSKeyValueChangeSetting = 1,
    NSKeyValueChangeInsertion = 2,
    NSKeyValueChangeRemoval = 3,
    NSKeyValueChangeReplacement = 4,
};

// Keys of a change record.
inline constexpr std::string_view NSKeyValueChangeKindKey = "kind";
inline constexpr std::string_view NSKeyValueChangeNewKey = "new";
inline constexpr std::string_view NSKeyValueChangeOldKey = "old";
inline constexpr std::string_view NSKeyValueChangeIndexesKey = "indexes";
inline constexpr std::string_view NSKeyValueChangeNotificationIsPriorKey = "notificationIsPrior";
