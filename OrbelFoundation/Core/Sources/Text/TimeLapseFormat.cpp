#include "OrbelFoundation/Core/Sources/Text/TimeLapseFormat.h"

std::string fileExtension(TimeLapseFormat format)
{
    switch (format) {
    case TimeLapseFormat::GIF: return "gif";
    case TimeLapseFormat::M4V: return "m4v";
    }
    return "gif";
}

template <>
std::optional<TimeLapseFormat> fileFormatWithRawValue<TimeLapseFormat>(NSInteger rawValue)
{
    switch (rawValue) {
    case 0: return TimeLapseFormat::GIF;
    case 1: return TimeLapseFormat::M4V;
    default: return std::nullopt;
    }
}
