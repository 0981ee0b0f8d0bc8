// The picture a resting player keeps for grabs: answered only for the times it is known to be the
// frame shown at, and then the very pixels an exact image generator answers there, at any size,
// upright or as stored.

#include "Platform/AVFoundation/AVAssetImageGenerator.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "tests/Player/PlayerTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace OrbelTest;
using namespace PlayerTest;

namespace {

// The exact generator's picture at `time`, with the settings given to the still picture.
CGImageRef generated(const AVPlayer& player, const CMTime& time, CGSize maximumSize, bool upright)
{
    AVAssetImageGenerator generator(player.currentItem()->asset());
    generator.setAppliesPreferredTrackTransform(upright);
    generator.setMaximumSize(maximumSize);
    generator.setRequestedTimeToleranceBefore(kCMTimeZero);
    generator.setRequestedTimeToleranceAfter(kCMTimeZero);
    return generator.copyCGImageAtTime(time, nullptr, nullptr);
}

::testing::AssertionResult samePixels(const CGImageRef& ours, const CGImageRef& theirs)
{
    if (!ours || !theirs)
        return ::testing::AssertionFailure() << "a picture is missing";
    if (ours->width() != theirs->width() || ours->height() != theirs->height())
        return ::testing::AssertionFailure()
            << ours->width() << "x" << ours->height() << " against " << theirs->width() << "x" << theirs->height();
    for (std::size_t y = 0; y < ours->height(); ++y)
        if (std::memcmp(ours->row(y), theirs->row(y), ours->bytesPerRow()) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
}

// The frame Index25 shows at `time`.
int frameAt(const CMTime& time)
{
    return static_cast<int>(std::floor(CMTimeGetSeconds(time) * 25 + 1e-9));
}

} // namespace

TEST(PlayerStillPicture, WhereThePlayerRestsItIsTheGeneratorsPicturePixelForPixel)
{
    struct Settings {
        CGSize maximumSize;
        bool upright;
    };
    const Settings settings[] = {
        {CGSizeZero, false}, {CGSizeZero, true}, {CGSizeMake(64, 64), true}, {CGSizeMake(200, 90), false}};
    for (FixtureMovie fixture : {FixtureMovie::Index25, FixtureMovie::Rotated90, FixtureMovie::Rotated270,
                                 FixtureMovie::OddSize, FixtureMovie::Anamorphic}) {
        SCOPED_TRACE(fixtureName(fixture));
        auto player = makePlayer(fixture);
        ASSERT_TRUE(waitUntilReady(*player));
        ASSERT_TRUE(waitUntil([&] { return player->pictureFeed()->currentPicture().image != nullptr; }));
        const CMTime half = CMTimeMultiplyByRatio(frameTime(fixture, 1), 1, 2);
        // Opening rests on time zero; then exact seeks, between two frames and on frames' own
        // times, and a quick seek, which lands on the time of the frame it found.
        struct Rest {
            const char* what;
            CMTime time;
            bool exact;
        };
        const Rest rests[] = {{"opening", kCMTimeZero, true},
                              {"between frames", CMTimeAdd(frameTime(fixture, 17), half), true},
                              {"frame 24", frameTime(fixture, 24), true},
                              {"frame 25", frameTime(fixture, 25), true},
                              {"quick", frameTime(fixture, 33), false}};
        for (const Rest& rest : rests) {
            SCOPED_TRACE(rest.what);
            if (std::string(rest.what) != "opening") {
                if (rest.exact)
                    ASSERT_EQ(seekAndWait(*player, rest.time), true);
                else
                    ASSERT_EQ(seekAndWait(*player, rest.time, kCMTimePositiveInfinity, kCMTimePositiveInfinity), true);
            }
            const CMTime time = player->currentTime();
            const auto still = player->stillPictureAtTime(time);
            ASSERT_TRUE(still);
            EXPECT_EQ(still->presentationTime(), player->pictureFeed()->currentPicture().presentationTime);
            for (const Settings& s : settings)
                EXPECT_TRUE(samePixels(still->copyCGImage(s.maximumSize, s.upright),
                                       generated(*player, time, s.maximumSize, s.upright)))
                    << s.maximumSize.width << "x" << s.maximumSize.height << (s.upright ? " upright" : "");
        }
    }
}

TEST(PlayerStillPicture, NoneForAnotherTimeWhileSeekingOrPastWhatAFileHolds)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    ASSERT_EQ(seekAndWait(*player, frameTime(FixtureMovie::Index25, 40)), true);
    EXPECT_TRUE(player->stillPictureAtTime(frameTime(FixtureMovie::Index25, 40)));
    // The neighbours are other frames, and a time inside this frame it did not rest on is not
    // known to be this frame.
    for (const CMTime& other : {frameTime(FixtureMovie::Index25, 39), frameTime(FixtureMovie::Index25, 41),
                                CMTimeAdd(frameTime(FixtureMovie::Index25, 40), CMTimeMake(1, 1000)), kCMTimeInvalid,
                                kCMTimePositiveInfinity})
        EXPECT_FALSE(player->stillPictureAtTime(other)) << CMTimeGetSeconds(other);

    // A seek under way: its time is the player's time, but not yet its picture.
    const CMTime target = frameTime(FixtureMovie::Index25, 90);
    bool done = false;
    player->seekToTime(target, kCMTimeZero, kCMTimeZero, [&](bool) { done = true; });
    EXPECT_FALSE(player->stillPictureAtTime(target));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    const auto still = player->stillPictureAtTime(target);
    ASSERT_TRUE(still);
    EXPECT_EQ(frameIndexFromPixels(still->copyCGImage(CGSizeZero, false)), 90);

    // A file cut short: the seek shows the last picture it could read, which is not the frame at
    // the time asked for.
    auto cut = makePlayer(FixtureMovie::Truncated);
    ASSERT_TRUE(waitUntilReady(*cut));
    ASSERT_EQ(seekAndWait(*cut, seconds(4)), true);
    EXPECT_FALSE(cut->stillPictureAtTime(seconds(4)));
}

TEST(PlayerStillPicture, AfterPlayingItIsTheFrameOfThePausedTimeOrNone)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    int answered = 0;
    for (int round = 0; round < 6; ++round) {
        player->play();
        waitUntil([] { return false; }, 0.15 + 0.05 * round);
        player->pause();
        drainMainQueue();
        // Until the picture on screen has settled: a picture presented just before the pause is
        // on its way to the main thread.
        waitUntil([] { return false; }, 0.05);
        const CMTime time = player->currentTime();
        if (const auto still = player->stillPictureAtTime(time)) {
            ++answered;
            EXPECT_EQ(frameIndexFromPixels(still->copyCGImage(CGSizeZero, false)), frameAt(time))
                << CMTimeGetSeconds(time);
        }
    }
    // Played to the end, the player rests on the end.
    ASSERT_TRUE(playToEnd(*player, frameTime(FixtureMovie::Index25, 110)));
    const CMTime end = player->currentTime();
    const auto still = player->stillPictureAtTime(end);
    ASSERT_TRUE(still);
    EXPECT_TRUE(samePixels(still->copyCGImage(CGSizeZero, true), generated(*player, end, CGSizeZero, true)));
    // The picture after the one on screen is decoded ahead while playing: a pause knows until
    // when the one on screen is shown.
    EXPECT_GT(answered, 0);
    RecordProperty("answered after a pause", answered);
}
