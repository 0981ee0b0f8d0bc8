/*
 * Checks the fixture movies themselves with ffprobe and a decode, so that tests built on them can
 * rely on the tables that describe them. The parameterised test compares each listed movie's
 * stream with the values from fixtureFacts and fixturePicture. The tests after it look at
 * properties particular to single movies: square pixels, interlacing and shown shape, frame times
 * and keyframes, and HDR light levels.
 */
#include "tests/Picture/PictureTestSupport.h"
#include "tests/Support/FrameIndex.h"
#include "tests/Support/Process.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OrbelTest;

namespace {

class PictureFixture : public ::testing::TestWithParam<FixtureMovie> {};

INSTANTIATE_TEST_SUITE_P(Fixtures, PictureFixture, ::testing::ValuesIn(pictureFixtureMovies),
                         [](const ::testing::TestParamInfo<FixtureMovie>& info) { return fixtureName(info.param); });
// Made from another fixture, for a few tests only.
INSTANTIATE_TEST_SUITE_P(DerivedFixtures, PictureFixture, ::testing::Values(FixtureMovie::TallHDR10),
                         [](const ::testing::TestParamInfo<FixtureMovie>& info) { return fixtureName(info.param); });

} // namespace

TEST_P(PictureFixture, StreamIsWhatThePromisesSay)
{
    const FixtureFacts facts = fixtureFacts(GetParam());
    const FixturePicture picture = fixturePicture(GetParam());
    const auto path = fixturePath(GetParam());
    // ffprobe fills nb_read_frames only when it reads the stream through and counts, so the frame
    // count compared below is a measured one and not the container's claim.
    const auto video = probeStreams(path, "v:0",
                                    "stream=codec_name,width,height,pix_fmt,sample_aspect_ratio,color_space,"
                                    "color_transfer,color_primaries,color_range,nb_read_frames",
                                    true);
    ASSERT_TRUE(video.has_value());
    // A key that ffprobe did not report becomes "(none)", so it shows up as an ordinary mismatch
    // and the remaining fields are still compared; at() alone would throw and end the test.
    auto value = [&](const char* key) { return video->count(key) ? video->at(key) : std::string("(none)"); };
    EXPECT_EQ(value("codec_name"), picture.codecName);
    EXPECT_EQ(value("width"), std::to_string(facts.width));
    EXPECT_EQ(value("height"), std::to_string(facts.height));
    EXPECT_EQ(value("pix_fmt"), picture.pixelFormat);
    EXPECT_EQ(value("sample_aspect_ratio"),
              std::to_string(picture.sampleAspectNum) + ":" + std::to_string(picture.sampleAspectDen));
    EXPECT_EQ(value("color_space"), picture.colourMatrix);
    EXPECT_EQ(value("color_transfer"), picture.colourTransfer);
    EXPECT_EQ(value("color_primaries"), picture.colourPrimaries);
    EXPECT_EQ(value("color_range"), picture.colourRange);
    EXPECT_EQ(value("nb_read_frames"), std::to_string(facts.frameCount));
    // Only the width is stretched by the sample aspect. The division is done in double and then
    // rounded: 720 pixels at 64:45 would give 1024, and at 1:1 the width stays as it is.
    EXPECT_EQ(std::lround(facts.width * double(picture.sampleAspectNum) / picture.sampleAspectDen),
              picture.displayWidth);
    EXPECT_EQ(facts.height, picture.displayHeight);
    EXPECT_EQ(countStreams(path, "a"), 0);
}

TEST(PictureFixtures, TheIndexedMoviesHaveSquarePixels)
{
    // Their pictures are drawn small and enlarged: the enlargement must not leave an aspect.
    for (FixtureMovie movie : {FixtureMovie::Index25, FixtureMovie::OddSize}) {
        SCOPED_TRACE(fixtureName(movie));
        const auto video = probeStreams(fixturePath(movie), "v:0", "stream=sample_aspect_ratio");
        ASSERT_TRUE(video.has_value());
        EXPECT_EQ(video->at("sample_aspect_ratio"), "1:1");
        EXPECT_EQ(fixturePicture(movie).sampleAspectNum, 1);
    }
    // A movie with no picture to describe is refused with an exception, not answered with default
    // values.
    EXPECT_THROW(fixturePicture(FixtureMovie::AudioOnly), std::invalid_argument);
}

TEST(PictureFixtures, AnamorphicIsInterlacedAndShowsItsIndexAtTheShownShape)
{
    const auto path = fixturePath(FixtureMovie::Anamorphic);
    const auto video = probeStreams(path, "v:0", "stream=field_order,display_aspect_ratio");
    ASSERT_TRUE(video.has_value());
    EXPECT_EQ(video->at("field_order"), "tt");
    EXPECT_EQ(video->at("display_aspect_ratio"), "16:9");
    // 1024x576 is 16:9, the display aspect checked above, so the index is read from the picture as
    // a viewer sees it. The filter's size, the request's size and the row stride of 1024 * 4 bytes
    // have to agree.
    DecodeRequest request;
    request.onlyFrame = 37;
    request.filter = "scale=1024:576";
    request.width = 1024;
    request.height = 576;
    const DecodedFrames decoded = decodeFrames(path, request);
    ASSERT_EQ(decoded.frames.size(), 1u) << decoded.error;
    EXPECT_EQ(frameIndexFromPixels(decoded.frames[0].data(), 1024, 576, 1024 * 4), 37);
}

TEST(PictureFixtures, VariableFrameRateSwitchesFrom25To12FramesPerSecond)
{
    const auto path = fixturePath(FixtureMovie::VariableFrameRate);
    const int frames = fixtureFacts(FixtureMovie::VariableFrameRate).frameCount;
    ASSERT_EQ(frames, 74);
    const std::vector<double> times = MediaTest::framePresentationTimes(path);
    ASSERT_EQ(times.size(), 74u);
    for (int k = 0; k < frames; ++k) {
        // Frames 0 to 49 are 1/25 s apart, which puts frame 49 at 1.96 s. Frame 50 starts the
        // slower part at exactly 2.0 s, and frame 51 follows at about 2.083 s.
        const double expected = k < 50 ? k / 25.0 : 2.0 + (k - 50) / 12.0;
        EXPECT_NEAR(times[static_cast<std::size_t>(k)], expected, 1.0 / 600) << "frame " << k;
        // The times the tests compute are the same, in ticks.
        EXPECT_EQ(variableFrameRateTicks(k), std::llround(expected * kVariableFrameRateTimescale)) << "frame " << k;
    }
    const auto keyframes = probeFrames(path);
    ASSERT_EQ(keyframes.size(), 74u);
    // Keyframes fall on 0, 30 and 60: the spacing counts frames, not seconds, so the change of
    // rate at frame 50 does not move them.
    for (int k = 0; k < frames; ++k)
        EXPECT_EQ(keyframes[static_cast<std::size_t>(k)].keyFrame, k % 30 == 0) << k;
}

TEST(PictureFixtures, HDR10CarriesItsLightLevels)
{
    // The interval "%+#1" stops ffprobe after one packet, enough because the light levels are
    // looked for on the first frame.
    const auto result = runProcess({ffprobeExecutable().string(), "-v", "error", "-select_streams", "v:0",
                                    "-read_intervals", "%+#1", "-show_entries", "frame_side_data", "-of",
                                    "default=noprint_wrappers=1", fixturePath(FixtureMovie::HDR10).string()});
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_NE(result.standardOutput.find("max_content=1000"), std::string::npos) << result.standardOutput;
    // The luminance is printed as a fraction: 10000000/10000 is 1000 cd/m².
    EXPECT_NE(result.standardOutput.find("max_luminance=10000000/10000"), std::string::npos);
}
