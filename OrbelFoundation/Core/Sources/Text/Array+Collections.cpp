/*
 * Draws a uniform index from lower to upper - 1 with one generator per thread; an empty range
 * answers lower.
 */
#include "OrbelFoundation/Core/Sources/Text/Array+Collections.h"

#include <random>

NSInteger randomIndexInRange(NSInteger lower, NSInteger upper)
{
    if (upper <= lower)
        return lower;
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<NSInteger> distribution(lower, upper - 1);
    return distribution(generator);
}
