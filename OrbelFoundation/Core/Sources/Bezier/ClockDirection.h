/*
 * Names the two directions of turning, converts them to and from plain integers, and swaps one for
 * the other, either as a new value or in place.
 */
#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"

#include <optional>

enum class ClockDirection : Int { Clockwise = 0, AntiClockwise = 1 };

inline constexpr Int rawValue(ClockDirection direction)
{
    return static_cast<Int>(direction);
}

inline constexpr std::optional<ClockDirection> clockDirectionFromRawValue(Int rawValue)
{
    /* The cast alone would accept any Int, so 2 must be stopped here and gives nothing. */
    if (rawValue == 0 || rawValue == 1)
        return static_cast<ClockDirection>(rawValue);
    return std::nullopt;
}

inline constexpr ClockDirection toggledOrientation(ClockDirection direction)
{
    return direction == ClockDirection::Clockwise ? ClockDirection::AntiClockwise : ClockDirection::Clockwise;
}

inline constexpr void toggle(ClockDirection& direction)
{
    direction = toggledOrientation(direction);
}
