#pragma once

#include "Platform/Foundation/NSNumber.h"

#include <concepts>
#include <optional>
#include <type_traits>

// An enumeration archived as its integer raw value. The enumeration offers, beside itself (so
// that argument-dependent lookup finds them), its raw value and the member of a raw value:
//
//     enum class Orientation { Up = 0, Down = 1, Right = 2, Left = 3 };
//     inline NSInteger rawValue(Orientation value) { return static_cast<NSInteger>(value); }
//     std::optional<Orientation> enumFromRawValue(std::type_identity<Orientation>, NSInteger raw);
//
// Archived with encodeCodableIntEnum / decodeCodableIntEnumForKey (NSCoder+Archiving.h).
template <class E>
concept CodableIntEnum = requires(E value, NSInteger raw)
{
    {
        rawValue(value)
        } -> std::convertible_to<NSInteger>;
    {
        enumFromRawValue(std::type_identity<E>{}, raw)
        } -> std::same_as<std::optional<E>>;
};

// The member whose raw value is `raw`, none when there is none (the platform's init?(rawValue:)).
template <CodableIntEnum E>
std::optional<E> enumWithRawValue(NSInteger raw)
{
    return enumFromRawValue(std::type_identity<E>{}, raw);
}
