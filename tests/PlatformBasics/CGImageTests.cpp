/*
 * Checks that creation needs non-zero sides and exactly width × height pixels, that pixel takes
 * the column first, and that the height of a null image is zero.
 */
#include "Platform/CoreGraphics/CGImage.h"

#include <gtest/gtest.h>

TEST(CGImage, RefusesInconsistentSizes)
{
    EXPECT_EQ(CGImage::create(0, 1, {}), nullptr);
    EXPECT_EQ(CGImage::create(2, 2, std::vector<std::uint32_t>(3)), nullptr);
    EXPECT_EQ(CGImage::create(2, 2, std::vector<std::uint32_t>(5)), nullptr);
    const auto image = CGImage::create(2, 1, {0xff000000u, 0xffffffffu});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixel(1, 0), 0xffffffffu);
    EXPECT_EQ(CGImageGetWidth(image), 2u);
    EXPECT_EQ(CGImageGetHeight(nullptr), 0u);
}
