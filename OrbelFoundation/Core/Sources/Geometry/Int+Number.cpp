#include "OrbelFoundation/Core/Sources/Geometry/Int+Number.h"

#include <cmath>
#include <cstdlib>

namespace OrbelFoundation {

Int integerPow(Int n, Int exponent)
{
    return toInt(std::pow(toFloat(n), toFloat(exponent)));
}

Int factorial(Int n)
{
    constexpr Int largestFitting = 20;
    if (n > largestFitting) {
        return std::numeric_limits<Int>::max();
    }
    Int product = 1;
    for (Int factor = 2; factor <= n; ++factor) {
        product *= factor;
    }
    return product;
}

Int choose(Int n, Int k)
{
    if (k < 0 || (n >= 0 && k > n)) {
        // One factor of the product would be zero (or there is none to take).
        return 0;
    }
    Float product = 1;
    for (Int i = 1; i <= k; ++i) {
        // n - i + 1 in 128 bits: for a very negative n it leaves the Int range.
        const Float numerator = static_cast<Float>(static_cast<__int128>(n) - i + 1);
        product *= numerator / toFloat(i);
        if (std::isinf(product)) {
            // Infinity stays infinity; for a negative n each remaining factor is negative and
            // only flips the sign.
            if (n < 0 && (k - i) % 2 == 1) {
                product = -product;
            }
            break;
        }
    }
    return toInt(product);
}

Int randomInt()
{
    return static_cast<Int>(::arc4random_uniform(0x7fffffffu));
}

Int randomInt(Int start, Int end)
{
    if (end <= start) {
        return start;
    }
    const UInt span = static_cast<UInt>(end) - static_cast<UInt>(start);
    UInt offset = 0;
    if (span <= 0xffffffffu) {
        offset = ::arc4random_uniform(static_cast<std::uint32_t>(span));
    } else {
        // Rejection sampling over 64 bits keeps the draw uniform.
        const UInt limit = std::numeric_limits<UInt>::max() - std::numeric_limits<UInt>::max() % span;
        UInt draw = 0;
        do {
            ::arc4random_buf(&draw, sizeof draw);
        } while (draw >= limit);
        offset = draw % span;
    }
    return static_cast<Int>(static_cast<UInt>(start) + offset);
}

} // namespace OrbelFoundation
