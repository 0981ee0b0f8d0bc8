/*
 * Checks the colour, colour space and gradient helpers through the values they give back. Colours
 * are compared as component lists with alpha last, so a gray has two entries and an RGB colour
 * four. Most expectations are exact, since components are expected to pass through unrounded; the
 * random colours need a tolerance. The rejection cases expect an empty reference, which callers
 * have to test before use.
 */
#include "OrbelGraphics/Colour/CGColor+Colour.h"
#include "OrbelGraphics/Colour/CGColorSpace+Colour.h"
#include "OrbelGraphics/Colour/CGGradient+Colour.h"
#include "tests/Drawing/DrawingTestSupport.h"
#include "tests/Support/FileTestSupport.h"

#include <cmath>

TEST(CGColors, ComponentsOfTheConstructors)
{
    // Alpha is left out here and has to come back as 1.
    const auto red = CGColors::colorWithRGBA(1, 0, 0);
    EXPECT_EQ(alphaComponents(*red), 1);
    EXPECT_EQ(componentsValues(*red), (std::vector<CGFloat>{1, 0, 0, 1}));
    EXPECT_EQ(componentsCount(*red), 4u);

    EXPECT_EQ(componentsValues(*CGColors::colorWithGray(0.5)), (std::vector<CGFloat>{0.5, 1}));
    EXPECT_EQ(componentsValues(*CGColors::colorWithGray(0.5, 0.25)), (std::vector<CGFloat>{0.5, 0.25}));

    // Read by name: blue is declared before green in the structure.
    EXPECT_EQ(componentsValues(*CGColors::colorWithRGBAComponents(RGBAComponents(1, 0, 0.5, 1))),
              (std::vector<CGFloat>{1, 0, 0.5, 1}));
    // Passed on unchanged: no clamping.
    EXPECT_EQ(componentsValues(*CGColors::colorWithRGBA(2, -1, 0.5, 3)), (std::vector<CGFloat>{2, -1, 0.5, 3}));
}

TEST(CGColors, CopiesKeepTheSpaceAndComponents)
{
    const auto opaque = CGColors::colorWithRGBA(0.2, 0.4, 0.6);
    const auto faded = copyWithAlpha(*opaque, 0.25);
    EXPECT_EQ(alphaComponents(*faded), 0.25);
    EXPECT_EQ(componentsValues(*faded), (std::vector<CGFloat>{0.2, 0.4, 0.6, 0.25}));
    // Only alpha may change: the copy stays in the colour space of its source.
    EXPECT_TRUE(CGColorSpaceEqualToColorSpace(colorSpace(*faded), colorSpace(*opaque)));
    EXPECT_TRUE(*copy(*opaque) == *opaque);
    // A copy is equal in value but is an object of its own.
    EXPECT_NE(copy(*opaque).get(), opaque.get());
}

TEST(CGColors, EqualityNeedsTheSameSpaceAndComponents)
{
    // Each access makes a new object, so this compares contents and not addresses.
    EXPECT_TRUE(*CGColors::red() == *CGColors::red());
    EXPECT_TRUE(*CGColors::black() == *CGColors::black());
    // Gray black and RGB black are different colours for the comparison.
    EXPECT_FALSE(*CGColors::black() == *CGColors::colorWithRGBA(0, 0, 0));
    // NaN is unequal to itself, so two colours that hold it in the same place are unequal as well.
    EXPECT_FALSE(*CGColors::colorWithRGBA(std::nan(""), 0, 0) == *CGColors::colorWithRGBA(std::nan(""), 0, 0));
}

TEST(CGColors, NamedColours)
{
    // The first four are gray colours with a gray value and alpha; the rest are RGB with alpha.
    const struct {
        CGColorRef color;
        std::vector<CGFloat> components;
    } cases[] = {
        {CGColors::black(), {0, 1}},
        {CGColors::white(), {1, 1}},
        {CGColors::clear(), {0, 0}},
        {CGColors::gray(), {0.5, 1}},
        {CGColors::red(), {1, 0, 0, 1}},
        {CGColors::green(), {0, 1, 0, 1}},
        {CGColors::blue(), {0, 0, 1, 1}},
        {CGColors::yellow(), {1, 1, 0, 1}},
        {CGColors::purpleColor(), {0.5, 0, 0.5, 1}},
        {CGColors::orange(), {1, 0.5, 0, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(componentsValues(*c.color), c.components);
    // Each access makes a new colour.
    EXPECT_NE(CGColors::cyan().get(), CGColors::cyan().get());
}

TEST(CGColors, HexadecimalColours)
{
    const auto parsed = CGColors::colorWithHexString("#FF000080");
    ASSERT_TRUE(parsed);
    // The text must give the same colour as the RGBAComponents parser. Its last pair, 80, is 128
    // in decimal, hence the alpha of 128/255.
    EXPECT_TRUE(*parsed == *CGColors::colorWithRGBAComponents(*RGBAComponents::fromHexString("#FF000080")));
    EXPECT_EQ(componentsValues(*parsed), (std::vector<CGFloat>{1, 0, 0, 128.0 / 255}));

    CGColorRef rejected;
    // The wrong length is reported on the output, which is captured here to compare the message as
    // well as the empty result.
    EXPECT_EQ(OrbelTest::printedBy([&] { rejected = CGColors::colorWithHexString("#12345"); }),
              "Invalid hex string, number of chars after '#' should be either 3, 4, 6 or 8\n");
    EXPECT_FALSE(rejected);
    // Without the "#" the text is rejected even though six digits would be a valid length.
    EXPECT_FALSE(CGColors::colorWithHexString("123456"));
}

TEST(CGColors, RandomColoursUseHundredthsBelowOne)
{
    // The colours are random, so the test can only check limits. With 500 colours it looks at 1500
    // channel values.
    for (int i = 0; i < 500; ++i) {
        const auto values = componentsValues(*CGColors::randomColor());
        ASSERT_EQ(values.size(), 4u);
        EXPECT_EQ(values[3], 1);
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(values[std::size_t(c)], 0);
            EXPECT_LE(values[std::size_t(c)], 0.99);
            // Times 100 a channel must be a whole number. The tolerance is needed because 0.29 *
            // 100, for example, comes out slightly below 29 in binary floating point.
            const double hundredths = values[std::size_t(c)] * 100;
            EXPECT_NEAR(hundredths, std::round(hundredths), 1e-9);
        }
    }
}

TEST(CGColorSpaces, DeviceSpaces)
{
    EXPECT_EQ(CGColorSpaceGetModel(CGColorSpaces::createDeviceRGB()), kCGColorSpaceModelRGB);
    // A space counts its colour channels without alpha: 3 here, while an RGB colour itself lists 4
    // values.
    EXPECT_EQ(CGColorSpaceGetNumberOfComponents(CGColorSpaces::createDeviceRGB()), 3u);
    EXPECT_EQ(CGColorSpaceGetModel(CGColorSpaces::createDeviceGray()), kCGColorSpaceModelMonochrome);
    EXPECT_EQ(CGColorSpaceGetNumberOfComponents(CGColorSpaces::createDeviceCMYK()), 4u);
}

TEST(CGGradients, StopsOfBothConstructors)
{
    const auto twoColours = CGGradients::gradientWithStartingColor(CGColors::red(), CGColors::blue());
    ASSERT_TRUE(twoColours);
    ASSERT_EQ(twoColours->stops().size(), 2u);
    EXPECT_EQ(twoColours->stops()[0].location, 0);
    EXPECT_EQ(twoColours->stops()[1].location, 1);
    // Halfway from red (1, 0, 0) to blue (0, 0, 1) both channels are 0.5.
    EXPECT_EQ(twoColours->colorAt(0.5).red, 0.5);
    EXPECT_EQ(twoColours->colorAt(0.5).blue, 0.5);

    const auto located = CGGradients::gradientWithColors({CGColors::white(), CGColors::black()}, {0.25, 0.75});
    ASSERT_TRUE(located);
    EXPECT_EQ(located->colorAt(0.1).red, 1); // the first colour before its location
    // 0.5 lies midway between the stops at 0.25 and 0.75, so white (1) and black (0) mix to 0.5.
    // The gray colours are read here through their red channel.
    EXPECT_EQ(located->colorAt(0.5).red, 0.5);
    EXPECT_EQ(located->colorAt(0.9).red, 0);

    // One location per colour, or no gradient.
    EXPECT_FALSE(CGGradients::gradientWithColors({CGColors::white(), CGColors::black()}, {0}));
    // Too many locations are refused just like too few.
    EXPECT_FALSE(CGGradients::gradientWithColors({CGColors::white()}, {0, 1}));
    // Two empty lists agree in length, but still give no gradient.
    EXPECT_FALSE(CGGradients::gradientWithColors({}, {}));
}
