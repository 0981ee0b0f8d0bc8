#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"

#include <optional>

// What the direction and orientation enumerations share: their members are the raw values 0 to
// count - 1, in the order they are declared, and archived as those numbers.

// The member of a raw value; no value for an integer that is not one.
template <class Enumeration, Int Count>
constexpr std::optional<Enumeration> enumerationFromRawValue(Int rawValue)
{
    if (rawValue < 0 || rawValue > Count - 1) {
        return std::nullopt;
    }
    return static_cast<Enumeration>(rawValue);
}
