/*
 * Exports fixture movies to MP4 through an export session, then checks the written file from two
 * sides. The stream probe reads the size, pixel aspect and colour tags a player would go by, and
 * an image generator decodes a picture whose pixels are compared. Both tests get their file from
 * the same helper, whose expectations don't stop the caller, so a failed export also shows up in
 * the checks that follow.
 */
#include "Platform/AVFoundation/AVAssetExportSession.h"
#include "tests/Picture/PictureTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <gtest/gtest.h>

using namespace OrbelTest;
using namespace PictureTest;

namespace {

// Exports the asset with the preset as an MP4 file and answers its path; fails the test when the
// export does not complete.
std::filesystem::path exported(const AVAssetRef& asset, const std::string& preset, const std::string& name)
{
    auto session = AVAssetExportSession::exportSessionWithAsset(asset, preset);
    EXPECT_NE(session, nullptr);
    // ASSERT_NE needs a function returning void, so the null session is turned away by hand and
    // the caller gets an empty path.
    if (!session)
        return {};
    const auto output = MediaTest::sandboxFile(name);
    session->setOutputURL(NSURL::fileURLWithPath(output.string()));
    session->setOutputFileType(AVFileTypeMPEG4);
    MediaTest::runExport(session);
    EXPECT_EQ(session->status(), AVAssetExportSessionStatusCompleted)
        << (session->error() ? session->error()->localizedDescription : "");
    return output;
}

} // namespace

TEST(PictureExport, AnamorphicMoviesComeOutAtTheirShownShapeWithSquarePixels)
{
    const auto output = exported(MediaTest::fixtureAsset(FixtureMovie::Anamorphic), AVAssetExportPreset960x540,
                                 "anamorphic-export.mp4");
    const auto video = probeStreams(output, "v:0", "stream=width,height,sample_aspect_ratio");
    ASSERT_TRUE(video.has_value());
    EXPECT_EQ(video->at("width"), "960");
    EXPECT_EQ(video->at("height"), "540");
    // The probe may leave the key out. A missing, unknown (N/A) or unset (0:1) aspect is shown as
    // square, so these pass along with 1:1.
    const std::string aspect = video->count("sample_aspect_ratio") ? video->at("sample_aspect_ratio") : "";
    EXPECT_TRUE(aspect == "1:1" || aspect == "N/A" || aspect == "0:1") << aspect;
    // 30/25 is 1.2 s, where frame 30 starts at 25 frames per second, hence the index expected
    // below.
    const CGImageRef image = imageAt(*exactGenerator(MediaTest::assetAt(output)), CMTimeMake(30, 25));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 960u);
    EXPECT_EQ(frameIndexFromPixels(image), 30);
}

TEST(PictureExport, HDRMoviesComeOutAsTheToneMappedSDRPictures)
{
    const AVAssetRef source = MediaTest::fixtureAsset(FixtureMovie::HDR10);
    const auto output = exported(source, AVAssetExportPresetHighestQuality, "hdr-export.mp4");
    const auto video = probeStreams(output, "v:0", "stream=pix_fmt,color_transfer,color_primaries");
    ASSERT_TRUE(video.has_value());
    EXPECT_EQ(video->at("pix_fmt"), "yuv420p");
    EXPECT_NE(video->at("color_transfer"), "smpte2084");
    EXPECT_NE(video->at("color_primaries"), "bt2020");

    // The reference is the source's own picture at 0.16 s, not fixed colours, so a change in tone
    // mapping that affects both alike passes here.
    const CGImageRef original = imageAt(*exactGenerator(source), CMTimeMake(4, 25));
    const CGImageRef copy = imageAt(*exactGenerator(MediaTest::assetAt(output)), CMTimeMake(4, 25));
    ASSERT_NE(original, nullptr);
    ASSERT_NE(copy, nullptr);
    for (int q = 0; q < 4; ++q) {
        const Rgb a = meanColour(original, kQuarterMiddles[q].x, kQuarterMiddles[q].y);
        const Rgb b = meanColour(copy, kQuarterMiddles[q].x, kQuarterMiddles[q].y);
        // Lossy coding and 4:2:0 chroma shift single pixels, so area means are compared, with four
        // levels of leeway.
        EXPECT_LE(a.largestDifference(b), 4.0) << q << ": " << a << " exported as " << b;
    }
}
