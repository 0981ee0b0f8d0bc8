/*
 * Draws small images with special blend modes and tiling patterns, then reads single pixels back.
 * For the blend modes the expected colours come from a second implementation in the Reference
 * namespace, which works on doubles and shares no code with the drawing calls. Images hold bytes,
 * so inputs are rounded to bytes where needed and results may differ by one step. Drawing counts y
 * from the bottom, while pixel() counts rows from the top.
 */
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "OrbelGraphics/Drawing/CGImage+Drawing.h"
#include "Platform/CoreGraphics/CGPattern.h"
#include "tests/Drawing/DrawingTestSupport.h"

#include <array>
#include <cmath>

using namespace DrawingTest;

namespace {

using RGB = std::array<double, 3>;

// The W3C compositing rules for the modes the painter lacks, written out for checking.
namespace Reference {

double lum(RGB c)
{
    // The weights add up to 1, so adding one amount to all three channels raises the luminosity by
    // exactly that amount.
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

RGB setLum(RGB c, double l)
{
    const double shift = l - lum(c);
    RGB out{c[0] + shift, c[1] + shift, c[2] + shift};
    // Taken once before the loop changes the channels, so that all three are scaled by the same
    // factor.
    const double lo = std::min({out[0], out[1], out[2]}), hi = std::max({out[0], out[1], out[2]});
    const double L = lum(out);
    for (double& v : out) {
        if (lo < 0)
            v = L + (v - L) * L / (L - lo);
        if (hi > 1)
            v = L + (v - L) * (1 - L) / (hi - L);
    }
    return out;
}

double sat(RGB c)
{
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

// Stretches the channels so that the smallest becomes 0 and the largest s: (0.2, 0.4, 0.8) with s
// = 0.3 gives (0, 0.1, 0.3). A gray has no spread to stretch and becomes black, which also avoids
// dividing by zero.
RGB setSat(RGB c, double s)
{
    const double lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
    RGB out{};
    for (int i = 0; i < 3; ++i)
        out[i] = hi > lo ? (c[i] - lo) * s / (hi - lo) : 0;
    return out;
}

RGB blend(CGBlendMode mode, RGB b, RGB s)
{
    // Here b is the backdrop and s the source. Hue, for example, takes the hue from the source,
    // but saturation and luminosity from the backdrop.
    switch (mode) {
    case kCGBlendModeHue: return setLum(setSat(s, sat(b)), lum(b));
    case kCGBlendModeSaturation: return setLum(setSat(b, sat(s)), lum(b));
    case kCGBlendModeColor: return setLum(s, lum(b));
    case kCGBlendModeLuminosity: return setLum(b, lum(s));
    // Reached for kCGBlendModePlusDarker. The first pair below, (0.2, 0.4, 0.8) and (0.9, 0.1,
    // 0.3), gives (0.1, 0, 0.1).
    default: return {std::max(0.0, b[0] + s[0] - 1), std::max(0.0, b[1] + s[1] - 1), std::max(0.0, b[2] + s[2] - 1)};
    }
}

} // namespace Reference

// Rounds to the nearest byte step, as 0.05 becomes 13/255, so that the reference starts from
// values an image can hold.
RGB quantized(RGB c)
{
    for (double& v : c)
        v = std::round(v * 255) / 255;
    return c;
}

} // namespace

TEST(Compositing, PerPixelBlendModesFollowTheirFormulas)
{
    // Opaque backdrops and sources of every kind: grays, saturated and dull colours, black, white.
    const std::pair<RGB, RGB> pairs[] = {
        {{0.2, 0.4, 0.8}, {0.9, 0.1, 0.3}}, {{1, 1, 1}, {0.5, 0.2, 0.9}},           {{0, 0, 0}, {0.3, 0.6, 0.1}},
        {{0.9, 0.8, 0.1}, {0.1, 0.9, 0.9}}, {{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}},     {{0.1, 0.9, 0.4}, {1, 0, 0}},
        {{0.6, 0.3, 0.3}, {0.2, 0.2, 0.2}}, {{0.05, 0.05, 0.9}, {0.95, 0.95, 0.1}},
    };
    for (const CGBlendMode mode :
         {kCGBlendModeHue, kCGBlendModeSaturation, kCGBlendModeColor, kCGBlendModeLuminosity, kCGBlendModePlusDarker}) {
        SCOPED_TRACE(int(mode));
        const auto image = CGImages::drawWithWidth(Int(std::size(pairs)), 1, [&](CGContext& c) {
            for (std::size_t i = 0; i < std::size(pairs); ++i) {
                const auto& [backdrop, source] = pairs[i];
                // The mode set for the previous pair is still active, and the backdrop must be
                // laid down without blending.
                setBlendMode(c, kCGBlendModeNormal);
                setFillColorWithRGBA(c, backdrop[0], backdrop[1], backdrop[2]);
                fillRect(c, CGRectMake(CGFloat(i), 0, 1, 1));
                setBlendMode(c, mode);
                setFillColorWithRGBA(c, source[0], source[1], source[2]);
                fillRect(c, CGRectMake(CGFloat(i), 0, 1, 1));
            }
        });
        ASSERT_TRUE(image);
        for (std::size_t i = 0; i < std::size(pairs); ++i) {
            SCOPED_TRACE(i);
            const RGB expected = Reference::blend(mode, quantized(pairs[i].first), quantized(pairs[i].second));
            const std::uint32_t pixel = image->pixel(i, 0);
            EXPECT_EQ(alphaOf(pixel), 255u);
            // One byte step is allowed for rounding, and the tiny extra absorbs the floating-point
            // error of the comparison itself.
            EXPECT_NEAR(redOf(pixel) / 255.0, expected[0], 1.0 / 255 + 1e-9);
            EXPECT_NEAR(greenOf(pixel) / 255.0, expected[1], 1.0 / 255 + 1e-9);
            EXPECT_NEAR(blueOf(pixel) / 255.0, expected[2], 1.0 / 255 + 1e-9);
        }
    }
}

TEST(Compositing, PerPixelBlendingWeighsAlphaAndKeepsToTheClip)
{
    // A source at 60 % over opaque green: 40 % of the backdrop shows through the blended colour.
    const RGB backdrop{0, 1, 0}, source{1, 0, 1};
    // 153 is exactly 60 % of 255, so the alpha itself adds no rounding error.
    const double as = 153.0 / 255;
    const auto image = CGImages::drawWithWidth(4, 1, [&](CGContext& c) {
        setFillColorWithRGBA(c, backdrop[0], backdrop[1], backdrop[2]);
        fillRect(c, CGRectMake(0, 0, 3, 1)); // the last pixel stays transparent
        // The clip comes after the backdrop, so it limits only the blended fill, which would
        // otherwise cover all four pixels.
        clipToRect(c, CGRectMake(0, 0, 1, 1));
        setBlendMode(c, kCGBlendModeLuminosity);
        setFillColorWithRGBA(c, source[0], source[1], source[2], as);
        fillRect(c, CGRectMake(0, 0, 4, 1));
    });
    ASSERT_TRUE(image);
    const RGB mixed = Reference::blend(kCGBlendModeLuminosity, backdrop, source);
    const std::uint32_t blended = image->pixel(0, 0);
    EXPECT_EQ(alphaOf(blended), 255u);
    EXPECT_NEAR(redOf(blended) / 255.0, as * mixed[0], 1.0 / 255 + 1e-9);
    // The blended colour is about (0, 0.695, 0). Green is therefore 0.4 + 0.6 * 0.695, about
    // 0.817; the backdrop adds nothing to red and blue.
    EXPECT_NEAR(greenOf(blended) / 255.0, (1 - as) + as * mixed[1], 1.0 / 255 + 1e-9);
    EXPECT_NEAR(blueOf(blended) / 255.0, as * mixed[2], 1.0 / 255 + 1e-9);
    EXPECT_EQ(image->pixel(1, 0), argb(255, 0, 255, 0)); // outside the clip
    EXPECT_EQ(image->pixel(3, 0), 0u);

    // Over nothing the source is laid as it is, inside a transparency layer too.
    const auto layered = CGImages::drawWithWidth(2, 1, [](CGContext& c) {
        beginTransparencyLayer(c);
        setBlendMode(c, kCGBlendModeHue);
        setFillColorWithRGBA(c, 1, 0, 0);
        fillRect(c, CGRectMake(0, 0, 1, 1));
        endTransparencyLayer(c);
    });
    ASSERT_TRUE(layered);
    EXPECT_EQ(layered->pixel(0, 0), argb(255, 255, 0, 0));
    EXPECT_EQ(layered->pixel(1, 0), 0u);
}

TEST(Compositing, AnUncolouredPatternTakesTheColourItIsSetWith)
{
    // A 4 x 4 square at the bottom left of each 8 x 8 cell, drawn in the cell's own colour.
    const auto cell = [](bool coloured) {
        // The steps equal the cell size, so the cells touch without gaps or overlap.
        return CGPatternCreate(CGRectMake(0, 0, 8, 8), CGAffineTransformIdentity, 8, 8, kCGPatternTilingConstantSpacing,
                               coloured, [](CGContext& c) {
                                   // The uncoloured pattern must ignore this green and use the
                                   // colour given to setFillPattern.
                                   setFillColorWithRGBA(c, 0, 1, 0);
                                   fillRect(c, CGRectMake(0, 0, 4, 4));
                               });
    };
    const auto uncoloured = cell(false);
    const auto coloured = cell(true);
    ASSERT_TRUE(uncoloured && coloured);
    const auto image = CGImages::drawWithWidth(16, 48, [&](CGContext& c) {
        // An uncoloured pattern takes colour channels and alpha; the coloured one further down
        // takes alpha alone.
        setFillPattern(c, uncoloured, {1, 0, 0, 1});
        fillRect(c, CGRectMake(0, 0, 16, 16));
        setFillPattern(c, uncoloured, {0, 0, 1, 0.5});
        fillRect(c, CGRectMake(0, 16, 16, 16));
        setFillPattern(c, coloured, {1});
        fillRect(c, CGRectMake(0, 32, 16, 16));
    });
    ASSERT_TRUE(image);
    // Rows counted from the top: the red band is the bottom one.
    for (const std::size_t x : {1u, 9u}) {
        SCOPED_TRACE(x);
        // With 48 rows, row 46 is y = 1 and row 38 is y = 9, inside the squares of the two stacked
        // cells. Row 42 is y = 5, above the lower square.
        EXPECT_EQ(image->pixel(x, 46), argb(255, 255, 0, 0));
        EXPECT_EQ(image->pixel(x, 38), argb(255, 255, 0, 0));
        EXPECT_EQ(image->pixel(x + 4, 46), 0u); // the cell's empty part
        EXPECT_EQ(image->pixel(x, 42), 0u);
        const std::uint32_t blue = image->pixel(x, 30);
        // Half of 255 is 127.5, which may round either way. Blue is near 128 too, because pixels
        // hold colour multiplied by alpha.
        EXPECT_NEAR(double(alphaOf(blue)), 128, 1);
        EXPECT_EQ(redOf(blue) + greenOf(blue), 0u);
        EXPECT_NEAR(double(blueOf(blue)), 128, 1);
        EXPECT_EQ(image->pixel(x, 14), argb(255, 0, 255, 0)); // a coloured cell keeps its colours
    }
}
