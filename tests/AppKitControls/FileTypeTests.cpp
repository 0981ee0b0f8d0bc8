/*
 * Checks which bitmap type a file extension, given alone or taken from a file URL, leads to, and
 * that anything not in the table gives no type.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSBitmapImageFileType+Extension.h"

#include <gtest/gtest.h>

TEST(BitmapFileType, FollowsTheExtensionTableInAnyCase)
{
    using T = NSBitmapImageFileType;
    // Case is ignored but otherwise the match is exact: "tiff" is known, while "tif" and "png"
    // with a trailing blank are not.
    const std::pair<const char*, std::optional<T>> cases[] = {
        {"png", T::PNG},    {"PNG", T::PNG},        {"jpg", T::JPEG},      {"JpEg", T::JPEG},     {"tiff", T::TIFF},
        {"gif", T::GIF},    {"bmp", T::BMP},        {"jp2", T::JPEG2000},  {"J2K", T::JPEG2000},  {"tif", std::nullopt},
        {"", std::nullopt}, {"png ", std::nullopt}, {"jpe", std::nullopt}, {"mov", std::nullopt},
    };
    for (const auto& [extension, expected] : cases) {
        SCOPED_TRACE(extension);
        EXPECT_EQ(NSBitmapImageFileTypeFromExtension(extension), expected);
    }
    EXPECT_EQ(static_cast<int>(T::JPEG2000), 5);
}

TEST(BitmapFileType, ComesFromTheURLsExtension)
{
    EXPECT_EQ(NSBitmapImageFileTypeFromFileURL(NSURL::fileURLWithPath("/a/Shot.JPG")), NSBitmapImageFileType::JPEG);
    EXPECT_EQ(NSBitmapImageFileTypeFromFileURL(NSURL::fileURLWithPath("/a/png")), std::nullopt);
    // A leading dot makes a hidden file's name, not an extension.
    EXPECT_EQ(NSBitmapImageFileTypeFromFileURL(NSURL::fileURLWithPath("/a/.png")), std::nullopt);
    EXPECT_EQ(NSBitmapImageFileTypeFromFileURL(NSURL::fileURLWithPath("/a/b.tif")), std::nullopt);
}
