#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"
#include "OrbelFoundation/Core/Sources/Geometry/QuarterTurns.h"
#include "OrbelFoundation/Core/Sources/Geometry/RawValueEnumeration.h"

#include <optional>

// Compass directions, with quarter turns.
enum class CardinalDirection : Int { East = 0, West = 1, North = 2, South = 3 };

constexpr Int rawValue(CardinalDirection direction)
{
    return static_cast<Int>(direction);
}

// No value for an integer that is not a raw value.
constexpr std::optional<CardinalDirection> cardinalDirectionFromRawValue(Int rawValue)
{
    return enumerationFromRawValue<CardinalDirection, 4>(rawValue);
}

// A quarter turn to the left: East → North → West → South → East; to the right, the other way.
inline constexpr QuarterTurns<CardinalDirection> cardinalDirectionTurns{
    {CardinalDirection::East, CardinalDirection::North, CardinalDirection::West, CardinalDirection::South}};
static_assert(cardinalDirectionTurns.holdsEachValueOnce());

constexpr CardinalDirection left(CardinalDirection direction)
{
    return cardinalDirectionTurns.left(direction);
}
constexpr CardinalDirection right(CardinalDirection direction)
{
    return cardinalDirectionTurns.right(direction);
}

constexpr void turnLeft(CardinalDirection& direction)
{
    direction = left(direction);
}
constexpr void turnRight(CardinalDirection& direction)
{
    direction = right(direction);
}
