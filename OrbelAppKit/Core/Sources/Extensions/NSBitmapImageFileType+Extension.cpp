/*
 * Finds the bitmap type for a file name's extension in a fixed table, ignoring ASCII case. The URL
 * variant takes the path extension and hands it to the same lookup.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSBitmapImageFileType+Extension.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

std::optional<NSBitmapImageFileType> NSBitmapImageFileTypeFromExtension(const std::string& extension)
{
    // Keep the count equal to the number of entries: a larger count would fill the rest with empty
    // names, which an empty extension would then match.
    static constexpr std::array<std::pair<std::string_view, NSBitmapImageFileType>, 8> table{{
        {"png", NSBitmapImageFileType::PNG},
        {"jpg", NSBitmapImageFileType::JPEG},
        {"jpeg", NSBitmapImageFileType::JPEG},
        {"tiff", NSBitmapImageFileType::TIFF},
        {"gif", NSBitmapImageFileType::GIF},
        {"bmp", NSBitmapImageFileType::BMP},
        {"jp2", NSBitmapImageFileType::JPEG2000},
        {"j2k", NSBitmapImageFileType::JPEG2000},
    }};
    std::string lower = extension;
    // ASCII only: none of the known extensions has another letter, so a name that does
    // never matches anyway.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    // "JPEG" becomes "jpeg" and matches, while "tif" is no whole entry and falls through to
    // nothing.
    for (const auto& [name, type] : table)
        if (name == lower)
            return type;
    return std::nullopt;
}

std::optional<NSBitmapImageFileType> NSBitmapImageFileTypeFromFileURL(const NSURL& url)
{
    const std::string extension = url.pathExtension();
    if (extension.empty())
        return std::nullopt;
    return NSBitmapImageFileTypeFromExtension(extension);
}
