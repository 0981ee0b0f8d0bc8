#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"

namespace OrbelFoundation::Detail {

Float doubleToFloat(Double value)
{
    constexpr Double largest = std::numeric_limits<Float>::max();
    // Half a unit in the last place of the largest float: from there on, round-to-nearest
    // (ties to even, and the largest float is odd) goes to infinity.
    constexpr Double halfUlp = 0x1p103;
    if (value > largest) {
        return value >= largest + halfUlp ? std::numeric_limits<Float>::infinity() : std::numeric_limits<Float>::max();
    }
    if (value < -largest) {
        return value <= -(largest + halfUlp) ? -std::numeric_limits<Float>::infinity()
                                             : std::numeric_limits<Float>::lowest();
    }
    return static_cast<Float>(value);
}

} // namespace OrbelFoundation::Detail
