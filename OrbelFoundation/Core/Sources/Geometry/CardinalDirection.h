#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"

#include <optional>

// Compass directions, with quarter turns.
enum class CardinalDirection : Int { East = 0, West = 1, North = 2, South = 3 };

constexpr Int rawValue(CardinalDirection direction) { return static_cast<Int>(direction); }

// No value for an integer that is not a raw value.
constexpr std::optional<CardinalDirection> cardinalDirectionFromRawValue(Int rawValue)
{
    if (rawValue < 0 || rawValue > 3) {
        return std::nullopt;
    }
    return static_cast<CardinalDirection>(rawValue);
}

// A quarter turn to the left: East → North → West → South → East.
constexpr CardinalDirection left(CardinalDirection direction)
{
    switch (direction) {
    case CardinalDirection::East: return CardinalDirection::North;
    case CardinalDirection::North: return CardinalDirection::West;
    case CardinalDirection::West: return CardinalDirection::South;
    case CardinalDirection::South: return CardinalDirection::East;
    }
    return direction;
}

// A quarter turn to the right: East → South → West → North → East.
constexpr CardinalDirection right(CardinalDirection direction)
{
    switch (direction) {
    case CardinalDirection::East: return CardinalDirection::South;
    case CardinalDirection::South: return CardinalDirection::West;
    case CardinalDirection::West: return CardinalDirection::North;
    case CardinalDirection::North: return CardinalDirection::East;
    }
    return direction;
}

constexpr void turnLeft(CardinalDirection& direction) { direction = left(direction); }
constexpr void turnRight(CardinalDirection& direction) { direction = right(direction); }
