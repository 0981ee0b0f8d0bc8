#pragma once

#include "OrbelFoundation/Core/Sources/Text/FileFormat.h"

#include <type_traits>

// The image files grabs and extracted frames are written as. The raw value is what the settings
// ("PreferredImageFormat") store and what menu items and pop-up buttons carry as their tag.
enum class ImageFormat : NSInteger {
    PNG = 0,
    JPG = 1,
    TIFF = 2,
};

constexpr NSInteger rawValue(ImageFormat format)
{
    return static_cast<NSInteger>(format);
}

// "png", "jpg" (not "jpeg"), "tiff" (not "tif").
std::string fileExtension(ImageFormat format);

// 0, 1 and 2 give PNG, JPG and TIFF; any other value, negative ones included, none.
std::optional<ImageFormat> enumFromRawValue(std::type_identity<ImageFormat>, NSInteger raw);

static_assert(FileFormat<ImageFormat>);
