#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>

// An enumeration archived as its string raw value. The enumeration offers, beside itself:
//
//     std::string rawValue(DocumentState value);
//     std::optional<DocumentState> enumFromRawValue(std::type_identity<DocumentState>, const std::string& raw);
//
// Archived with encodeCodableStringEnum / decodeCodableStringForKey (NSCoder+Archiving.h).
template <class E>
concept CodableStringEnum = requires(E value, const std::string& raw)
{
    {
        rawValue(value)
        } -> std::convertible_to<std::string>;
    {
        enumFromRawValue(std::type_identity<E>{}, raw)
        } -> std::same_as<std::optional<E>>;
};

// The member whose raw value is `raw`, none when there is none.
template <CodableStringEnum E>
std::optional<E> enumWithRawValue(const std::string& raw)
{
    return enumFromRawValue(std::type_identity<E>{}, raw);
}
