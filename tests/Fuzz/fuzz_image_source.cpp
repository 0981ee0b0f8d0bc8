/*
 * Opens arbitrary bytes as an image source, asks for its type and decodes picture 0. Getting no
 * picture is accepted, but one without width or height aborts.
 */
#include "Platform/ImageIO/CGImageSource.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const auto source = CGImageSourceCreateWithData(std::span<const std::uint8_t>(bytes, size));
    CGImageSourceGetType(source);
    const auto image = CGImageSourceCreateImageAtIndex(source, 0);
    if (image && (image->width() == 0 || image->height() == 0)) {
        std::fprintf(stderr, "an empty picture was answered\n");
        std::abort();
    }
    return 0;
}
