/*
 * Checks the images and sounds that are fetched by name, and the helpers that wrap a bitmap as an
 * image and tint it. The list macros turn each entry into a function to call and the name it
 * belongs to, and the sweeps run over these lists. Calls are wrapped in printedBy, so a sweep can
 * demand silence and a missing name exactly one line. Pixels are compared as 32-bit values with
 * alpha in the top byte, then red, green and blue, already multiplied by alpha.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSImage+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSSound+Extension.h"
#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Keeps the property's spelling apart from the image's name because the two can differ:
// mixedStateTemplate loads MenuMixedStateTemplate. The spelling serves only to label failures.
struct NamedImage {
    std::string property;
    std::function<NSImageRef()> make;
    std::string name;
};

std::vector<NamedImage> allNamedImages()
{
    std::vector<NamedImage> images;
// Stores the function's address without calling it, so no image is loaded until a test calls make,
// where the output can be captured.
#define ORBEL_LIST_NAMED_IMAGE(property, name) images.push_back({#property, &NSImages::property, name});
    ORBEL_NAMED_IMAGES(ORBEL_LIST_NAMED_IMAGE)
#undef ORBEL_LIST_NAMED_IMAGE
    return images;
}

// The shift leaves just the top byte: 0xFF204060 gives 0xFF.
std::uint32_t alphaOf(std::uint32_t pixel)
{
    return pixel >> 24;
}

// Share of the pixels that are at least half opaque.
double coverage(const CGImage& image)
{
    std::size_t covered = 0;
    for (std::size_t y = 0; y < image.height(); ++y)
        for (std::size_t x = 0; x < image.width(); ++x)
            covered += alphaOf(image.pixel(x, y)) >= 128;
    // Needs an image with at least one pixel; with none this would be 0 divided by 0.
    return double(covered) / double(image.width() * image.height());
}

// The square covers the middle half of each side. For side 40 that is rows and columns 10 to 29,
// so (20, 20) is inside while (2, 2) and (37, 37) are outside.
CGImageRef opaqueSquareOnClear(std::size_t side)
{
    // A filled square in the middle of a transparent field, like a template glyph.
    std::vector<std::uint32_t> pixels(side * side, 0);
    for (std::size_t y = side / 4; y < side * 3 / 4; ++y)
        for (std::size_t x = side / 4; x < side * 3 / 4; ++x)
            pixels[y * side + x] = 0xFF000000u;
    return CGImage::create(side, side, std::move(pixels));
}

} // namespace

TEST(NamedImages, EveryNameLoadsAsARecognisableDrawingAtOneAndTwoTimes)
{
    const auto images = allNamedImages();
    // Fixes the length of the list, so adding or removing a named image means changing this number
    // too.
    ASSERT_EQ(images.size(), 58u);
    for (const NamedImage& named : images) {
        SCOPED_TRACE(named.property);
        std::string printed;
        NSImageRef image;
        printed = OrbelTest::printedBy([&] { image = named.make(); });
        EXPECT_EQ(printed, "");
        ASSERT_TRUE(image);
        ASSERT_TRUE(image->isValid());
        EXPECT_EQ(image->name(), named.name);
        // The ending of the name decides what is expected: a template is 16 points square, any
        // other image 32.
        const bool isTemplate = named.name.ends_with("Template");
        EXPECT_EQ(image->isTemplate(), isTemplate);
        EXPECT_DOUBLE_EQ(image->size().width, isTemplate ? 16 : 32);
        EXPECT_DOUBLE_EQ(image->size().height, image->size().width);
        for (CGFloat scale : {1.0, 2.0}) {
            // Starts empty for each scale and is filled in by the call. It stays in points: a
            // template at scale 2 has a bitmap 32 pixels wide, but the rectangle is still 16 wide.
            CGRect proposed = CGRectZero;
            CGImageRef bitmap = image->CGImageForProposedRect(&proposed, scale);
            ASSERT_TRUE(bitmap);
            EXPECT_EQ(CGImageGetWidth(bitmap), std::size_t(image->size().width * scale));
            EXPECT_EQ(proposed.size.width, image->size().width);
            // A glyph: something drawn, yet not a filled square.
            const double covered = coverage(*bitmap);
            // For a 16 by 16 bitmap of 256 pixels, these limits ask for at least 8 covered pixels
            // and at most 248.
            EXPECT_GT(covered, 0.03);
            EXPECT_LT(covered, 0.97);
        }
    }
}

TEST(NamedImages, TemplatesAreBlackAndAlphaOnly)
{
    for (const NamedImage& named : allNamedImages()) {
        if (!named.name.ends_with("Template"))
            continue;
        SCOPED_TRACE(named.property);
        CGImageRef bitmap = toCGImage(*named.make());
        ASSERT_TRUE(bitmap);
        // Holes in a glyph are transparent, never white: a tint must not fill them.
        std::size_t notBlack = 0;
        // Masks off alpha and looks at the three colour bytes. Black is zero there at any opacity,
        // so soft edges pass, while a white or grey pixel is counted.
        for (std::size_t y = 0; y < bitmap->height(); ++y)
            for (std::size_t x = 0; x < bitmap->width(); ++x)
                notBlack += (bitmap->pixel(x, y) & 0xFFFFFFu) != 0;
        EXPECT_EQ(notBlack, 0u);
    }
}

TEST(NamedImages, RenamedPropertiesLoadTheirOwnNames)
{
    EXPECT_EQ(NSImages::mixedStateTemplate()->name(), "MenuMixedStateTemplate");
    EXPECT_EQ(NSImages::ichatTheaterTemplate()->name(), "IChatTheaterTemplate");
    EXPECT_EQ(NSImages::bonjourImage()->name(), "Bonjour");
    EXPECT_EQ(NSImages::folderSmart()->name(), "FolderSmart");
}

TEST(NamedImages, AMissingNameIsOneConsoleLineAndAnEmptyImage)
{
    // The two names with slashes show that a name is not followed as a path to an image elsewhere;
    // they fail in the same way as an unknown or empty one.
    for (const std::string name : {"NoSuchImage", "", "../Platform/Images/AddTemplate", "SystemImages/AddTemplate"}) {
        SCOPED_TRACE(name);
        NSImageRef image;
        const std::string printed = OrbelTest::printedBy([&] { image = NSImage::imageNamed(name); });
        EXPECT_EQ(printed, "No image named \"" + name + "\": an empty image is used\n");
        ASSERT_TRUE(image);
        EXPECT_FALSE(image->isValid());
        EXPECT_EQ(image->size().width, 0);
        EXPECT_FALSE(toCGImage(*image));
        // Tinting nothing still gives an (empty) image rather than a stop.
        EXPECT_FALSE(tintedImageForColor(*image, NSColor::blackColor())->isValid());
    }
}

TEST(ImageConveniences, ABitmapKeepsItsPixelSizeAsPoints)
{
    // One even colour lets a single pixel speak for the whole picture. The 640 by 360 pixels
    // become as many points, and rendering gives 640 pixels across again.
    CGImageRef bitmap = CGImage::create(640, 360, std::vector<std::uint32_t>(640 * 360, 0xFF204060u));
    NSImageRef image = NSImageWithCGImage(bitmap);
    EXPECT_EQ(image->size().width, 640);
    EXPECT_EQ(image->size().height, 360);
    EXPECT_TRUE(CGRectEqualToRect(rect(*image), CGRectMake(0, 0, 640, 360)));
    CGImageRef rendered = toCGImage(*image);
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->width(), 640u);
    EXPECT_EQ(rendered->pixel(320, 180), 0xFF204060u);
}

TEST(ImageConveniences, TintColoursOnlyWhereTheImageIsOpaque)
{
    // The glyph is black on clear, so the tint has to replace the colour where alpha is full and
    // add nothing where it is zero.
    NSImageRef glyph = NSImageWithCGImage(opaqueSquareOnClear(40));
    NSImageRef tinted = tintedImageForColor(*glyph, NSColor::colorWithRed(1, 0, 0, 1));
    CGImageRef pixels = toCGImage(*tinted);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->pixel(20, 20), 0xFFFF0000u); // inside the square: the colour
    EXPECT_EQ(pixels->pixel(2, 2), 0u); // outside: still transparent
    EXPECT_EQ(pixels->pixel(37, 37), 0u);
    // The receiver keeps its own pixels.
    EXPECT_EQ(toCGImage(*glyph)->pixel(20, 20), 0xFF000000u);
}

TEST(ImageConveniences, TintKeepsEachPixelsOpacityAndSharpnessAtTwoTimes)
{
    NSImageRef tinted = tintedImageForColor(*NSImages::addTemplate(), NSColor::colorWithRed(0, 0, 1, 1));
    // Both calls write to this rectangle, but only the bitmaps are compared.
    CGRect proposed = CGRectZero;
    CGImageRef twice = tinted->CGImageForProposedRect(&proposed, 2);
    CGImageRef plain = NSImages::addTemplate()->CGImageForProposedRect(&proposed, 2);
    ASSERT_TRUE(twice && plain);
    ASSERT_EQ(twice->width(), 32u);
    for (std::size_t y = 0; y < 32; ++y)
        for (std::size_t x = 0; x < 32; ++x) {
            // The untinted bitmap supplies the expected opacity. For an edge pixel of alpha 0x80,
            // the pure blue tint must give 0x80000080.
            const std::uint32_t a = alphaOf(plain->pixel(x, y));
            EXPECT_EQ(alphaOf(twice->pixel(x, y)), a);
            // Premultiplied blue equals the alpha, red and green are gone.
            EXPECT_EQ(twice->pixel(x, y) & 0xFFFFFFu, a);
        }
}

TEST(ImageConveniences, AnOpaquePictureBecomesPlainColourAndATranslucentColourBlends)
{
    std::vector<std::uint32_t> photo(8 * 8);
    // Makes every pixel different without a channel spilling into its neighbour: the first has red
    // 0 and blue 255, the last, at 63, red 252 and blue 66.
    for (std::size_t i = 0; i < photo.size(); ++i)
        photo[i] = 0xFF000000u | std::uint32_t(i * 4) << 16 | std::uint32_t(255 - i * 3);
    NSImageRef picture = NSImageWithCGImage(CGImage::create(8, 8, photo));

    // An opaque tint hides the picture's own colours altogether, so all 64 different pixels must
    // come out the same green.
    CGImageRef plain = toCGImage(*tintedImageForColor(*picture, NSColor::colorWithRed(0, 1, 0, 1)));
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < 8; ++x)
            EXPECT_EQ(plain->pixel(x, y), 0xFF00FF00u);

    // Half white over the first pixel takes red from 0 to about 128 and leaves blue at 255. The
    // tolerance of 2 allows for rounding.
    CGImageRef blended = toCGImage(*tintedImageForColor(*picture, NSColor::colorWithWhite(1, 0.5)));
    const std::uint32_t pixel = blended->pixel(0, 0); // blue 255 under half white
    EXPECT_EQ(alphaOf(pixel), 255u);
    EXPECT_NEAR(double((pixel >> 16) & 0xFF), 128, 2);
    EXPECT_NEAR(double(pixel & 0xFF), 255, 2);
}

TEST(NamedSounds, EverySoundIsShortAndPlays)
{
    struct Named {
        std::string property;
        std::function<std::shared_ptr<NSSound>()> make;
    };
    std::vector<Named> sounds;
// The label for failures is the sound's name here, not the property's spelling.
#define ORBEL_LIST_NAMED_SOUND(property, name) sounds.push_back({name, &NSSounds::property});
    ORBEL_NAMED_SOUNDS(ORBEL_LIST_NAMED_SOUND)
#undef ORBEL_LIST_NAMED_SOUND
    ASSERT_EQ(sounds.size(), 14u);
    for (const Named& named : sounds) {
        SCOPED_TRACE(named.property);
        std::shared_ptr<NSSound> sound;
        EXPECT_EQ(OrbelTest::printedBy([&] { sound = named.make(); }), "");
        ASSERT_TRUE(sound);
        EXPECT_GT(sound->duration(), 0.05);
        EXPECT_LT(sound->duration(), 1.5);
        // Plays silently without a sound device, and ends by itself.
        EXPECT_TRUE(sound->play());
        // Stopped at once, so the sweep neither waits for each sound nor lets them overlap.
        sound->stop();
    }
}

TEST(NamedSounds, AMissingNameIsOneConsoleLineAndSilence)
{
    std::shared_ptr<NSSound> sound;
    const std::string printed = OrbelTest::printedBy([&] { sound = NSSound::soundNamed("Ding"); });
    EXPECT_EQ(printed, "No sound named \"Ding\": silence is used\n");
    // The result is a real object that has a length and plays, so a caller can use it without
    // checking whether the name was found.
    ASSERT_TRUE(sound);
    EXPECT_GT(sound->duration(), 0);
    EXPECT_TRUE(sound->play());
    sound->stop();
    // Names are exact, as the platform's are.
    EXPECT_NE(OrbelTest::printedBy([] { NSSound::soundNamed("basso"); }), "");
}
