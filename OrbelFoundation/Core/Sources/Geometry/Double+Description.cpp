/*
 * Turns a double into text in stages: special values and zero return early, then the magnitude
 * decides between exponent and plain notation.
 */
#include "OrbelFoundation/Core/Sources/Geometry/Double+Description.h"

#include <charconv>
#include <cmath>

namespace OrbelFoundation {

std::string doubleDescription(double value)
{
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // Zero must leave before the magnitude test: being below 1e-4, it would otherwise be written
    // with an exponent.
    if (value == 0) {
        return std::signbit(value) ? "-0.0" : "0.0";
    }
    char buffer[64];
    const double magnitude = std::fabs(value);
    if (magnitude < 1e-4 || magnitude > 0x1p53) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        return std::string(buffer, result.ptr);
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    // 3.0 arrives here as "3" and leaves as "3.0".
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

} // namespace OrbelFoundation
