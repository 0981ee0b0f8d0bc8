#include "OrbelGraphics/Colour/ColorComponents.h"

#include <charconv>
#include <cmath>

namespace ColorComponentsText {

std::string component(CGFloat value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace ColorComponentsText
