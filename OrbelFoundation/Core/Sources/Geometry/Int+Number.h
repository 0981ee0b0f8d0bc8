#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"

#include <concepts>

// Integer helpers. Every result is defined for every argument: where the exact answer does not
// fit an Int it saturates at the nearest end of the range (the conversions of toInt).
// `sign`, `min`, `max` and `clamp` are the generic ones of BasicNumberType.h.

namespace OrbelFoundation {

// The magnitude; the smallest Int, which has no positive counterpart, gives the largest Int.
inline Int abs(Int n)
{
    return n < 0 ? (n == std::numeric_limits<Int>::min() ? std::numeric_limits<Int>::max() : -n) : n;
}

// n raised to the exponent in single precision (powf), cut toward zero: 10.pow(-1) is 0, and
// 2.pow(63) or 0.pow(-1) saturate at the largest Int. Also the integer `**` operator.
// Only integer arguments are accepted, so that a floating pow never lands here by conversion.
Int integerPow(Int n, Int exponent);
template <std::signed_integral N, std::signed_integral E>
Int pow(N n, E exponent)
{
    return integerPow(static_cast<Int>(n), static_cast<Int>(exponent));
}
// `n **= e`.
template <std::signed_integral N, std::signed_integral E>
void powInPlace(N& n, E exponent)
{
    n = static_cast<N>(
        OrbelFoundation::clamp<Int>(pow(n, exponent), std::numeric_limits<N>::min(), std::numeric_limits<N>::max()));
}

// 2 × 3 × … × n. 1 for n of 1 or below (the empty product); from 21 on the product no longer
// fits and the result is the largest Int.
Int factorial(Int n);

// "n choose k" multiplied up in single precision, factor by factor, then cut toward zero; exact
// only while the single-precision products are. k larger than a non-negative n gives 0, and so
// does a negative k; a product beyond the Int range saturates.
Int choose(Int n, Int k);

// Uniform in 0 … 2^31 - 2.
Int randomInt();
// Uniform in [start, end); an empty or reversed range gives start. Ranges wider than 32 bits
// are drawn from 64 random bits, so every value of the range stays reachable.
Int randomInt(Int start, Int end);

} // namespace OrbelFoundation
