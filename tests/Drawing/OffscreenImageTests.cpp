/*
 * Covers drawing into bitmaps off screen: the format of the context, how fractional sizes become
 * whole pixels, when no context can be made, and what copying and turning a picture do to its
 * pixels. The drawing functions make a context, run the caller's block on it and return the result
 * as an image; if the context is refused, the block must not run and a fixed line is printed.
 * Turns are judged with a picture whose edges have different colours.
 */
#include "OrbelGraphics/Drawing/CGAffineTransform+Drawing.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "OrbelGraphics/Drawing/CGImage+Drawing.h"
#include "tests/Drawing/DrawingTestSupport.h"
#include "tests/Support/FileTestSupport.h"

#include <numbers>

using namespace DrawingTest;
using namespace OrbelTest;

namespace {

const char* const kNoContext = "CGImage.drawWithWidth(height:inBlock:) cannot create context\n";

// A picture with a red top row, a blue bottom row and a green left column, so that turns
// and flips show.
CGImageRef markedImage(std::size_t width, std::size_t height)
{
    // Pixels are 32-bit values with alpha in the top byte, then red, green and blue; row 0 is the
    // top row.
    std::vector<std::uint32_t> pixels(width * height, 0xffffffffu);
    for (std::size_t x = 0; x < width; ++x) {
        pixels[x] = 0xffff0000u;
        pixels[(height - 1) * width + x] = 0xff0000ffu;
    }
    // Starts at 1 and stops before the last row, so the corners stay red and blue. Writing y + 1 <
    // height instead of y < height - 1 avoids unsigned wrap-around at height 0.
    for (std::size_t y = 1; y + 1 < height; ++y)
        pixels[y * width] = 0xff00ff00u;
    return CGImage::create(width, height, std::move(pixels));
}

} // namespace

TEST(OffscreenImages, TheBitmapContextFormat)
{
    const auto context = CGContexts::createRGBBitmapContext(1, 1);
    ASSERT_TRUE(context);
    EXPECT_EQ(CGBitmapContextGetBitsPerComponent(context), 8u);
    EXPECT_EQ(CGBitmapContextGetBitsPerPixel(context), 32u);
    EXPECT_EQ(CGBitmapContextGetAlphaInfo(context), kCGImageAlphaPremultipliedFirst);
    EXPECT_EQ(CGColorSpaceGetModel(CGBitmapContextGetColorSpace(context)), kCGColorSpaceModelRGB);
    const auto image = CGImages::imageForBitmapContext(context);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 1u);
    EXPECT_EQ(image->height(), 1u);
    // Nothing is painted first.
    EXPECT_EQ(image->pixel(0, 0), 0u);
    EXPECT_TRUE(getCTM(*context) == CGAffineTransformIdentity);
}

TEST(OffscreenImages, SizesRoundHalvesAwayFromZero)
{
    // 2.5 becomes 3 and 10.5 becomes 11, where rounding halves to even would give 2 and 10; 2.4
    // still goes down to 2.
    const struct {
        CGSize size;
        std::size_t width, height;
    } cases[] = {{{2.5, 2.4}, 3, 2}, {{99.5, 10.5}, 100, 11}, {{1, 1}, 1, 1}};
    for (const auto& c : cases) {
        int runs = 0;
        const auto image = CGImages::drawWithSize(c.size, [&](CGContext&) { ++runs; });
        ASSERT_TRUE(image);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(image->height(), c.height);
    }
}

TEST(OffscreenImages, NoContextNoBlock)
{
    // Zero and negative sides are refused, and so is a square of 2^20 by 2^20, which at four bytes
    // a pixel would need 4 TiB.
    const struct {
        Int width, height;
    } refused[] = {{0, 5}, {5, 0}, {-3, 4}, {1 << 20, 1 << 20}};
    for (const auto& c : refused) {
        bool ran = false;
        CGImageRef image;
        EXPECT_EQ(
            printedBy([&] { image = CGImages::drawWithWidth(c.width, c.height, [&](CGContext&) { ran = true; }); }),
            kNoContext);
        EXPECT_FALSE(image);
        EXPECT_FALSE(ran);
    }
    // The width 0.4 rounds to 0, so a positive size can still end in the refusal.
    EXPECT_EQ(printedBy([] { CGImages::drawWithSize({0.4, 3}, [](CGContext&) {}); }), kNoContext);
}

TEST(OffscreenImages, DrawnCopiesAndIdentity)
{
    const auto image = patternImage(21, 13, false);
    const auto copied = drawnCopy(*image);
    ASSERT_TRUE(copied);
    EXPECT_TRUE(samePixels(*copied, *image));
    const auto same = applyAffineTransform(*image, CGAffineTransforms::identity());
    ASSERT_TRUE(same);
    EXPECT_TRUE(samePixels(*same, *image));
    // Compares the references themselves: copy hands back the same image, unlike drawnCopy, which
    // is compared by pixels.
    EXPECT_EQ(copy(image), image);
    EXPECT_TRUE(size(*image) == CGSizeMake(21, 13));
    EXPECT_TRUE(rect(*image) == CGRectMake(0, 0, 21, 13));
}

TEST(OffscreenImages, QuarterTurns)
{
    const auto image = markedImage(8, 4);
    // About the origin alone the turned picture lies outside the new bitmap.
    const auto lost = applyAffineTransform(*image, CGAffineTransforms::withRad(std::numbers::pi / 2));
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->width(), 4u);
    EXPECT_EQ(lost->height(), 8u);
    // A quarter turn about the origin sends (x, y) to (-y, x), so the picture lands at x from -4
    // to 0, left of the 4 by 8 bitmap. The small alpha allowance tolerates a faint fringe along
    // the shared edge.
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < 4; ++x)
            EXPECT_LT(alphaOf(lost->pixel(x, y)), 8u) << x << "," << y;

    // Turned a quarter counter-clockwise and moved back: the top row (red) becomes the left
    // column, the bottom row (blue) the right column.
    CGAffineTransform turn = CGAffineTransforms::withTxTy(4, 0);
    // The rotation acts on points before the translation already in the matrix, so (x, y) goes to
    // (4 - y, x), which lies within 0 to 4 by 0 to 8.
    rotateInPlace(turn, std::numbers::pi / 2);
    const auto turned = applyAffineTransform(*image, turn);
    ASSERT_TRUE(turned);
    ASSERT_EQ(turned->width(), 4u);
    ASSERT_EQ(turned->height(), 8u);
    // The first and last rows are left out because the corners are where differently coloured
    // edges meet.
    for (std::size_t y = 1; y < 7; ++y) {
        EXPECT_GT(redOf(turned->pixel(0, y)), 200u) << y;
        EXPECT_LT(blueOf(turned->pixel(0, y)), 60u) << y;
        EXPECT_GT(blueOf(turned->pixel(3, y)), 200u) << y;
        EXPECT_LT(redOf(turned->pixel(3, y)), 60u) << y;
    }
    // The green left column comes to the bottom row.
    EXPECT_GT(greenOf(turned->pixel(1, 7)), 200u);
    EXPECT_LT(redOf(turned->pixel(1, 7)), 60u);
}
