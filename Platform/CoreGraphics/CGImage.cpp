/*
 * Checks the dimensions and storage, then hands the pixels to a shared image without copying them.
 */
#include "Platform/CoreGraphics/CGImage.h"

std::shared_ptr<const CGImage> CGImage::create(std::size_t width, std::size_t height, std::vector<std::uint32_t> pixels)
{
    // Division avoids overflow in width * height; the remainder catches a partial row, such as 13
    // words for 4 by 3.
    if (width == 0 || height == 0 || pixels.size() / width != height || pixels.size() % width != 0)
        return nullptr;
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<const CGImage>(new CGImage(width, height, std::move(pixels)));
}

std::shared_ptr<const CGImage> CGImage::createWithBuffer(std::size_t width, std::size_t height,
                                                         std::unique_ptr<std::uint32_t[]> pixels)
{
    // A bare array carries no length, so its size rests on the caller.
    if (width == 0 || height == 0 || !pixels)
        return nullptr;
    return std::shared_ptr<const CGImage>(new CGImage(width, height, std::move(pixels)));
}
