#pragma once

#include <array>
#include <cstddef>

// The four values of a direction in the order that quarter turns to the left go through them,
// the last followed by the first; a turn to the right goes back one. Written once, the order
// cannot make a left turn and a right turn disagree.
template <class Direction>
struct QuarterTurns {
    std::array<Direction, 4> leftward;

    constexpr Direction left(Direction direction) const { return turned(direction, 1); }
    constexpr Direction right(Direction direction) const { return turned(direction, 3); }

    // Each value once: a value missing from the order would never be turned.
    constexpr bool holdsEachValueOnce() const
    {
        for (std::size_t i = 0; i < leftward.size(); ++i)
            for (std::size_t j = i + 1; j < leftward.size(); ++j)
                if (leftward[i] == leftward[j])
                    return false;
        return true;
    }

private:
    constexpr Direction turned(Direction direction, std::size_t quarters) const
    {
        for (std::size_t i = 0; i < leftward.size(); ++i)
            if (leftward[i] == direction)
                return leftward[(i + quarters) % leftward.size()];
        return direction;
    }
};
