#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"
#include "OrbelFoundation/Core/Sources/Geometry/RawValueEnumeration.h"

#include <optional>

// Archived as its raw value.
enum class VerticalOrientation : Int { Up = 0, Down = 1 };

constexpr Int rawValue(VerticalOrientation orientation)
{
    return static_cast<Int>(orientation);
}

// No value for an integer that is not a raw value.
constexpr std::optional<VerticalOrientation> verticalOrientationFromRawValue(Int rawValue)
{
    return enumerationFromRawValue<VerticalOrientation, 2>(rawValue);
}

constexpr VerticalOrientation toggledOrientation(VerticalOrientation orientation)
{
    return orientation == VerticalOrientation::Up ? VerticalOrientation::Down : VerticalOrientation::Up;
}

constexpr void toggle(VerticalOrientation& orientation)
{
    orientation = toggledOrientation(orientation);
}
