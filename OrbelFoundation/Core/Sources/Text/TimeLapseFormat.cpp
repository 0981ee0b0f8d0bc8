/*
 * Maps each time-lapse format to its file extension, and integer raw values back to formats.
 */
#include "OrbelFoundation/Core/Sources/Text/TimeLapseFormat.h"

std::string fileExtension(TimeLapseFormat format)
{
    switch (format) {
    case TimeLapseFormat::GIF: return "gif";
    case TimeLapseFormat::M4V: return "m4v";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "gif";
}

std::optional<TimeLapseFormat> enumFromRawValue(std::type_identity<TimeLapseFormat>, NSInteger raw)
{
    switch (raw) {
    case 0: return TimeLapseFormat::GIF;
    case 1: return TimeLapseFormat::M4V;
    default: return std::nullopt;
    }
}
