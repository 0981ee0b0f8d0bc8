#pragma once

#include "OrbelFoundation/Core/Sources/Text/CodableIntEnum.h"
#include "Platform/Foundation/NSObjCRuntime.h"

#include <concepts>
#include <optional>
#include <string>

// An output file format: a closed set of members, each with an integer raw value (what the
// settings store and menu items carry as their tag) and the file extension of its files (without
// the dot). Like any CodableIntEnum, each format offers the member of a raw value beside itself.
template <class Format>
concept FileFormat = CodableIntEnum<Format> && requires(Format format)
{
    {
        rawValue(format)
        } -> std::same_as<NSInteger>;
    {
        fileExtension(format)
        } -> std::convertible_to<std::string>;
};

// The format for a raw value; none for a value that names no member.
template <FileFormat Format>
std::optional<Format> fileFormatWithRawValue(NSInteger raw)
{
    return enumWithRawValue<Format>(raw);
}

// "." followed by the format's extension: ".png", ".m4v".
template <FileFormat Format>
std::string dottedFileExtension(Format format)
{
    return "." + std::string(fileExtension(format));
}
