#pragma once

// Reading back what grab exports write: animated GIFs as giflib sees them, TIFF compression, and
// a folder nothing can be written in.

#include "Platform/CoreGraphics/CGImage.h"
#include "tests/Support/FileTestSupport.h"

#include <gif_lib.h>
#include <tiffio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace GrabsTest {

namespace fs = std::filesystem;

// A folder no file can be written in, whoever runs the test.
inline fs::path unwritableFolder()
{
    const fs::path folder = OrbelTest::freshFolder("read-only");
    ::chmod(folder.c_str(), 0555);
    if (::access(folder.c_str(), W_OK) == 0)
        return "/proc/self"; // permissions do not hold back this user
    return folder;
}

inline int tiffCompression(const fs::path& file)
{
    TIFF* tiff = TIFFOpen(file.c_str(), "r");
    if (!tiff)
        return -1;
    uint16_t compression = 0;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(tiff);
    return compression;
}

// An animated GIF as giflib reads it: the canvas, each frame composed over the previous one,
// the delays and the loop count.
struct GIFContents {
    int width = 0;
    int height = 0;
    int loop = -1; // -1: no loop extension
    std::vector<int> delays; // hundredths of a second
    std::vector<CGImageRef> frames;
};

inline std::optional<GIFContents> readGIF(const fs::path& file)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    if (!gif)
        return std::nullopt;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return std::nullopt;
    }
    GIFContents contents;
    contents.width = gif->SWidth;
    contents.height = gif->SHeight;
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(gif->SWidth * gif->SHeight), 0xff000000u);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11
                && std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0"
                && e + 1 < image.ExtensionBlockCount && image.ExtensionBlocks[e + 1].ByteCount >= 3)
                contents.loop = image.ExtensionBlocks[e + 1].Bytes[1] | (image.ExtensionBlocks[e + 1].Bytes[2] << 8);
        }
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        contents.delays.push_back(control.DelayTime);
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& desc = image.ImageDesc;
        for (int y = 0; y < desc.Height; ++y)
            for (int x = 0; x < desc.Width; ++x) {
                const int index = image.RasterBits[y * desc.Width + x];
                if (index == control.TransparentColor || !map || index >= map->ColorCount)
                    continue;
                const GifColorType c = map->Colors[index];
                const int cx = desc.Left + x;
                const int cy = desc.Top + y;
                if (cx < gif->SWidth && cy < gif->SHeight)
                    canvas[static_cast<std::size_t>(cy * gif->SWidth + cx)] =
                        0xff000000u | (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
            }
        contents.frames.push_back(
            CGImage::create(static_cast<std::size_t>(gif->SWidth), static_cast<std::size_t>(gif->SHeight), canvas));
    }
    DGifCloseFile(gif, &error);
    return contents;
}

} // namespace GrabsTest
