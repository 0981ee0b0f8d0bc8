/*
 * Reads change records through one lookup that treats a null object like a missing key, so the
 * readers built on it answer no value in both cases.
 */
#include "OrbelFoundation/Core/Sources/KVO/NSDictionary+KVO.h"

std::optional<NSObjectValue> nonNullNSObjectForKey(const NSDictionary& dictionary, std::string_view key)
{
    const auto it = dictionary.find(key);
    if (it == dictionary.end() || it->second.isNull())
        return std::nullopt;
    return it->second;
}

std::optional<NSNumber> numberObjectForKey(const NSDictionary& dictionary, std::string_view key)
{
    const auto value = nonNullNSObjectForKey(dictionary, key);
    // The number is copied out before the local value it was read from goes away.
    if (const auto* number = value ? value->number() : nullptr)
        return *number;
    return std::nullopt;
}

std::optional<NSUInteger> keyValueChangeKind(const NSDictionary& change)
{
    const auto number = numberObjectForKey(change, NSKeyValueChangeKindKey);
    return number ? std::optional(number->unsignedIntegerValue()) : std::nullopt;
}

std::optional<NSObjectValue> keyValueChangeNew(const NSDictionary& change)
{
    return nonNullNSObjectForKey(change, NSKeyValueChangeNewKey);
}

std::optional<NSObjectValue> keyValueChangeOld(const NSDictionary& change)
{
    return nonNullNSObjectForKey(change, NSKeyValueChangeOldKey);
}

bool keyValueChanged(const NSDictionary& change)
{
    const auto oldValue = keyValueChangeOld(change);
    const auto newValue = keyValueChangeNew(change);
    // Null counts as absent here: null for both old and new gives true, old null with new 5 gives
    // false, and 5 with 5 goes on to isEqual and gives true.
    if (!oldValue && !newValue)
        return true;
    if (oldValue && newValue)
        return oldValue->isEqual(*newValue);
    return false;
}
