#pragma once

#include "Platform/Foundation/NSObjCRuntime.h"

#include <concepts>
#include <optional>
#include <string>

// The format for a raw value stored in the settings or carried as a tag: each format specialises
// it, answering none for a value that names no member.
template <class Format>
std::optional<Format> fileFormatWithRawValue(NSInteger rawValue);

// An output file format: a closed set of members, each with an integer raw value and the file
// extension of its files (without the dot).
template <class Format>
concept FileFormat = requires(Format format, NSInteger raw) {
    { rawValue(format) } -> std::same_as<NSInteger>;
    { fileExtension(format) } -> std::convertible_to<std::string>;
    { fileFormatWithRawValue<Format>(raw) } -> std::same_as<std::optional<Format>>;
};

// "." followed by the format's extension: ".png", ".m4v".
template <FileFormat Format>
std::string dottedFileExtension(Format format)
{
    return "." + std::string(fileExtension(format));
}
