#pragma once

#include "Platform/Foundation/NSKeyValueObserving.h"
#include "Platform/Foundation/NSObjectValue.h"

#include <optional>
#include <string_view>

// Readers of a change record (the dictionary an observation block receives).

// The value under the key; none when the key is absent or holds the null object.
std::optional<NSObjectValue> nonNullNSObjectForKey(const NSDictionary& dictionary, std::string_view key);
// That value when it is a number.
std::optional<NSNumber> numberObjectForKey(const NSDictionary& dictionary, std::string_view key);
// The kind of the change (NSKeyValueChangeSetting...), as an unsigned number.
std::optional<NSUInteger> keyValueChangeKind(const NSDictionary& change);
std::optional<NSObjectValue> keyValueChangeNew(const NSDictionary& change);
std::optional<NSObjectValue> keyValueChangeOld(const NSDictionary& change);
// The indexes of the change, when they are an index set of type T (boxed). The type is named
// by the caller: keyValueChangeIndexes<NSIndexSet>(change).
template <class T>
std::optional<T> keyValueChangeIndexes(const NSDictionary& change)
{
    const auto value = nonNullNSObjectForKey(change, NSKeyValueChangeIndexesKey);
    const T* indexes = value ? value->boxedValue<T>() : nullptr;
    return indexes ? std::optional<T>(*indexes) : std::nullopt;
}
// True when the old and new values are both absent, or both present and equal (isEqual);
// false when only one is present or they differ. Note the sense: true means the value did NOT
// change, whatever the name suggests; callers that want "did change" negate it.
bool keyValueChanged(const NSDictionary& change);
