#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"
#include "OrbelFoundation/Core/Sources/Geometry/QuarterTurns.h"
#include "OrbelFoundation/Core/Sources/Geometry/RawValueEnumeration.h"

#include <optional>

// The four quarter-turn orientations of a picture, archived as their raw values.
enum class Orientation : Int { Up = 0, Down = 1, Right = 2, Left = 3 };

constexpr Int rawValue(Orientation orientation)
{
    return static_cast<Int>(orientation);
}

// No value for an integer that is not a raw value.
constexpr std::optional<Orientation> orientationFromRawValue(Int rawValue)
{
    return enumerationFromRawValue<Orientation, 4>(rawValue);
}

// A quarter turn to the left: Up → Left → Down → Right → Up; to the right, the other way.
inline constexpr QuarterTurns<Orientation> orientationTurns{
    {Orientation::Up, Orientation::Left, Orientation::Down, Orientation::Right}};
static_assert(orientationTurns.holdsEachValueOnce());

constexpr Orientation left(Orientation orientation)
{
    return orientationTurns.left(orientation);
}
constexpr Orientation right(Orientation orientation)
{
    return orientationTurns.right(orientation);
}

constexpr void turnLeft(Orientation& orientation)
{
    orientation = left(orientation);
}
constexpr void turnRight(Orientation& orientation)
{
    orientation = right(orientation);
}
