// Playback whose pictures fall behind its clock (decoding slowed down through the engine's
// decode hook, as a heavy movie on a loaded machine slows it): once paused, the picture on
// screen, the time the observers were last told, the time read and the picture grabbed at that
// time are one frame; no time passes the end of the movie; and the time read right after frame
// steps is the one of the frame they end on, before the decode thread has got there.
// Facts are checked in movie time and frame indices, never against the wall clock.

#include "Platform/AVFoundation/AVPlayer.h"
#include "tests/Media/MediaTestSupport.h"
#include "tests/Player/PlayerTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace OrbelTest;
using namespace PlayerTest;
using namespace std::chrono_literals;

namespace {

constexpr FixtureMovie kMovie = FixtureMovie::Index25;

int laggingFrameAt(const CMTime& time)
{
    return frameShownAt(kMovie, time);
}

// The times the player's periodic observer was told, on the main thread: the time display.
struct LaggingTimeDisplay {
    explicit LaggingTimeDisplay(AVPlayer& player) : player(player)
    {
        token = player.addPeriodicTimeObserverForInterval(CMTimeMake(1, 25), nullptr,
                                                          [this](const CMTime& t) { times.push_back(t); });
    }
    ~LaggingTimeDisplay() { player.removeTimeObserver(token); }
    AVPlayer& player;
    std::shared_ptr<AVPeriodicTimeObserver> token;
    std::vector<CMTime> times;
};

// What a grab of `time` can hold: the picture the paused player keeps for it (-1: none), and the
// exact image generator's picture there, which a grab decodes when the player keeps none.
struct GrabbedFrames {
    int kept = -1;
    int generated = -1;
};

GrabbedFrames grabbedFrames(const AVPlayer& player, const CMTime& time)
{
    GrabbedFrames frames;
    if (const auto still = player.stillPictureAtTime(time))
        frames.kept = frameIndexFromPixels(still->copyCGImage(CGSizeZero, false));
    frames.generated =
        frameIndexFromPixels(MediaTest::imageAt(*MediaTest::exactGenerator(player.currentItem()->asset()), time));
    return frames;
}

::testing::AssertionResult grabsFrame(const AVPlayer& player, const CMTime& time, int frame)
{
    const GrabbedFrames grabbed = grabbedFrames(player, time);
    if (grabbed.kept == frame && grabbed.generated == frame)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the player keeps " << grabbed.kept << ", the generator gives "
                                         << grabbed.generated << ", for frame " << frame;
}

// Until the picture on screen is the frame of the player's time and the player keeps it for
// grabs: a paused player settles on one frame.
bool settles(const AVPlayer& player)
{
    const bool settled = waitUntil([&] {
        const CMTime time = player.currentTime();
        return shownFrameIndex(player) == laggingFrameAt(time) && player.stillPictureAtTime(time) != nullptr;
    });
    drainMainQueue(); // the observers' calls of the pause have run
    return settled;
}

} // namespace

TEST(PlayerLagging, APausedPlayerShowsDisplaysAndGrabsTheFrameOfItsTime)
{
    // Each picture takes about twice its own length to come: the pictures fall behind the
    // clock, then leave pictures out to catch up with it.
    SlowDecoding slow(70ms);
    auto player = makePlayer(kMovie);
    ASSERT_TRUE(waitUntilReady(*player));
    LaggingTimeDisplay display(*player);
    const CMTime duration = player->currentItem()->duration();
    int behindAtThePause = 0;
    for (double moment : {0.3, 0.6, 0.95, 1.3, 1.7, 2.1, 2.6}) {
        SCOPED_TRACE(moment);
        player->play();
        ASSERT_TRUE(waitUntil([&] { return player->currentTime() >= seconds(moment); }));
        player->pause();
        const CMTime paused = player->currentTime();
        if (shownFrameIndex(*player) != laggingFrameAt(paused))
            ++behindAtThePause;
        ASSERT_TRUE(settles(*player)) << "shows " << shownFrameIndex(*player) << " at "
                                      << CMTimeGetSeconds(player->currentTime());
        const CMTime time = player->currentTime();
        EXPECT_EQ(time, paused); // the time of the pause holds: its frame is the one shown
        EXPECT_LE(time, duration);
        ASSERT_FALSE(display.times.empty());
        EXPECT_EQ(display.times.back(), time);
        EXPECT_EQ(shownFrameIndex(*player), laggingFrameAt(time));
        EXPECT_TRUE(grabsFrame(*player, time, laggingFrameAt(time)));
        // The picture is settled, not on its way: nothing else comes.
        runFor(0.1);
        EXPECT_EQ(shownFrameIndex(*player), laggingFrameAt(time));
        EXPECT_EQ(display.times.back(), time);
    }
    // The slowed decoding did leave the pictures behind the clock.
    EXPECT_GT(behindAtThePause, 0);
    RecordProperty("pauses behind the clock", behindAtThePause);
}

TEST(PlayerLagging, AClockThePicturesHaveNotCaughtUpWithStopsAtTheEnd)
{
    SlowDecoding slow;
    auto player = makePlayer(kMovie);
    ASSERT_TRUE(waitUntilReady(*player));
    LaggingTimeDisplay display(*player);
    const CMTime duration = player->currentItem()->duration();
    ASSERT_EQ(seekAndWait(*player, seconds(4.8)), true);
    // The decode thread is held at its next picture while the clock runs on to the end and past.
    slow.hold();
    player->play();
    ASSERT_TRUE(waitUntil([&] { return slow.holdsADecoder(); }));
    ASSERT_TRUE(waitUntil([&] { return player->currentTime() >= duration; }));
    runFor(0.3);
    EXPECT_EQ(player->currentTime(), duration);
    player->pause();
    EXPECT_EQ(player->currentTime(), duration);
    slow.release();
    ASSERT_TRUE(settles(*player));
    EXPECT_EQ(player->currentTime(), duration);
    EXPECT_EQ(shownFrameIndex(*player), 124);
    EXPECT_TRUE(grabsFrame(*player, duration, 124));
    ASSERT_FALSE(display.times.empty());
    EXPECT_EQ(display.times.back(), duration);
    for (const CMTime& t : display.times)
        EXPECT_LE(t, duration) << CMTimeGetSeconds(t);
}

TEST(PlayerLagging, TheTimeReadRightAfterStepsIsTheFrameTheyEndOn)
{
    SlowDecoding slow(40ms);
    auto player = makePlayer(kMovie);
    ASSERT_TRUE(waitUntilReady(*player));
    struct Case {
        const char* what;
        std::vector<NSInteger> steps;
        int frame;
    };
    const Case cases[] = {{"ten back", std::vector<NSInteger>(10, -1), 50},
                          {"five on", std::vector<NSInteger>(5, 1), 65},
                          {"on and back", {3, -1, -1, 2}, 63},
                          {"far", {-30, 12}, 42},
                          {"past the start", std::vector<NSInteger>(70, -1), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(seekAndWait(*player, frameTime(kMovie, 60)), true);
        for (NSInteger count : c.steps)
            player->currentItem()->stepByCount(count);
        // Read at once, as a grab right after the steps reads it.
        const CMTime time = player->currentTime();
        EXPECT_EQ(time, frameTime(kMovie, c.frame));
        ASSERT_TRUE(settles(*player));
        EXPECT_EQ(player->currentTime(), time);
        EXPECT_EQ(shownFrameIndex(*player), c.frame);
        EXPECT_TRUE(grabsFrame(*player, time, c.frame));
    }
    // Steps after a seek still under way go on from where the seek lands.
    player->seekToTime(frameTime(kMovie, 80), kCMTimeZero, kCMTimeZero);
    player->currentItem()->stepByCount(-2);
    EXPECT_EQ(player->currentTime(), frameTime(kMovie, 78));
    ASSERT_TRUE(settles(*player));
    EXPECT_EQ(shownFrameIndex(*player), 78);
    // And a seek after steps is what the time reads, whatever the steps were.
    player->currentItem()->stepByCount(5);
    player->seekToTime(frameTime(kMovie, 20), kCMTimeZero, kCMTimeZero);
    EXPECT_EQ(player->currentTime(), frameTime(kMovie, 20));
    ASSERT_TRUE(settles(*player));
    EXPECT_EQ(shownFrameIndex(*player), 20);
}

TEST(PlayerLagging, AStepWhilePlayingGoesOnFromTheFrameOfThePausedTime)
{
    SlowDecoding slow(70ms);
    auto player = makePlayer(kMovie);
    ASSERT_TRUE(waitUntilReady(*player));
    for (double moment : {0.5, 1.5, 2.5}) {
        SCOPED_TRACE(moment);
        player->play();
        ASSERT_TRUE(waitUntil([&] { return player->currentTime() >= seconds(moment); }));
        // What the movie view controller does for the next-frame action.
        player->pause();
        const int paused = laggingFrameAt(player->currentTime());
        player->currentItem()->stepByCount(1);
        EXPECT_EQ(player->currentTime(), frameTime(kMovie, paused + 1));
        ASSERT_TRUE(settles(*player));
        EXPECT_EQ(shownFrameIndex(*player), paused + 1);
    }
}
TEST(PlayerLagging, StepsAskedWhileOneIsUnderWayAreTakenTogether)
{
    SlowDecoding slow;
    auto player = makePlayer(kMovie);
    ASSERT_TRUE(waitUntilReady(*player));
    ASSERT_EQ(seekAndWait(*player, frameTime(kMovie, 60)), true);
    const auto before = player->playbackStatistics();
    // The first step holds the decode thread; the nine others wait for it, and then go as one.
    slow.hold();
    player->currentItem()->stepByCount(-1);
    ASSERT_TRUE(waitUntil([&] { return slow.holdsADecoder(); }));
    for (int i = 0; i < 9; ++i)
        player->currentItem()->stepByCount(-1);
    slow.release();
    EXPECT_EQ(player->currentTime(), frameTime(kMovie, 50));
    ASSERT_TRUE(waitUntil([&] { return player->playbackStatistics().stepsCarriedOut == before.stepsCarriedOut + 10; }));
    EXPECT_EQ(player->playbackStatistics().stepsTakenTogether, before.stepsTakenTogether + 8);
    ASSERT_TRUE(settles(*player));
    EXPECT_EQ(shownFrameIndex(*player), 50);
}
