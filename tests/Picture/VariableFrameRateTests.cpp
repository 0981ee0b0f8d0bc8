#include "tests/Picture/PictureTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace OrbelTest;
using namespace PictureTest;

namespace {

const int kFrames = fixtureFacts(FixtureMovie::VariableFrameRate).frameCount;

CMTime frameTime(int k)
{
    return CMTimeMake(variableFrameRateTicks(k), kVariableFrameRateTimescale);
}

std::vector<std::pair<std::string, std::filesystem::path>> copies()
{
    std::vector<std::pair<std::string, std::filesystem::path>> all;
    for (const char* container : {"mp4", "mkv", "ts"})
        all.emplace_back(container, MediaTest::fixtureInContainer(FixtureMovie::VariableFrameRate, container));
    return all;
}

// Matroska keeps whole milliseconds: its frame times may be half a millisecond off; elsewhere a
// microsecond to stay on either side of a frame's start.
CMTime slackFor(const std::string& container)
{
    return MediaTest::containerTimeSlack(container, CMTimeMake(1, 1000000));
}

} // namespace

TEST(VariableFrameRate, EachFrameHoldsItsOwnIntervalOnBothSidesOfTheSwitch)
{
    for (const auto& [container, path] : copies()) {
        SCOPED_TRACE(container);
        auto generator = exactGenerator(MediaTest::assetAt(path));
        const CMTime slack = slackFor(container);
        for (int k = 0; k < kFrames; ++k) {
            const CMTime start = frameTime(k);
            CMTime actual = kCMTimeInvalid;
            ASSERT_EQ(indexAt(*generator, CMTimeAdd(start, slack), &actual), k) << "at frame " << k;
            EXPECT_LE(CMTimeCompare(CMTimeAbsoluteValue(CMTimeSubtract(actual, start)), slack), 0)
                << CMTimeCopyDescription(actual);
            if (k + 1 < kFrames) {
                const CMTime next = frameTime(k + 1);
                const CMTime middle = CMTimeMultiplyByRatio(CMTimeAdd(start, next), 1, 2);
                ASSERT_EQ(indexAt(*generator, middle), k) << "in frame " << k;
                ASSERT_EQ(indexAt(*generator, CMTimeSubtract(next, slack)), k) << "at the end of frame " << k;
            }
        }
    }
}

TEST(VariableFrameRate, TheSwitchSeenFromAfar)
{
    // Each request from a far place: a seek to the keyframe before (frame 30), then decoding on
    // across the change of rate.
    const struct {
        CMTime time;
        int frame;
    } cases[] = {
        {CMTimeMake(1999, 1000), 49}, // 1.96 s + 1/25: the last frame at 25 fps still shows
        {CMTimeMake(2, 1), 50},
        // 2 + 1/12 = 2.0833... (Matroska rounds it to 2.083): a millisecond on either side.
        {CMTimeMake(2082, 1000), 50},
        {CMTimeMake(2085, 1000), 51},
        {CMTimeMake(3917, 1000), 73}, // the last frame starts at 3.91666...
        {CMTimeMake(1, 1), 25},
        {CMTimeMake(2500, 1000), 56}, // 2 + 6/12
    };
    for (const auto& [container, path] : copies()) {
        SCOPED_TRACE(container);
        for (const auto& c : cases) {
            auto generator = exactGenerator(MediaTest::assetAt(path));
            EXPECT_EQ(indexAt(*generator, c.time), c.frame) << CMTimeCopyDescription(c.time);
        }
    }
}

TEST(VariableFrameRate, RandomRequestsFollowTheRealFrames)
{
    std::mt19937 random(11);
    auto generator = exactGenerator(MediaTest::fixtureAsset(FixtureMovie::VariableFrameRate));
    for (int i = 0; i < 80; ++i) {
        // Up to a third of a second after the last frame's start.
        const std::int64_t ticks =
            std::uniform_int_distribution<std::int64_t>(0, variableFrameRateTicks(kFrames - 1) + 100)(random);
        const CMTime time = CMTimeMake(ticks, kVariableFrameRateTimescale);
        int expected = 0;
        for (int k = 0; k < kFrames; ++k)
            if (CMTimeCompare(frameTime(k), time) <= 0)
                expected = k;
        ASSERT_EQ(indexAt(*generator, time), expected) << CMTimeCopyDescription(time);
    }
}

TEST(VariableFrameRate, BatchesAnswerTheRealFrames)
{
    auto generator = exactGenerator(MediaTest::fixtureAsset(FixtureMovie::VariableFrameRate));
    generator->setMaximumSize(CGSizeMake(160, 160));
    std::vector<CMTime> times;
    for (int k = 0; k < kFrames; ++k)
        times.push_back(frameTime(k));
    const MediaTest::BatchAnswers batch = MediaTest::runBatch(*generator, times);
    ASSERT_TRUE(batch.complete);
    std::map<std::int64_t, int> seen; // requested time in ticks → frame index
    for (const auto& [requested, index] : batch.answers)
        seen[CMTimeConvertScale(requested, kVariableFrameRateTimescale, CMTimeRoundingMethod::Default).value] = index;
    ASSERT_EQ(seen.size(), times.size());
    for (int k = 0; k < kFrames; ++k)
        EXPECT_EQ(seen[frameTime(k).value], k) << k;
}

TEST(VariableFrameRate, TrackDescribesTheAverageRateAndTheWholeLength)
{
    const AVAssetRef asset = MediaTest::fixtureAsset(FixtureMovie::VariableFrameRate);
    const auto track = asset->tracksWithMediaType(AVMediaTypeVideo).at(0);
    // 74 frames over a little less than four seconds: between the two rates.
    EXPECT_GT(track.nominalFrameRate(), 12);
    EXPECT_LT(track.nominalFrameRate(), 25);
    EXPECT_GT(CMTimeGetSeconds(asset->duration()), 3.8);
    EXPECT_LT(CMTimeGetSeconds(asset->duration()), 4.1);
}
