/*
 * Accepts a single byte from '0' to '9' and subtracts '0', so "7" gives 7.
 */
#include "OrbelFoundation/Core/Sources/Text/Character+Text.h"

std::optional<int> toInt(const Character& character)
{
    if (character.size() != 1 || character[0] < '0' || character[0] > '9')
        return std::nullopt;
    return character[0] - '0';
}
