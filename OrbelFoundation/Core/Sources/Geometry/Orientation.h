#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"

#include <optional>

// The four quarter-turn orientations of a picture, archived as their raw values.
enum class Orientation : Int { Up = 0, Down = 1, Right = 2, Left = 3 };

constexpr Int rawValue(Orientation orientation) { return static_cast<Int>(orientation); }

// No value for an integer that is not a raw value.
constexpr std::optional<Orientation> orientationFromRawValue(Int rawValue)
{
    if (rawValue < 0 || rawValue > 3) {
        return std::nullopt;
    }
    return static_cast<Orientation>(rawValue);
}

// A quarter turn to the left: Up → Left → Down → Right → Up.
constexpr Orientation left(Orientation orientation)
{
    switch (orientation) {
    case Orientation::Up: return Orientation::Left;
    case Orientation::Left: return Orientation::Down;
    case Orientation::Down: return Orientation::Right;
    case Orientation::Right: return Orientation::Up;
    }
    return orientation;
}

// A quarter turn to the right: Up → Right → Down → Left → Up.
constexpr Orientation right(Orientation orientation)
{
    switch (orientation) {
    case Orientation::Up: return Orientation::Right;
    case Orientation::Right: return Orientation::Down;
    case Orientation::Down: return Orientation::Left;
    case Orientation::Left: return Orientation::Up;
    }
    return orientation;
}

constexpr void turnLeft(Orientation& orientation) { orientation = left(orientation); }
constexpr void turnRight(Orientation& orientation) { orientation = right(orientation); }
