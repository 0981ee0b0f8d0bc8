/*
 * Checks that movies with non-square pixels are measured and drawn at the shape they are shown in,
 * while each request still answers with its exact frame. The tests compare the track's natural
 * size with the size of generated images, across containers, under a maximum size and with a
 * quarter turn. Frames are recognised by the index read back from their pixels, so a right size
 * with a wrong frame still fails. The last test samples the bottom rows to see that coding padding
 * does not reach the picture.
 */
#include "OrbelGraphics/Media/AVAsset+Media.h"
#include "tests/Picture/PictureTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <gtest/gtest.h>

using namespace OrbelTest;
using namespace PictureTest;

namespace {

// The anamorphic movie in the containers players meet it in: MP4 (pasp and track size), QuickTime
// (pasp), Matroska (display size) and MPEG-TS (only the stream's own aspect).
std::vector<std::pair<std::string, std::filesystem::path>> anamorphicCopies()
{
    std::vector<std::pair<std::string, std::filesystem::path>> copies;
    for (const char* container : {"mp4", "mov", "mkv", "ts"})
        copies.emplace_back(container, MediaTest::fixtureInContainer(FixtureMovie::Anamorphic, container));
    return copies;
}

CMTime frameTime(int k)
{
    // The movie runs at 25 frames per second, so frame 12 starts at 12/25 = 0.48 s.
    return CMTimeMake(k, 25);
}

} // namespace

TEST(PixelAspect, NaturalSizeIsThePictureAsShownInEveryContainer)
{
    for (const auto& [name, path] : anamorphicCopies()) {
        SCOPED_TRACE(name);
        const AVAssetRef asset = MediaTest::assetAt(path);
        const auto tracks = asset->tracksWithMediaType(AVMediaTypeVideo);
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks[0].naturalSize().width, 1024);
        EXPECT_EQ(tracks[0].naturalSize().height, 576);
        const CGSize natural = computeNaturalSize(*asset);
        EXPECT_EQ(natural.width, 1024);
        EXPECT_EQ(natural.height, 576);
    }
    // Square pixels: the stored size.
    const CGSize square = computeNaturalSize(*MediaTest::fixtureAsset(FixtureMovie::OddSize));
    EXPECT_EQ(square.width, 161);
    EXPECT_EQ(square.height, 91);
}

TEST(PixelAspect, NaturalSizeKeepsAFractionalWidth)
{
    // NTSC 16:9: 720 × 480 pixels at 32:27 are 853.33 wide, as the track header says.
    const auto path = MediaTest::sandboxFile("ntsc-wide.mp4");
    // The sample aspect is chosen so that the shown width is not whole, which a size rounded too
    // early would betray. Five frames are enough, as just the first is drawn.
    MediaTest::runFFmpeg({"-i", fixturePath(FixtureMovie::Index25).string(), "-map", "0:v", "-frames:v", "5", "-vf",
                          "scale=720:480,setsar=32/27", "-c:v", "libx264", "-preset", "ultrafast", path.string()});
    const AVAssetRef asset = MediaTest::assetAt(path);
    const CGSize natural = computeNaturalSize(*asset);
    EXPECT_NEAR(natural.width, 720.0 * 32 / 27, 1e-9);
    EXPECT_EQ(natural.height, 480);
    const CGImageRef image = imageAt(*exactGenerator(asset), kCMTimeZero);
    ASSERT_NE(image, nullptr);
    // The natural size keeps the fraction, but an image needs whole pixels: 853.33 becomes 853.
    EXPECT_EQ(image->width(), 853u);
    EXPECT_EQ(image->height(), 480u);
}

TEST(PixelAspect, ImagesComeAtTheShownShapeWithTheirExactFrames)
{
    for (const auto& [name, path] : anamorphicCopies()) {
        SCOPED_TRACE(name);
        auto generator = exactGenerator(MediaTest::assetAt(path));
        // Interlaced frames stay as stored: one picture per frame, each at its own time.
        for (int k : {0, 1, 12, 24, 25, 26, 37, 49, 3}) {
            CMTime actual = kCMTimeInvalid;
            const CGImageRef image = imageAt(*generator, frameTime(k), &actual);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->width(), 1024u);
            EXPECT_EQ(image->height(), 576u);
            EXPECT_EQ(frameIndexFromPixels(image), k);
            EXPECT_EQ(CMTimeCompare(actual, frameTime(k)), 0) << CMTimeCopyDescription(actual);
        }
    }
}

TEST(PixelAspect, MaximumSizeFitsTheShownShape)
{
    struct Case {
        CGSize box;
        std::size_t width, height;
    };
    // The tighter side of the box decides the scale. For 300 × 300 that is the width: 576 × 300 /
    // 1024 = 168.75, rounded to 169. For 720 × 576 it is the width again: 576 × 720 / 1024 = 405.
    // A zero side sets no limit, so 288 rows give 1024 × 288 / 576 = 512 columns.
    const Case cases[] = {
        {CGSizeMake(300, 300), 300, 169}, // 1024 × 576 scaled by 300/1024
        {CGSizeMake(0, 288), 512, 288}, // a free width
        {CGSizeMake(2000, 2000), 1024, 576}, // never enlarged
        {CGSizeMake(720, 576), 720, 405},
    };
    const AVAssetRef asset = MediaTest::fixtureAsset(FixtureMovie::Anamorphic);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.box.width) + " x " + std::to_string(c.box.height));
        const CGImageRef image = imageAt(*exactGenerator(asset, c.box), frameTime(10));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(image->height(), c.height);
        EXPECT_EQ(frameIndexFromPixels(image), 10);
    }
}

TEST(PixelAspect, TurnedAnamorphicMoviesTurnTheShownPicture)
{
    // Players turn the picture as shown: 1024 × 576, a quarter turn clockwise, is 576 × 1024.
    const auto path = MediaTest::sandboxFile("anamorphic-turned.mp4");
    // The streams are copied, so the stored pixels stay unturned and the turn exists just as
    // metadata.
    MediaTest::runFFmpeg({"-i", fixturePath(FixtureMovie::Anamorphic).string(), "-map", "0", "-c", "copy",
                          "-metadata:s:v:0", "rotate=270", path.string()});
    const AVAssetRef asset = MediaTest::assetAt(path);
    const auto track = asset->tracksWithMediaType(AVMediaTypeVideo).at(0);
    EXPECT_EQ(track.naturalSize().width, 1024);
    EXPECT_EQ(track.naturalSize().height, 576);
    // The matrix maps (x, y) to (576 - y, x). The top left corner (0, 0) lands at (576, 0), the
    // top right, which is a clockwise quarter turn; tx moves the result back into positive
    // coordinates.
    const CGAffineTransform t = track.preferredTransform();
    EXPECT_EQ(t.a, 0);
    EXPECT_EQ(t.b, 1);
    EXPECT_EQ(t.c, -1);
    EXPECT_EQ(t.d, 0);
    EXPECT_EQ(t.tx, 576);
    EXPECT_EQ(t.ty, 0);

    // The box applies to the turned shape: 576 × 1024 fitted into 300 × 300 is 168.75 × 300, so
    // 169 columns.
    auto generator = exactGenerator(asset, CGSizeMake(300, 300));
    generator->setAppliesPreferredTrackTransform(true);
    const CGImageRef image = imageAt(*generator, frameTime(21));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 169u);
    EXPECT_EQ(image->height(), 300u);
    EXPECT_EQ(frameIndexFromPixels(image, 90), 21);
}

TEST(PixelAspect, PicturesStopAtTheirCleanAperture)
{
    // 320 × 180 is coded 320 × 192 in H.264 and HEVC; the decoder's crop leaves the padding out,
    // so that the colour of the lowest patch reaches the last row.
    for (FixtureMovie movie : {FixtureMovie::HEVC10Bit, FixtureMovie::Chroma422}) {
        SCOPED_TRACE(fixtureName(movie));
        const CGImageRef image = imageAt(*exactGenerator(MediaTest::fixtureAsset(movie)), kCMTimeZero);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width(), 320u);
        EXPECT_EQ(image->height(), 180u);
        // At fy = 1.0 the centre is row 180, just below the picture. Side 6 asks for rows 177 to
        // 182, and meanColour keeps 177 to 179, so three rows of padding colour would show clearly
        // in the mean. Patch 2 is the lower left quarter.
        const Rgb lastRows = meanColour(image, 0.25, 1.0, 6);
        EXPECT_LT(lastRows.largestDifference(Rgb::fromHex(kPatchColours[2])), 10) << lastRows;
    }
}
