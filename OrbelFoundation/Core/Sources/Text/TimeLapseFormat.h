#pragma once

#include "OrbelFoundation/Core/Sources/Text/FileFormat.h"

#include <type_traits>

// The two outputs of a time-lapse: an animated GIF or an M4V movie.
enum class TimeLapseFormat : NSInteger {
    GIF = 0,
    M4V = 1,
};

constexpr NSInteger rawValue(TimeLapseFormat format)
{
    return static_cast<NSInteger>(format);
}

// "gif", "m4v".
std::string fileExtension(TimeLapseFormat format);

// 0 and 1 give GIF and M4V; any other value none.
std::optional<TimeLapseFormat> enumFromRawValue(std::type_identity<TimeLapseFormat>, NSInteger raw);

static_assert(FileFormat<TimeLapseFormat>);
