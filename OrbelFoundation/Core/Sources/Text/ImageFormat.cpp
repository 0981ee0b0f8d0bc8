/*
 * Gives image formats their file extensions and turns stored integers back into formats.
 */
#include "OrbelFoundation/Core/Sources/Text/ImageFormat.h"

std::string fileExtension(ImageFormat format)
{
    switch (format) {
    case ImageFormat::PNG: return "png";
    case ImageFormat::JPG: return "jpg";
    case ImageFormat::TIFF: return "tiff";
    }
    // Reached only by a value cast from an integer outside the enumeration, such as 7.
    return "png";
}

std::optional<ImageFormat> enumFromRawValue(std::type_identity<ImageFormat>, NSInteger raw)
{
    switch (raw) {
    case 0: return ImageFormat::PNG;
    case 1: return ImageFormat::JPG;
    case 2: return ImageFormat::TIFF;
    default: return std::nullopt;
    }
}
