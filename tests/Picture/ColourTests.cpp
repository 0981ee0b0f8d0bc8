#include "tests/Picture/PictureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using namespace OrbelTest;
using namespace PictureTest;

namespace {

struct Labelling {
    FixtureMovie movie;
    const char* matrix; // the matrix the colour was converted with
    const char* otherMatrix; // the one a wrong guess would take
};

// ffmpeg's reading of a frame with the matrix given (limited range).
Rgb referenceColour(const std::filesystem::path& movie, const char* matrix, std::size_t width, std::size_t height,
                    double fx, double fy)
{
    const auto pixels =
        ffmpegFrame(movie, 0, std::string("scale=in_color_matrix=") + matrix + ":in_range=tv", width, height);
    return meanColour(pixels, width, height, fx, fy);
}

} // namespace

TEST(Colour, UnlabelledPicturesAreReadAsPlayersReadThem)
{
    // BT.709 from 720 lines, BT.601 below: the same colour comes out of both movies.
    const Rgb drawn = Rgb::fromHex(kPatchColours[0]);
    // Labels outside every enumeration (primaries 129, transfer 243, matrix 200) are no labels.
    for (const Labelling& l : {Labelling{FixtureMovie::Unlabelled720, "bt709", "bt601"},
                               Labelling{FixtureMovie::Unlabelled360, "bt601", "bt709"},
                               Labelling{FixtureMovie::OutOfRangeColour, "bt601", "bt709"}}) {
        SCOPED_TRACE(fixtureName(l.movie));
        const FixtureFacts facts = fixtureFacts(l.movie);
        const auto path = fixturePath(l.movie);
        const CGImageRef image = imageAt(*exactGenerator(MediaTest::assetAt(path)), kCMTimeZero);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->width(), static_cast<std::size_t>(facts.width));
        const auto w = static_cast<std::size_t>(facts.width);
        const auto h = static_cast<std::size_t>(facts.height);
        const Rgb seen = meanColour(image, 0.5, 0.5);
        const Rgb reference = referenceColour(path, l.matrix, w, h, 0.5, 0.5);
        const Rgb wrong = referenceColour(path, l.otherMatrix, w, h, 0.5, 0.5);
        EXPECT_LE(seen.largestDifference(reference), 2.0) << seen << " against ffmpeg's " << reference;
        EXPECT_LE(seen.largestDifference(drawn), 3.0) << seen << " drawn " << drawn;
        EXPECT_GE(wrong.largestDifference(drawn), 8.0) << "the other matrix must show: " << wrong;
    }
}

TEST(Colour, FullRangePicturesKeepTheirBlacksAndWhites)
{
    const auto path = MediaTest::sandboxFile("full-range.mp4");
    MediaTest::runFFmpeg({"-f",
                          "lavfi",
                          "-i",
                          "color=c=0xC85028:s=320x180:d=0.2",
                          "-f",
                          "lavfi",
                          "-i",
                          "color=c=black:s=320x180:d=0.2",
                          "-f",
                          "lavfi",
                          "-i",
                          "color=c=white:s=320x180:d=0.2",
                          "-filter_complex",
                          "[0][1][2]hstack=3,format=rgb24,scale=out_color_matrix=bt709:out_range=pc,format=yuv420p,"
                          "setparams=colorspace=bt709:color_primaries=bt709:color_trc=bt709:range=pc",
                          "-c:v",
                          "libx264",
                          "-preset",
                          "ultrafast",
                          "-color_range",
                          "pc",
                          path.string()});
    const CGImageRef image = imageAt(*exactGenerator(MediaTest::assetAt(path)), kCMTimeZero);
    ASSERT_NE(image, nullptr);
    EXPECT_LE(meanColour(image, 1.0 / 6, 0.5).largestDifference(Rgb::fromHex(kPatchColours[0])), 3.0);
    EXPECT_LE(meanColour(image, 0.5, 0.5).largestDifference(Rgb{0, 0, 0}), 2.0) << meanColour(image, 0.5, 0.5);
    EXPECT_LE(meanColour(image, 5.0 / 6, 0.5).largestDifference(Rgb{255, 255, 255}), 2.0)
        << meanColour(image, 5.0 / 6, 0.5);
}

TEST(Colour, HighBitDepthAndChromaFormatsConvertWithoutCasts)
{
    for (FixtureMovie movie : {FixtureMovie::HEVC10Bit, FixtureMovie::Chroma422, FixtureMovie::Chroma444}) {
        SCOPED_TRACE(fixtureName(movie));
        const auto path = fixturePath(movie);
        const CGImageRef image = imageAt(*exactGenerator(MediaTest::assetAt(path)), CMTimeMake(3, 25));
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->width(), 320u);
        ASSERT_EQ(image->height(), 180u);
        // ffmpeg follows the BT.709 tags by itself.
        const auto reference = ffmpegFrame(path, 3, "", 320, 180);
        // A thumbnail goes through the same conversion, scaled first.
        const CGImageRef small =
            imageAt(*exactGenerator(MediaTest::assetAt(path), CGSizeMake(80, 80)), CMTimeMake(3, 25));
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(small->width(), 80u);
        EXPECT_EQ(small->height(), 45u);
        for (int q = 0; q < 4; ++q) {
            SCOPED_TRACE("patch " + std::to_string(q));
            const Rgb drawn = Rgb::fromHex(kPatchColours[q]);
            const Rgb seen = meanColour(image, kQuarterMiddles[q].x, kQuarterMiddles[q].y);
            const Rgb expected = meanColour(reference, 320, 180, kQuarterMiddles[q].x, kQuarterMiddles[q].y);
            EXPECT_LE(seen.largestDifference(expected), 2.0) << seen << " against ffmpeg's " << expected;
            // The movie's own encoding moves the colours drawn by a few levels.
            EXPECT_LE(seen.largestDifference(drawn), 5.0) << seen << " drawn " << drawn;
            const Rgb thumbnail = meanColour(small, kQuarterMiddles[q].x, kQuarterMiddles[q].y, 8);
            EXPECT_LE(thumbnail.largestDifference(seen), 2.0) << thumbnail;
        }
        // The grey stays grey.
        const Rgb grey = meanColour(image, kQuarterMiddles[3].x, kQuarterMiddles[3].y);
        EXPECT_LE(std::fabs(grey.r - grey.g), 1.5) << grey;
        EXPECT_LE(std::fabs(grey.b - grey.g), 1.5) << grey;
    }
}

TEST(Colour, WideGamutSDRPicturesAreBroughtToBT709)
{
    // BT.709 colours stored in BT.2020 (SDR transfer): read with the BT.2020 matrix alone they
    // would come out dull; converted to BT.709 primaries they are the colours drawn.
    const auto path = MediaTest::sandboxFile("wide-gamut.mp4");
    MediaTest::runFFmpeg(
        {"-f", "lavfi", "-i", "color=c=0xC85028:s=160x90:d=0.2", "-f", "lavfi", "-i", "color=c=0x28A050:s=160x90:d=0.2",
         "-filter_complex",
         "[0][1]hstack,format=gbrp,zscale=tin=bt709:pin=bt709:rin=pc:t=bt2020-10:p=bt2020:m=bt2020nc:r=tv,"
         "format=yuv420p10le",
         "-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
         "log-level=error:colorprim=bt2020:transfer=bt2020-10:colormatrix=bt2020nc", path.string()});
    const CGImageRef image = imageAt(*exactGenerator(MediaTest::assetAt(path)), kCMTimeZero);
    ASSERT_NE(image, nullptr);
    const auto reference = ffmpegFrame(path, 0,
                                       "zscale=tin=bt2020-10:min=bt2020nc:pin=bt2020:rin=tv:t=linear:p=bt709,"
                                       "format=gbrpf32le,zscale=tin=linear:pin=bt709:t=bt709:p=bt709:r=pc,format=gbrp",
                                       320, 90);
    const Rgb dull = meanColour(ffmpegFrame(path, 0, "scale=in_color_matrix=bt2020:in_range=tv", 320, 90), 320, 90,
                                kQuarterMiddles[1].x, 0.5);
    for (int q = 0; q < 2; ++q) {
        const Rgb seen = meanColour(image, kQuarterMiddles[q].x, 0.5);
        const Rgb expected = meanColour(reference, 320, 90, kQuarterMiddles[q].x, 0.5);
        EXPECT_LE(seen.largestDifference(expected), 2.0) << q << ": " << seen << " against ffmpeg's " << expected;
        EXPECT_LE(seen.largestDifference(Rgb::fromHex(kPatchColours[q])), 6.0) << q << ": " << seen;
    }
    EXPECT_GE(dull.largestDifference(Rgb::fromHex(kPatchColours[1])), 15.0) << "the matrix alone must show: " << dull;
}

namespace {

struct HighDynamicRange {
    FixtureMovie movie;
    const char* transfer; // zscale's name
};

// Named, so that GoogleTest does not print the bytes of the value (padding included).
void PrintTo(const HighDynamicRange& hdr, std::ostream* out)
{
    *out << fixtureName(hdr.movie) << " " << hdr.transfer;
}

class HDRPictures : public ::testing::TestWithParam<HighDynamicRange> {};

INSTANTIATE_TEST_SUITE_P(Colour, HDRPictures,
                         ::testing::Values(HighDynamicRange{FixtureMovie::HDR10, "smpte2084"},
                                           HighDynamicRange{FixtureMovie::HLG, "arib-std-b67"}),
                         [](const ::testing::TestParamInfo<HighDynamicRange>& info) {
                             return fixtureName(info.param.movie);
                         });

} // namespace

TEST_P(HDRPictures, AreToneMappedToNaturalSDR)
{
    const auto path = fixturePath(GetParam().movie);
    const CGImageRef image = imageAt(*exactGenerator(MediaTest::assetAt(path)), CMTimeMake(2, 25));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width(), 320u);
    ASSERT_EQ(image->height(), 180u);

    // Close to ffmpeg's own tone mapping with the same filters (HDR10 says its peak is 1000 nits;
    // HLG is made for a display of 1000 nits).
    const auto reference = ffmpegFrame(path, 2, toneMapFilter(GetParam().transfer, 1000), 320, 180);
    Rgb seen[4];
    for (int q = 0; q < 4; ++q) {
        seen[q] = meanColour(image, kQuarterMiddles[q].x, kQuarterMiddles[q].y);
        const Rgb expected = meanColour(reference, 320, 180, kQuarterMiddles[q].x, kQuarterMiddles[q].y);
        EXPECT_LE(seen[q].largestDifference(expected), 4.0)
            << "patch " << q << ": " << seen[q] << " against ffmpeg's " << expected;
    }

    // Natural: the reference white is a bright neutral, the highlight brighter still, and the
    // colours keep their hue and most of their saturation (not washed out, not green, not black).
    const Rgb& orange = seen[0];
    const Rgb& white = seen[1];
    const Rgb& highlight = seen[2];
    const Rgb& blue = seen[3];
    EXPECT_GE(white.luma(), 200) << white;
    EXPECT_LE(white.luma(), 250) << white;
    EXPECT_LE(std::max(std::fabs(white.r - white.g), std::fabs(white.b - white.g)), 4.0) << white;
    EXPECT_GE(highlight.luma(), 250) << highlight;
    EXPECT_GT(orange.r, orange.g + 80) << orange;
    EXPECT_GT(orange.g, orange.b + 20) << orange;
    EXPECT_LE(orange.largestDifference(Rgb::fromHex(kPatchColours[0])), 30) << orange;
    EXPECT_GT(blue.b, blue.g + 80) << blue;
    EXPECT_GT(blue.g, blue.r + 15) << blue;
    EXPECT_LE(blue.largestDifference(Rgb::fromHex(kPatchColours[2])), 30) << blue;
    const Rgb mean = meanColour(image);
    EXPECT_GT(mean.luma(), 90) << mean;
    EXPECT_LT(mean.luma(), 230) << mean;
    EXPECT_LT(mean.g, std::max(mean.r, mean.b) + 10) << "a green cast: " << mean;
}

TEST_P(HDRPictures, ThumbnailsHaveTheColoursOfTheFullPicture)
{
    const AVAssetRef asset = MediaTest::assetAt(fixturePath(GetParam().movie));
    const CGImageRef full = imageAt(*exactGenerator(asset), kCMTimeZero);
    const CGImageRef small = imageAt(*exactGenerator(asset, CGSizeMake(64, 64)), kCMTimeZero);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width(), 64u);
    EXPECT_EQ(small->height(), 36u);
    for (int q = 0; q < 4; ++q) {
        const Rgb a = meanColour(full, kQuarterMiddles[q].x, kQuarterMiddles[q].y);
        const Rgb b = meanColour(small, kQuarterMiddles[q].x, kQuarterMiddles[q].y, 6);
        EXPECT_LE(a.largestDifference(b), 3.0) << q << ": " << a << " and " << b;
    }
}

TEST(Colour, LargeHDRPicturesJoinTheirBandsWithoutSeams)
{
    // Tall pictures are tone-mapped in bands at once: row by row, the picture is ffmpeg's. The
    // patches meet at row 500, which no band boundary falls on (880 rows cut in up to 16 bands);
    // around it, the encoder's ringing and the scalers' chroma filters differ.
    const auto path = fixturePath(FixtureMovie::TallHDR10);
    const CGImageRef image = imageAt(*exactGenerator(MediaTest::assetAt(path)), kCMTimeZero);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width(), 480u);
    ASSERT_EQ(image->height(), 880u);
    // Without light levels in this copy, the peak taken is 1000 nits.
    const auto reference = ffmpegFrame(path, 0, toneMapFilter("smpte2084", 1000), 480, 880);
    double worst = 0;
    int worstRow = -1;
    for (int y = 0; y < 880; ++y) {
        if (std::abs(y - 500) < 24)
            continue;
        for (double fx : {0.25, 0.75}) {
            // One row, half a quarter wide.
            Rgb seen, expected;
            for (int x = static_cast<int>(fx * 480) - 60; x < static_cast<int>(fx * 480) + 60; ++x) {
                const std::uint32_t a = image->pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
                const std::uint32_t b = reference[static_cast<std::size_t>(y) * 480 + static_cast<std::size_t>(x)];
                seen.r += (a >> 16) & 0xff, seen.g += (a >> 8) & 0xff, seen.b += a & 0xff;
                expected.r += (b >> 16) & 0xff, expected.g += (b >> 8) & 0xff, expected.b += b & 0xff;
            }
            const double difference = seen.largestDifference(expected) / 120;
            if (difference > worst)
                worst = difference, worstRow = y;
        }
    }
    EXPECT_LE(worst, 3.0) << "row " << worstRow;
}
