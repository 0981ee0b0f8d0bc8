/*
 * Converts a left or right orientation to and from the integer it is archived as, and flips it by
 * value or in place.
 */
#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"
#include "OrbelFoundation/Core/Sources/Geometry/RawValueEnumeration.h"

#include <optional>

// Archived as its raw value.
enum class HorizontalOrientation : Int { Left = 0, Right = 1 };

constexpr Int rawValue(HorizontalOrientation orientation)
{
    return static_cast<Int>(orientation);
}

// No value for an integer that is not a raw value.
constexpr std::optional<HorizontalOrientation> horizontalOrientationFromRawValue(Int rawValue)
{
    // The 2 is the number of enumerators and must grow with them: 0 and 1 convert, -1 and 2 give
    // no value.
    return enumerationFromRawValue<HorizontalOrientation, 2>(rawValue);
}

constexpr HorizontalOrientation toggledOrientation(HorizontalOrientation orientation)
{
    return orientation == HorizontalOrientation::Left ? HorizontalOrientation::Right : HorizontalOrientation::Left;
}

constexpr void toggle(HorizontalOrientation& orientation)
{
    orientation = toggledOrientation(orientation);
}
