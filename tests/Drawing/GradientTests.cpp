/*
 * Paints linear, radial and shading gradients into small images and samples pixels along them.
 * Pixel centres lie half a pixel inside the ends, so end colours are checked against thresholds,
 * while areas where a colour extends flat are checked exactly. User space has y pointing up and
 * rows are stored from the top, so a low y is a high row number.
 */
#include "OrbelGraphics/Colour/CGColor+Colour.h"
#include "OrbelGraphics/Colour/CGGradient+Colour.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "OrbelGraphics/Drawing/CGImage+Drawing.h"
#include "tests/Drawing/DrawingTestSupport.h"

using namespace DrawingTest;

namespace {

// Red falls as blue rises, so either channel tells how far along the gradient a pixel lies.
CGGradientRef redToBlue()
{
    return CGGradients::gradientWithStartingColor(CGColors::red(), CGColors::blue());
}

} // namespace

// In the last row the centre is at y 0.5 of 100, so red is still 99.5 percent, about 254, and blue
// about 1. The limits of 245 and 10 leave room for rounding.
TEST(Gradients, VerticalRunsFromTheBottomAndKeepsItsClip)
{
    const auto image = CGImages::drawWithWidth(
        10, 100, [](CGContext& c) { drawVerticalGradient(c, redToBlue(), CGRectMake(0, 0, 10, 100)); });
    // The first colour at the bottom (the last row), the last at the top.
    EXPECT_GT(redOf(image->pixel(5, 99)), 245u);
    EXPECT_LT(blueOf(image->pixel(5, 99)), 10u);
    EXPECT_GT(blueOf(image->pixel(5, 0)), 245u);
    EXPECT_LT(redOf(image->pixel(5, 0)), 10u);

    // The clip to the rectangle stays after the gradient...
    const auto clipped = CGImages::drawWithWidth(20, 20, [](CGContext& c) {
        drawVerticalGradient(c, redToBlue(), CGRectMake(5, 5, 10, 10));
        setFillColorWithGray(c, 0);
        // The fill covers the page but paints only x 5 to 15 and y 5 to 15, because drawing the
        // gradient has narrowed the clip.
        fillRect(c, CGRectMake(0, 0, 20, 20));
    });
    EXPECT_EQ(clipped->pixel(10, 10), 0xff000000u);
    EXPECT_EQ(clipped->pixel(1, 1), 0u);
    // ...unless the caller saves and restores around it.
    const auto restored = CGImages::drawWithWidth(20, 20, [](CGContext& c) {
        saveGState(c);
        drawVerticalGradient(c, redToBlue(), CGRectMake(5, 5, 10, 10));
        // Lifts the clip that the gradient added, so the same fill now reaches the corner at (1,
        // 1).
        restoreGState(c);
        setFillColorWithGray(c, 0);
        fillRect(c, CGRectMake(0, 0, 20, 20));
    });
    EXPECT_EQ(restored->pixel(1, 1), 0xff000000u);
}

TEST(Gradients, HorizontalRunsFromTheLeft)
{
    const auto image = CGImages::drawWithWidth(
        100, 4, [](CGContext& c) { drawHorizontalGradient(c, redToBlue(), CGRectMake(0, 0, 100, 4)); });
    EXPECT_GT(redOf(image->pixel(0, 2)), 245u);
    EXPECT_GT(blueOf(image->pixel(99, 2)), 245u);
    // The centre of column 50 is at 50.5, where red is 0.495 of 255, about 126.
    EXPECT_NEAR(double(redOf(image->pixel(50, 2))), 127, 6);
}

TEST(Gradients, TheFirstColourExtendsBeforeTheStartAndNothingAfterTheEnd)
{
    // The gradient runs along x from 30 to 70, and each colour spreads at right angles to that
    // line over the full height.
    const auto image = CGImages::drawWithWidth(
        100, 2, [](CGContext& c) { drawLinearGradient(c, redToBlue(), CGPointMake(30, 0), CGPointMake(70, 0)); });
    EXPECT_EQ(image->pixel(5, 1), 0xffff0000u);
    EXPECT_EQ(image->pixel(29, 1), 0xffff0000u);
    // Column 69 has its centre at 69.5, which is 39.5 / 40 of the way, so blue is about 252.
    EXPECT_GT(blueOf(image->pixel(69, 1)), 240u);
    EXPECT_EQ(alphaOf(image->pixel(75, 1)), 0u);
    EXPECT_EQ(alphaOf(image->pixel(99, 1)), 0u);

    // The platform's options, one by one.
    const struct {
        CGGradientDrawingOptions options;
        // Whether paint is expected at x 10, before the start, and at x 90, after the end.
        bool before, after;
    } cases[] = {{0, false, false},
                 {kCGGradientDrawsBeforeStartLocation, true, false},
                 {kCGGradientDrawsAfterEndLocation, false, true},
                 {kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation, true, true}};
    for (const auto& c : cases) {
        const auto drawn = CGImages::drawWithWidth(100, 2, [&](CGContext& context) {
            // This calls the context's own method, which takes the options as given. The free
            // function above behaves like the case with only the start extended.
            context.drawLinearGradient(redToBlue(), CGPointMake(30, 0), CGPointMake(70, 0), c.options);
        });
        EXPECT_EQ(alphaOf(drawn->pixel(10, 1)) != 0, c.before) << c.options;
        EXPECT_EQ(alphaOf(drawn->pixel(90, 1)) != 0, c.after) << c.options;
        EXPECT_NE(alphaOf(drawn->pixel(50, 1)), 0u);
    }
}

TEST(Gradients, RadialFromTheCentreToTheRadius)
{
    const auto image = CGImages::drawWithWidth(
        40, 40, [](CGContext& c) { drawRadialGradient(c, redToBlue(), CGPointMake(20, 20), 10); });
    // Pixel centres lie at least half a diagonal from the centre point.
    EXPECT_GT(redOf(image->pixel(20, 20)), 230u);
    const std::uint32_t edge = image->pixel(29, 20); // 9.5 from the centre
    EXPECT_GT(blueOf(edge), 220u);
    // Outside the radius nothing is painted.
    EXPECT_EQ(alphaOf(image->pixel(31, 20)), 0u);
    EXPECT_EQ(alphaOf(image->pixel(2, 2)), 0u);

    // A ring between two radii: inside the smaller one the first colour extends.
    const auto ring = CGImages::drawWithWidth(
        40, 40, [](CGContext& c) { drawRadialGradient(c, redToBlue(), CGPointMake(20, 20), 5, 15); });
    // The pixel lies within the inner radius of 5, so it has the first colour unmixed. Columns 33
    // and 36 are about 13.5 and 16.5 from the centre, on either side of the outer radius of 15.
    EXPECT_EQ(ring->pixel(20, 20), 0xffff0000u);
    EXPECT_NE(alphaOf(ring->pixel(33, 20)), 0u);
    EXPECT_EQ(alphaOf(ring->pixel(36, 20)), 0u);

    // Two centres: a cone from the small circle to the large one.
    const auto cone = CGImages::drawWithWidth(60, 40, [](CGContext& c) {
        drawRadialGradient(c, redToBlue(), CGPointMake(10, 20), 2, CGPointMake(40, 20), 15);
    });
    // On the axis the right edge of the growing circle is at 12 + 43t. It reaches 50.5 at t 0.895,
    // where blue is about 228, and ends at x 55, so column 58 stays empty.
    EXPECT_GT(blueOf(cone->pixel(50, 20)), 200u);
    EXPECT_EQ(alphaOf(cone->pixel(58, 20)), 0u);
}

TEST(Gradients, BothConstructorsDrawAlike)
{
    const auto draw = [](const CGGradientRef& gradient) {
        return CGImages::drawWithWidth(
            64, 8, [&](CGContext& c) { drawHorizontalGradient(c, gradient, CGRectMake(0, 0, 64, 8)); });
    };
    const auto a = draw(CGGradients::gradientWithStartingColor(CGColors::white(), CGColors::orange()));
    // The locations 0 and 1 are written out here and implied in the other form, so the two
    // pictures must agree in every word.
    const auto b = draw(CGGradients::gradientWithColors({CGColors::white(), CGColors::orange()}, {0, 1}));
    EXPECT_TRUE(samePixels(*a, *b));
}

TEST(Gradients, Shadings)
{
    // One input, the position from 0 to 1, gives four outputs: red, green, blue and alpha. That
    // fits an RGB shading; a gray one needs gray and alpha, two outputs. Here red grows along the
    // axis and blue falls.
    const auto function = CGFunctionCreate(1, 4, [](std::span<const CGFloat> in, std::span<CGFloat> out) {
        out[0] = in[0];
        out[1] = 0;
        out[2] = 1 - in[0];
        out[3] = 1;
    });
    // The axis spans the whole width of the page, so neither end needs to extend.
    const auto axial = CGShadingCreateAxial(CGColorSpaceCreateDeviceRGB(), CGPointMake(0, 0), CGPointMake(100, 0),
                                            function, false, false);
    ASSERT_TRUE(axial);
    const auto image = CGImages::drawWithWidth(100, 2, [&](CGContext& c) { drawShading(c, axial); });
    EXPECT_GT(blueOf(image->pixel(0, 0)), 240u);
    EXPECT_GT(redOf(image->pixel(99, 0)), 240u);
    // A function of the wrong shape makes no shading.
    EXPECT_FALSE(CGShadingCreateAxial(CGColorSpaceCreateDeviceGray(), {}, {}, function, false, false));
}
