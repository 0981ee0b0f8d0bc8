/*
 * Draws into small bitmaps and reads pixels back, so that geometry, graphics state, paths, clips,
 * dashes, images, shadows and layers are judged by what lands on the page. A test passes a block
 * to draw, which runs it on a context and returns the image, or makes a bitmap context itself
 * where it needs the transform or the raw bytes. Drawing counts y upwards from the bottom edge
 * while pixels are read with row 0 at the top, so height y falls in row height - 1 - floor(y). A
 * pixel is one word with alpha in the top byte, then red, green and blue, and an untouched pixel
 * is 0.
 */
#include "OrbelGraphics/Colour/CGColor+Colour.h"
#include "OrbelGraphics/Colour/CGGradient+Colour.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "OrbelGraphics/Drawing/CGImage+Drawing.h"
#include "OrbelGraphics/Drawing/CGPath+Drawing.h"
#include "tests/Drawing/DrawingTestSupport.h"

#include <cmath>

using namespace DrawingTest;

namespace {

// Blocks capture locals of the test by reference and the test reads them afterwards, so the block
// must have run by the time this returns.
CGImageRef draw(Int width, Int height, const std::function<void(CGContext&)>& block)
{
    return CGImages::drawWithWidth(width, height, block);
}

// Whether the pixel is painted at all.
bool painted(const CGImage& image, std::size_t x, std::size_t y)
{
    // Partly covered edge pixels count as painted too, and so does opaque black, since colour
    // plays no part. The coordinates are those of the stored image, with y counted from the top.
    return alphaOf(image.pixel(x, y)) > 0;
}

} // namespace

// The page is 20 by 30 and the rectangle 5 by 10, so swapped axes would show as surely as a
// flipped page. Comparing the whole page also catches paint outside the rectangle.
TEST(DrawingContext, YPointsUp)
{
    const auto image = draw(20, 30, [](CGContext& c) {
        setFillColorWithRGBA(c, 1, 0, 0);
        fillRect(c, CGRectMake(0, 0, 5, 10)); // the lower-left corner
    });
    ASSERT_TRUE(image);
    // Rows are stored top first: the rectangle fills the last ten rows.
    for (std::size_t y = 0; y < 30; ++y)
        for (std::size_t x = 0; x < 20; ++x)
            EXPECT_EQ(image->pixel(x, y), (y >= 20 && x < 5) ? 0xffff0000u : 0u) << x << "," << y;
}

TEST(DrawingContext, ColourSettersDefaultToOpaque)
{
    const auto image = draw(3, 1, [](CGContext& c) {
        // No alpha is passed to these setters; the top byte of 0xff in the expected words is what
        // proves the default.
        setFillColorWithGray(c, 0.5);
        fillRect(c, CGRectMake(0, 0, 1, 1));
        setFillColorWithRGBA(c, 1, 0, 0);
        fillRect(c, CGRectMake(1, 0, 1, 1));
        setFillColorWithCMYK(c, 0, 1, 1, 0); // red ink
        fillRect(c, CGRectMake(2, 0, 1, 1));
    });
    ASSERT_TRUE(image);
    // Gray 0.5 is 127.5 of 255 and rounds up to 128, which is 0x80 in the three channels.
    EXPECT_EQ(image->pixel(0, 0), 0xff808080u);
    EXPECT_EQ(image->pixel(1, 0), 0xffff0000u);
    // Without black ink each channel is one minus its ink: cyan 0 leaves red at 1, magenta 1 and
    // yellow 1 take green and blue to 0.
    EXPECT_EQ(image->pixel(2, 0), 0xffff0000u);

    const auto stroked = draw(10, 10, [](CGContext& c) {
        setStrokeColorWithhCMYK(c, 0, 0, 0, 1);
        // Four units wide around y 5, the line covers y 3 to 7, which is rows 3 to 6. The pixel
        // read in row 5 is therefore fully inside, and without antialiasing its colour is exact.
        setLineWidth(c, 4);
        setShouldAntialias(c, false);
        moveToPoint(c, 0, 5);
        addLineToPoint(c, 10, 5);
        strokePath(c);
    });
    EXPECT_EQ(stroked->pixel(5, 5), 0xff000000u);
}

TEST(DrawingContext, ScalingByANumberOrAPoint)
{
    const auto both = draw(10, 10, [](CGContext& c) {
        // The 2 by 2 square grows to 4 by 4 and fills columns 0 to 3 of rows 6 to 9. The checks
        // take its far corner at (3, 6), then the first column and the first row beyond it.
        scaleCTM(c, 2);
        fillRect(c, CGRectMake(0, 0, 2, 2));
    });
    EXPECT_TRUE(painted(*both, 3, 6)); // x 3, y 3 from the bottom
    EXPECT_FALSE(painted(*both, 4, 9));
    EXPECT_FALSE(painted(*both, 0, 5));

    const auto separate = draw(10, 10, [](CGContext& c) {
        // A point scales each axis by its own factor: the square becomes 4 wide and 6 high, so its
        // top row is 4 and row 3 is already outside.
        scaleCTM(c, CGPointMake(2, 3));
        fillRect(c, CGRectMake(0, 0, 2, 2));
    });
    EXPECT_TRUE(painted(*separate, 3, 4)); // y 5 from the bottom
    EXPECT_FALSE(painted(*separate, 4, 9));
    EXPECT_FALSE(painted(*separate, 3, 3)); // y 6 from the bottom
    // A new context starts with the identity, so the turn from y upwards to rows stored downwards
    // is not part of the matrix that callers see.
    EXPECT_TRUE(getCTM(*CGContexts::createRGBBitmapContext(1, 1)) == CGAffineTransformIdentity);
}

TEST(DrawingContext, ClipsHoldUntilTheStateIsRestored)
{
    const auto image = draw(20, 20, [](CGContext& c) {
        saveGState(c);
        clipToRect(c, CGRectMake(5, 5, 10, 10));
        setFillColorWithGray(c, 0);
        // The fill asks for the whole page, but the clip lets through only x 5 to 15 and y 5 to
        // 15.
        fillRect(c, CGRectMake(0, 0, 20, 20));
        // This takes back both the clip and the black fill colour. The white strip that follows
        // lies below the old clip, so it would be missing if the clip had stayed.
        restoreGState(c);
        setFillColorWithGray(c, 1);
        fillRect(c, CGRectMake(0, 0, 20, 2));
        // A restore without a save changes nothing.
        restoreGState(c);
    });
    EXPECT_EQ(image->pixel(10, 10), 0xff000000u);
    // This pixel is left of the clip and above the strip, so neither fill may reach it.
    EXPECT_FALSE(painted(*image, 2, 10));
    EXPECT_EQ(image->pixel(2, 19), 0xffffffffu);

    const auto inBlock = draw(20, 20, [](CGContext& c) {
        saveGStateInBlock(c, [&] {
            // The clip ends at x 10 and the pixel checked below is at x 15, so it is painted only
            // if leaving the block lifted the clip.
            clipToRoundedRect(c, CGRectMake(0, 0, 10, 20), 2);
            setFillColorWithGray(c, 0);
        });
        // The clip and colour of the block are gone: opaque black is the default fill.
        fillRect(c, CGRectMake(0, 0, 20, 20));
    });
    EXPECT_TRUE(painted(*inBlock, 15, 10));
    // A new context is clipped to its own bitmap. The unequal sides 7 and 9 would show swapped
    // dimensions.
    EXPECT_EQ(getClipBoundingBox(*CGContexts::createRGBBitmapContext(7, 9)), CGRectMake(0, 0, 7, 9));
}

TEST(DrawingContext, ClipOperationsNarrowTheClip)
{
    const auto image = draw(20, 20, [](CGContext& c) {
        auto ring = CGPathCreateMutable();
        ring->addRect(nullptr, CGRectMake(0, 0, 20, 20));
        ring->addRect(nullptr, CGRectMake(5, 5, 10, 10));
        // By the even-odd rule a point is inside when an odd number of outlines enclose it. Pixel
        // (1, 1) lies in one rectangle and is painted; the centre lies in two and stays empty.
        EOClipToPath(c, ring);
        fillRect(c, CGRectMake(0, 0, 20, 20));
    });
    EXPECT_TRUE(painted(*image, 1, 1));
    EXPECT_FALSE(painted(*image, 10, 10));

    const auto nonZero = draw(20, 20, [](CGContext& c) {
        auto ring = CGPathCreateMutable();
        ring->addRect(nullptr, CGRectMake(0, 0, 20, 20));
        ring->addRect(nullptr, CGRectMake(5, 5, 10, 10));
        // Both rectangles run the same way round, so the centre has a winding number of 2. That is
        // not zero, and the hole of the even-odd case is filled here.
        clipToPath(c, ring);
        fillRect(c, CGRectMake(0, 0, 20, 20));
        // The path given to the clip must not stay behind as the current path, or the next path
        // operation would add to it.
        EXPECT_TRUE(isPathEmpty(c));
    });
    EXPECT_TRUE(painted(*nonZero, 10, 10));

    const auto masked = draw(20, 10, [](CGContext& c) {
        // White on the left half, black on the right.
        const auto mask = CGImages::drawWithWidth(2, 1, [](CGContext& m) {
            setFillColorWithGray(m, 1);
            fillRect(m, CGRectMake(0, 0, 1, 1));
            setFillColorWithGray(m, 0);
            fillRect(m, CGRectMake(1, 0, 1, 1));
        });
        // The two mask pixels are stretched to ten units each. Smoothing would blend them into a
        // ramp around x 10; without it the edge stays sharp.
        setInterpolationQuality(c, kCGInterpolationNone);
        // White lets paint through and black holds it back, so the default black fill reaches only
        // the left half.
        clipToMask(c, mask, CGRectMake(0, 0, 20, 10));
        fillRect(c, CGRectMake(0, 0, 20, 10));
    });
    EXPECT_TRUE(painted(*masked, 3, 5));
    EXPECT_FALSE(painted(*masked, 17, 5));
}

TEST(DrawingContext, PathInABlockIsClosedAndLeftCurrent)
{
    // Starts as true so that the check fails if the block never ran or the path was lost.
    bool emptyAfter = true;
    CGRect box{};
    const auto image = draw(20, 20, [&](CGContext& c) {
        // The helper builds the path but paints nothing: the path stays current for the caller to
        // fill, stroke or measure. That is why the page must still be blank at the end of this
        // part.
        drawPathInBlock(c, [&] {
            moveToPoint(c, CGPointMake(2, 2));
            addLineToPoint(c, CGPointMake(18, 2));
            addLineToPoint(c, 10, 18);
        });
        emptyAfter = isPathEmpty(c);
        box = getPathBoundingBox(c);
    });
    EXPECT_FALSE(emptyAfter);
    // The corners span 2 to 18 on both axes, which gives a box of 16 by 16.
    EXPECT_TRUE(box == CGRectMake(2, 2, 16, 16));
    for (std::size_t y = 0; y < 20; ++y)
        for (std::size_t x = 0; x < 20; ++x)
            ASSERT_FALSE(painted(*image, x, y));

    const auto filled = draw(20, 20, [&](CGContext& c) {
        drawPathInBlock(c, [&] {
            moveToPoint(c, 2, 2);
            addLineToPoint(c, 18, 2);
            addLineToPoint(c, 10, 18);
        });
        // At y 8 the slanted sides stand at x 5 and x 15, so x 10 is inside. At y 15 the left side
        // has moved in to x 8.5, which leaves (3, 15) outside.
        EXPECT_TRUE(pathContainsPoint(c, CGPointMake(10, 8), kCGPathFill));
        EXPECT_FALSE(pathContainsPoint(c, CGPointMake(3, 15), kCGPathFill));
        // The point lies on the bottom edge itself, within half a line width of it, so the stroke
        // contains it.
        EXPECT_TRUE(pathContainsPoint(c, CGPointMake(10, 2), kCGPathStroke));
        // Painting uses the path up, unlike building it, so the next path starts from nothing.
        fillPath(c);
        EXPECT_TRUE(isPathEmpty(c));
    });
    EXPECT_TRUE(painted(*filled, 10, 12));
}

TEST(DrawingContext, DashesAlternateAndCountsStayWithinTheLengths)
{
    const auto dashed = draw(40, 3, [](CGContext& c) {
        setShouldAntialias(c, false);
        // Two units wide around y 1.5, the line covers y 0.5 to 2.5. Row 1, which is y 1 to 2, is
        // fully covered and is the row to read; without antialiasing the dash ends fall cleanly
        // between pixels.
        setLineWidth(c, 2);
        setLineDash(c, 0, {5, 5}, 2);
        moveToPoint(c, 0, 1.5);
        addLineToPoint(c, 40, 1.5);
        strokePath(c);
    });
    std::string row;
    for (std::size_t x = 0; x < 40; ++x)
        row += painted(*dashed, x, 1) ? '#' : '.';
    // One period is five on and five off, so 40 pixels hold four of them.
    EXPECT_EQ(row, "#####.....#####.....#####.....#####.....");

    // A count beyond the lengths reads only the lengths; a count of 0 or below draws solid.
    const std::vector<CGFloat> lengths{4, 4};
    // The last count is beyond 32 bits. Narrowed to an int it would become 0 and draw a solid
    // line, and the gap at x 5 would be painted.
    for (const Int count : {Int(2), Int(50), Int(1) << 40}) {
        const auto image = draw(16, 3, [&](CGContext& c) {
            setShouldAntialias(c, false);
            setLineWidth(c, 2);
            setLineDash(c, 0, lengths, count);
            moveToPoint(c, 0, 1.5);
            addLineToPoint(c, 16, 1.5);
            strokePath(c);
        });
        // With lengths 4 and 4 the first dash covers x 0 to 4 and the gap x 4 to 8, so x 1 is on
        // and x 5 is off.
        EXPECT_TRUE(painted(*image, 1, 1));
        EXPECT_FALSE(painted(*image, 5, 1));
    }
    for (const Int count : {Int(0), Int(-3)}) {
        const auto solid = draw(16, 3, [&](CGContext& c) {
            setLineWidth(c, 2);
            setLineDash(c, 0, lengths, count);
            moveToPoint(c, 0, 1.5);
            addLineToPoint(c, 16, 1.5);
            strokePath(c);
        });
        for (std::size_t x = 0; x < 16; ++x)
            EXPECT_TRUE(painted(*solid, x, 1)) << x;
    }
    // An odd number of lengths repeats the list: 3 on, 3 off, 3 on...
    const auto odd = draw(18, 3, [](CGContext& c) {
        setShouldAntialias(c, false);
        setLineWidth(c, 2);
        setLineDash(c, 0, {3}, 1);
        moveToPoint(c, 0, 1.5);
        addLineToPoint(c, 18, 1.5);
        strokePath(c);
    });
    row.clear();
    for (std::size_t x = 0; x < 18; ++x)
        row += painted(*odd, x, 1) ? '#' : '.';
    // Eighteen pixels make six runs of three. A list that was not repeated would have no gap
    // length to use.
    EXPECT_EQ(row, "###...###...###...");
}

TEST(DrawingContext, GlyphCountsStayWithinBothArrays)
{
    // Without a font nothing is drawn; the counts are cut before anything reads the arrays.
    const auto image = draw(10, 10, [](CGContext& c) {
        // Two glyphs meet one position, so a single pair is usable whatever the count says. The
        // calls after it try empty arrays with a positive count and filled arrays with a negative
        // one.
        showGlyphs(c, {1, 2}, {CGPointMake(0, 0)}, 1000);
        showGlyphs(c, {}, {}, 5);
        showGlyphs(c, {1}, {CGPointMake(0, 0)}, -1);
    });
    ASSERT_TRUE(image);
    for (std::size_t y = 0; y < 10; ++y)
        for (std::size_t x = 0; x < 10; ++x)
            ASSERT_FALSE(painted(*image, x, y)) << x << "," << y;
}

TEST(DrawingContext, ImagesStandUpright)
{
    // Top half red, bottom half blue, as stored.
    std::vector<std::uint32_t> pixels(4 * 4);
    // Four pixels to a row put indices 0 to 7 in the two upper rows.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i < 8 ? 0xffff0000u : 0xff0000ffu;
    const auto source = CGImage::create(4, 4, pixels);
    const auto image = draw(8, 8, [&](CGContext& c) {
        setInterpolationQuality(c, kCGInterpolationNone);
        // The source doubles in size, so its red half covers rows 0 to 3 of the page. An image
        // copied without regard to y pointing up would show blue there.
        drawImage(c, source, CGRectMake(0, 0, 8, 8));
    });
    EXPECT_EQ(image->pixel(4, 1), 0xffff0000u);
    EXPECT_EQ(image->pixel(4, 6), 0xff0000ffu);

    const auto tiled = draw(8, 8, [&](CGContext& c) {
        setInterpolationQuality(c, kCGInterpolationNone);
        // The rectangle is one tile, repeated over the page from its own origin. Each tile is red
        // in its two upper rows and blue in its two lower ones, so red returns at row 4.
        drawTiledImage(c, source, CGRectMake(0, 0, 4, 4));
    });
    EXPECT_EQ(tiled->pixel(1, 0), 0xffff0000u);
    EXPECT_EQ(tiled->pixel(5, 3), 0xff0000ffu);
    EXPECT_EQ(tiled->pixel(1, 4), 0xffff0000u);
    EXPECT_EQ(tiled->pixel(6, 7), 0xff0000ffu);
}

TEST(DrawingContext, ShadowsFallWhereTheOffsetPoints)
{
    const auto image = draw(40, 40, [](CGContext& c) {
        // The offset follows the axes of the page, so a negative height points down. A blur of 0
        // keeps the shadow's edge hard and its black exact.
        setShadowWithColor(c, CGColors::black(), CGSizeMake(10, -10), 0);
        setFillColorWithRGBA(c, 1, 0, 0);
        fillRect(c, CGRectMake(5, 20, 10, 10));
    });
    // The square covers x 5...15, y 20...30 (rows 10...20); the shadow moves right and down.
    EXPECT_EQ(image->pixel(10, 15), 0xffff0000u);
    // Moved by (10, -10), the shadow covers x 15 to 25 and y 10 to 20, which is rows 20 to 29.
    EXPECT_EQ(image->pixel(22, 25), 0xff000000u);
    EXPECT_FALSE(painted(*image, 10, 35));
}

TEST(DrawingContext, TransparencyLayersCompositeOnce)
{
    const auto image = draw(30, 10, [](CGContext& c) {
        // The alpha is set before the layer begins, so it applies to the finished layer as a whole
        // and not to each fill inside it.
        setAlpha(c, 0.5);
        beginTransparencyLayer(c);
        setFillColorWithRGBA(c, 0, 0, 1);
        fillRect(c, CGRectMake(0, 0, 20, 10));
        fillRect(c, CGRectMake(10, 0, 20, 10));
        endTransparencyLayer(c);
    });
    // Where both squares overlap the alpha is still one half.
    EXPECT_NEAR(double(alphaOf(image->pixel(5, 5))), 128, 1);
    // Column 15 is in both rectangles. Two separate fills at one half would add up to 0.75, about
    // 191; one composite gives 127.5, hence the tolerance of 1.
    EXPECT_NEAR(double(alphaOf(image->pixel(15, 5))), 128, 1);
    // An end without a beginning changes nothing: a fill after it paints as usual, in the
    // default opaque black, straight onto the page.
    const auto strayEnd = draw(2, 2, [](CGContext& c) { endTransparencyLayer(c); });
    ASSERT_TRUE(strayEnd);
    const auto filledAfter = draw(2, 2, [](CGContext& c) {
        endTransparencyLayer(c);
        fillRect(c, CGRectMake(0, 0, 2, 2));
    });
    ASSERT_TRUE(filledAfter);
    for (std::size_t y = 0; y < 2; ++y)
        for (std::size_t x = 0; x < 2; ++x) {
            EXPECT_FALSE(painted(*strayEnd, x, y)) << x << "," << y;
            EXPECT_EQ(filledAfter->pixel(x, y), 0xff000000u) << x << "," << y;
        }
}

TEST(DrawingContext, ClearRectMakesPixelsTransparent)
{
    const auto image = draw(10, 10, [](CGContext& c) {
        fillRect(c, CGRectMake(0, 0, 10, 10));
        // Clearing overwrites with transparent pixels. Painting a transparent colour over the
        // black would have left it as it was.
        clearRect(c, CGRectMake(0, 0, 5, 10));
    });
    EXPECT_FALSE(painted(*image, 2, 5));
    EXPECT_TRUE(painted(*image, 7, 5));
}

TEST(DrawingContext, CoordinateConversions)
{
    const auto context = CGContexts::createRGBBitmapContext(10, 10);
    translateCTM(*context, 3, 4);
    // The later call acts on a point first: (1, 1) is doubled to (2, 2) and then moved by (3, 4)
    // to (5, 6).
    scaleCTM(*context, 2);
    EXPECT_TRUE(convertPointToDeviceSpace(*context, CGPointMake(1, 1)) == CGPointMake(5, 6));
    EXPECT_TRUE(convertPointToUserSpace(*context, CGPointMake(5, 6)) == CGPointMake(1, 1));
    EXPECT_TRUE(convertRectToDeviceSpace(*context, CGRectMake(0, 0, 1, 1)) == CGRectMake(3, 4, 2, 2));
    // A size has no place, so only the scale counts: 4 / 2 is 2, and the translation is left out.
    EXPECT_TRUE(convertSizeToUserSpace(*context, CGSizeMake(4, 4)) == CGSizeMake(2, 2));
    moveToPoint(*context, 1, 1);
    // The current point is answered in user space, as it was given, not as the device point (5,
    // 6).
    EXPECT_TRUE(getPathCurrentPoint(*context) == CGPointMake(1, 1));
    // The clip box of the whole bitmap, in user space.
    EXPECT_TRUE(getClipBoundingBox(*context) == CGRectMake(-1.5, -2, 5, 5));
}

TEST(DrawingContext, CallerBuffersInTheirOwnLayout)
{
    // Four bytes a pixel, two pixels a row and two rows make 16 bytes. The buffer belongs to the
    // test and must outlive the context that draws into it.
    std::vector<std::uint8_t> rgba(4 * 2 * 2, 0);
    const auto context =
        CGBitmapContextCreate(rgba.data(), 2, 2, 8, 8, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaPremultipliedLast);
    ASSERT_TRUE(context);
    setFillColorWithRGBA(*context, 1, 0, 0);
    fillRect(*context, CGRectMake(0, 0, 1, 1));
    // The bottom-left pixel, stored R, G, B, A in the second row.
    EXPECT_EQ(rgba[8], 255);
    EXPECT_EQ(rgba[9], 0);
    EXPECT_EQ(rgba[11], 255);
    const auto image = CGBitmapContextCreateImage(context);
    // The image is in packed words whatever the layout of the buffer, so the bytes 255, 0, 0, 255
    // read as 0xffff0000.
    EXPECT_EQ(image->pixel(0, 1), 0xffff0000u);

    std::vector<std::uint32_t> words(4, 0);
    // Here the first byte of the word is padding and not alpha, a layout that is accepted as well.
    EXPECT_TRUE(CGBitmapContextCreate(words.data(), 2, 2, 8, 8, CGColorSpaceCreateDeviceRGB(),
                                      kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Host));
    // Rows too short, other depths, gray spaces and other layouts are refused.
    EXPECT_FALSE(CGBitmapContextCreate(words.data(), 2, 2, 8, 4, CGColorSpaceCreateDeviceRGB(),
                                       kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host));
    // Null data leaves the memory to the context, so the depth of 16 bits is what is refused here.
    // The two calls below differ in the colour space and in alpha that is not premultiplied.
    EXPECT_FALSE(
        CGBitmapContextCreate(nullptr, 2, 2, 16, 0, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaPremultipliedFirst));
    EXPECT_FALSE(CGBitmapContextCreate(nullptr, 2, 2, 8, 0, CGColorSpaceCreateDeviceGray(), kCGImageAlphaNone));
    EXPECT_FALSE(CGBitmapContextCreate(nullptr, 2, 2, 8, 0, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaFirst));
    EXPECT_FALSE(CGBitmapContextCreateImage(nullptr));
}

TEST(DrawingContext, ValuesOutOfReachDrawNothingOrAreHeld)
{
    const CGFloat nan = std::nan("");
    // No integer type can hold 1e300, and C++ leaves such a conversion undefined, so the painter
    // has to limit values like this before it turns them into pixel positions.
    const CGFloat huge = 1e300;
    // A transform with a NaN or an infinity maps nothing anywhere.
    const auto nothing = draw(10, 10, [&](CGContext& c) {
        // The NaN scale stays between save and restore. Once it is in the matrix no later scaling
        // could remove it.
        saveGState(c);
        scaleCTM(c, nan);
        fillRect(c, CGRectMake(0, 0, 10, 10));
        restoreGState(c);
        translateCTM(c, huge * 10, 0); // infinite
        fillRect(c, CGRectMake(0, 0, 10, 10));
        drawRadialGradient(c, CGGradients::gradientWithStartingColor(CGColors::red(), CGColors::blue()),
                           CGPointMake(0, 0), 5);
    });
    ASSERT_TRUE(nothing);
    for (std::size_t y = 0; y < 10; ++y)
        for (std::size_t x = 0; x < 10; ++x)
            ASSERT_FALSE(painted(*nothing, x, y));

    // Shadows, widths and dashes far beyond any page are held to a range the painter computes
    // with, and NaN centres paint nothing: no undefined conversion anywhere.
    const auto held = draw(10, 10, [&](CGContext& c) {
        setShadowWithColor(c, CGColors::black(), CGSizeMake(huge, nan), huge);
        setLineWidth(c, huge);
        setLineDash(c, huge, {huge, 1}, 2);
        moveToPoint(c, 0, 0);
        addLineToPoint(c, 1, 1);
        strokePath(c);
        drawRadialGradient(c, CGGradients::gradientWithStartingColor(CGColors::red(), CGColors::blue()),
                           CGPointMake(nan, 0), 5);
        drawLinearGradient(c, CGGradients::gradientWithStartingColor(CGColors::red(), CGColors::blue()),
                           CGPointMake(0, 0), CGPointMake(huge * 10, 0));
    });
    // Only the return of a picture is checked. What the held values paint is left open, so the
    // limits may change without breaking this test.
    ASSERT_TRUE(held);
}
