// The graphics library's player helpers: duration, playing state, the play/pause toggle, exact
// and quick seeks, frame steps and the periodic time observer given as calls per second.

#include "OrbelGraphics/Media/AVPlayer+Media.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace OrbelTest;
using namespace PlayerTest;

// The duration is optional: a player without an item gives nullopt instead of a zero time, so
// callers must test it before dereferencing.
TEST(PlayerHelpers, DurationIsTheItemsAndAbsentWithoutAnItem)
{
    EXPECT_EQ(duration(*AVPlayer::player()), std::nullopt);
    auto player = makePlayer(FixtureMovie::Index2997);
    ASSERT_TRUE(waitUntilReady(*player));
    // Stops the test on an empty optional, since the checks below dereference it.
    ASSERT_TRUE(duration(*player));
    EXPECT_EQ(*duration(*player), player->currentItem()->duration());
    EXPECT_NEAR(CMTimeGetSeconds(*duration(*player)), 5.005, 1e-9);
}

TEST(PlayerHelpers, APlayerIsPlayingWhenItsRateIsNotZero)
{
    auto player = AVPlayer::player();
    struct Case {
        float rate;
        bool playing;
    };
    // The rate is compared with zero, not tested for being positive: backward play counts as
    // playing, NaN does too because it is unequal to everything, and -0.0 does not because it
    // equals 0.0.
    for (const Case& c : {Case{0.0f, false}, Case{1.0f, true}, Case{0.5f, true}, Case{-1.0f, true},
                          Case{std::nanf(""), true}, Case{-0.0f, false}}) {
        player->setRate(c.rate);
        EXPECT_EQ(isPlaying(*player), c.playing) << c.rate;
    }
}

TEST(PlayerHelpers, PlayPausePlaysAPausedPlayerAndPausesAnyOther)
{
    auto player = AVPlayer::player();
    EventLog log;
    log.observe(player.get(), "rate");
    playPause(*player);
    EXPECT_EQ(player->rate(), 1.0f);
    player->setRate(2.0f);
    playPause(*player);
    EXPECT_EQ(player->rate(), 0.0f);
    player->setRate(-1.0f);
    playPause(*player);
    EXPECT_EQ(player->rate(), 0.0f);
    // Each toggle leaves a single entry. A toggle that passed through another rate on its way to 0
    // or 1 would add entries and fail here, although the final rates above would still be right.
    EXPECT_EQ(log.events(), (std::vector<std::string>{"rate=1", "rate=2", "rate=0", "rate=-1", "rate=0"}));
}

TEST(PlayerHelpers, AccurateSeeksLandOnTheFrameAndInaccurateOnesOnAKeyframe)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    // From the first frame, the nearest keyframe (50 or 100) is quicker to show than frame 87.
    seekToInaccurateTime(*player, frameTime(FixtureMovie::Index25, 87));
    ASSERT_TRUE(waitUntil([&] { return shownFrameIndex(*player) == 100; }));
    // The result is not asserted because the next line compares the same time and prints the
    // actual value if the wait ran out. Frame 100 at 25 frames per second is 4 s, so the player's
    // time has to move from the 3.48 s asked for to the keyframe shown.
    waitUntil([&] { return player->currentTime() == CMTimeMake(4, 1); });
    EXPECT_EQ(player->currentTime(), CMTimeMake(4, 1));
    seekToAccurateTime(*player, frameTime(FixtureMovie::Index25, 87));
    EXPECT_EQ(player->currentTime(), frameTime(FixtureMovie::Index25, 87)); // at once
    ASSERT_TRUE(waitUntil([&] { return shownFrameIndex(*player) == 87; }));
    // Right beside the frame on screen, staying there is quickest.
    seekToInaccurateTime(*player, frameTime(FixtureMovie::Index25, 88));
    drainMainQueue();
    // Frame 87 was on screen before this seek, so waiting for the picture would prove nothing. The
    // time is awaited instead: it must settle on frame 87 (3.48 s), not on the requested frame 88
    // (3.52 s).
    waitUntil([&] { return player->currentTime() == frameTime(FixtureMovie::Index25, 87); });
    EXPECT_EQ(shownFrameIndex(*player), 87);
}

TEST(PlayerHelpers, FrameStepsGoThroughTheItem)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    seekToAccurateTime(*player, frameTime(FixtureMovie::Index25, 99));
    // Sent without waiting for the seek to show frame 99. The step must count from the seek's
    // target, giving 99 + 1 = 100, and not from whatever picture is still on screen.
    seekToNextFrame(*player);
    ASSERT_TRUE(waitUntil([&] { return shownFrameIndex(*player) == 100; }));
    seekToNextFrame(*player);
    ASSERT_TRUE(waitUntil([&] { return shownFrameIndex(*player) == 101; }));
    // Two steps back to back must add up: 101 - 2 = 99. If both counted from the frame on screen,
    // they would end on 100. The pair also crosses back over the keyframe at 100.
    seekToPreviousFrame(*player);
    seekToPreviousFrame(*player);
    ASSERT_TRUE(waitUntil([&] { return shownFrameIndex(*player) == 99; }));
    stepByCount(*player, 10);
    ASSERT_TRUE(waitUntil([&] { return shownFrameIndex(*player) == 109; }));
    // 109 - 60 = 49, the frame just before the keyframe at 50.
    stepByCount(*player, -60);
    ASSERT_TRUE(waitUntil([&] { return shownFrameIndex(*player) == 49; }));
    EXPECT_EQ(player->rate(), 0.0f); // steps do not play
}

TEST(PlayerHelpers, StepsWithoutAnItemDoNothing)
{
    auto player = AVPlayer::player();
    seekToPreviousFrame(*player);
    seekToNextFrame(*player);
    stepByCount(*player, 5);
    // Lets work queued by the steps run first, so that a late effect would be seen by the checks
    // below.
    drainMainQueue();
    EXPECT_EQ(player->currentTime(), kCMTimeZero);
    EXPECT_EQ(player->pictureFeed()->currentPicture().image, nullptr);
}

TEST(PlayerHelpers, TheTimeObserverOf25PerSecondIsTheObserverWithFPS25OnTheMainQueue)
{
    auto player = makePlayer(FixtureMovie::Index25);
    auto byBlock = addTimeObserverUsingBlock(*player, [](const CMTime&) {});
    auto byFPS = addTimeObserverWithFPS(*player, 25, [](const CMTime&) {});
    ASSERT_TRUE(byBlock);
    ASSERT_TRUE(byFPS);
    for (const auto& observer : {byBlock, byFPS}) {
        // Value and timescale are checked separately, so an equal time written differently, such
        // as 2/50, would not pass.
        EXPECT_EQ(observer->interval().value, 1);
        EXPECT_EQ(observer->interval().timescale, 25);
        EXPECT_EQ(observer->queue(), dispatch_get_main_queue());
    }
    auto sixty = addTimeObserverWithFPS(*player, 60, [](const CMTime&) {});
    ASSERT_TRUE(sixty);
    EXPECT_EQ(sixty->interval(), CMTimeMake(1, 60));
    player->removeTimeObserver(byBlock);
    player->removeTimeObserver(byFPS);
    player->removeTimeObserver(sixty);
}

TEST(PlayerHelpers, RatesOutsideThePositive32BitRangeInstallNoObserver)
{
    auto player = AVPlayer::player();
    // Widened before adding 1, because the sum would overflow in 32 bits. The result, 2147483648,
    // is the first rate that no longer fits the 32-bit timescale of a 1/fps interval.
    const std::ptrdiff_t beyond = std::ptrdiff_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (std::ptrdiff_t fps :
         {std::ptrdiff_t{0}, std::ptrdiff_t{-25}, beyond, std::numeric_limits<std::ptrdiff_t>::min()})
        EXPECT_EQ(addTimeObserverWithFPS(*player, fps, [](const CMTime&) {}), nullptr) << fps;
    // The upper limit itself is still accepted.
    EXPECT_TRUE(addTimeObserverWithFPS(*player, std::numeric_limits<std::int32_t>::max(), [](const CMTime&) {}));
}

TEST(PlayerHelpers, TheObserverTellsThePlayersTimeAfterASeek)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    std::vector<CMTime> times;
    auto observer = addTimeObserverUsingBlock(*player, [&](const CMTime& t) { times.push_back(t); });
    // 1.75 s falls between frames 43 (1.72 s) and 44 (1.76 s), so a time rounded to a frame or to
    // the observer's 1/25 s interval would differ from the one expected.
    seekToAccurateTime(*player, CMTimeMake(7, 4));
    ASSERT_TRUE(waitUntil([&] { return !times.empty(); }));
    // Comparing the whole list also checks that the observer had been called just once by then.
    EXPECT_EQ(times, std::vector<CMTime>{CMTimeMake(7, 4)});
    // The block holds a reference to times, which is destroyed before the player declared above
    // it, so the observer has to go first.
    player->removeTimeObserver(observer);
}
