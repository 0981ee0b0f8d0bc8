// Opening, exact and quick seeks, the latest seek winning, and frame steps, read back from the
// frame index drawn in each picture of the fixture movies.

#include "Platform/AVFoundation/AVError.h"
#include "tests/Media/MediaTestSupport.h"
#include "tests/Player/PlayerTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace OrbelTest;
using namespace PlayerTest;

TEST(PlayerLoading, AMovieBecomesReadyShowingItsFirstFrameAtTimeZero)
{
    auto player = makePlayer(FixtureMovie::Index25);
    auto item = player->currentItem();
    ASSERT_TRUE(item);
    EventLog log;
    // The observer is added before the wait, so the change to ready is caught; the log expects
    // that one change and no other.
    log.observe(item.get(), "status");
    ASSERT_TRUE(waitUntilReady(*player));
    EXPECT_EQ(item->duration(), CMTimeMake(5, 1));
    EXPECT_EQ(item->presentationSize().width, 320);
    EXPECT_EQ(item->presentationSize().height, 240);
    EXPECT_FALSE(item->error());
    EXPECT_EQ(log.events(), std::vector<std::string>{"status=1"});
    EXPECT_EQ(log.onMainThread(), std::vector<bool>{true});
    // The item can be ready before its first picture has reached the main thread. The result is
    // not checked, because the next line fails if no picture came.
    waitUntil([&] { return player->pictureFeed()->currentPicture().image != nullptr; });
    EXPECT_EQ(shownFrameIndex(*player), 0);
    EXPECT_EQ(player->pictureFeed()->currentPicture().presentationTime, kCMTimeZero);
    EXPECT_EQ(player->currentTime(), kCMTimeZero);
    EXPECT_EQ(player->rate(), 0.0f);
}

TEST(PlayerLoading, FilesThatCannotBePlayedFailWithAnErrorAndRefuseSeeks)
{
    // The third case is a path with no file behind it, next to two files that exist but hold no
    // movie. All three must fail in the same way.
    const std::filesystem::path missing = fixtureCacheDirectory() / "no-such-movie.mov";
    for (const auto& path : {fixturePath(FixtureMovie::TextAsMov), fixturePath(FixtureMovie::Empty), missing}) {
        SCOPED_TRACE(path.string());
        auto player = makePlayer(path);
        EXPECT_FALSE(waitUntilReady(*player));
        // A failed item stays the player's current item, which is how its status and error can be
        // read.
        auto item = player->currentItem();
        EXPECT_EQ(item->status(), AVPlayerItemStatus::Failed);
        ASSERT_TRUE(item->error());
        EXPECT_FALSE(item->error()->localizedDescription.empty());
        EXPECT_EQ(item->error()->domain, AVFoundationErrorDomain);
        // Here false is what the completion was told: the seek does complete, as not finished.
        EXPECT_EQ(seekAndWait(*player, seconds(1)), false);
        player->play(); // nothing to play: the rate is kept, nothing moves, nothing crashes
        item->stepByCount(1);
        // Whatever play and the step may have queued for the main thread runs now, so the checks
        // below see its effects.
        drainMainQueue();
        EXPECT_EQ(player->pictureFeed()->currentPicture().image, nullptr);
        EXPECT_EQ(player->currentTime(), kCMTimeZero);
    }
}

TEST(PlayerLoading, APlayerWithoutAnItemRefusesSeeksAndIgnoresSteps)
{
    auto player = AVPlayer::player();
    EXPECT_EQ(player->currentItem(), nullptr);
    // The optional tells a completion that never came from one that was told false.
    std::optional<bool> told;
    player->seekToTime(seconds(1), kCMTimeZero, kCMTimeZero, [&](bool finished) { told = finished; });
    // Nothing is waited for in between, so the completion must have run before seekToTime
    // returned.
    EXPECT_EQ(told, false); // at once
    player->play();
    // The rate is kept although there is nothing to play, and the time stays at zero.
    EXPECT_EQ(player->rate(), 1.0f);
    EXPECT_EQ(player->currentTime(), kCMTimeZero);
}

TEST(PlayerLoading, AnItemPlaysInOnePlayerOnly)
{
    auto item = AVPlayerItem::playerItemWithURL(NSURL::fileURLWithPath(fixturePath(FixtureMovie::Index25).string()));
    auto first = AVPlayer::playerWithPlayerItem(item);
    auto second = AVPlayer::playerWithPlayerItem(item);
    EXPECT_EQ(first->currentItem(), item);
    // The item stays with the player that took it first. The second player ends up without an
    // item, and the attempt must not disturb the loading in the first, as the last check shows.
    EXPECT_EQ(second->currentItem(), nullptr);
    EXPECT_TRUE(waitUntilReady(*first));
}

// The time is the one asked for and may lie outside the movie; the frame is the index that must
// then be on screen.
struct ExactSeekCase {
    FixtureMovie movie;
    CMTime time;
    int frame;
};

// GoogleTest finds this function by its name and the type of its argument, so it has to stay in
// the namespace of ExactSeekCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ExactSeekCase& c, std::ostream* out)
{
    *out << fixtureName(c.movie) << " at " << CMTimeCopyDescription(c.time) << " shows frame " << c.frame;
}

class PlayerExactSeek : public ::testing::TestWithParam<ExactSeekCase> {};

// Every case opens a player of its own, so each seek starts from a movie just opened and no case
// depends on the one before it.
TEST_P(PlayerExactSeek, LandsOnTheFrameShownAtTheTimeAndReadsThatTime)
{
    const ExactSeekCase c = GetParam();
    auto player = makePlayer(c.movie);
    ASSERT_TRUE(waitUntilReady(*player));
    ASSERT_EQ(seekAndWait(*player, c.time), true);
    EXPECT_EQ(shownFrameIndex(*player), c.frame);
    const CMTime duration = player->currentItem()->duration();
    // The time asked for is held within the movie: -3 s becomes 0, and both 60 s and infinity
    // become the duration. Inside the movie it is kept as asked, so 1.039 s stays 1.039 s and does
    // not fall back to the 1 s where frame 25 begins.
    const CMTime expected = CMTimeMinimum(CMTimeMaximum(c.time, kCMTimeZero), duration);
    EXPECT_EQ(player->currentTime(), expected) << CMTimeCopyDescription(player->currentTime());
    // The picture carries the time its own frame begins. For the seek to 1.039 s that is 1 s,
    // while the player's time reads 1.039 s.
    EXPECT_EQ(player->pictureFeed()->currentPicture().presentationTime, frameTime(c.movie, c.frame));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PlayerExactSeek,
    ::testing::Values(
        // 25 fps, keyframes at frames 0, 50 and 100.
        ExactSeekCase{FixtureMovie::Index25, CMTimeMake(1, 1), 25},
        ExactSeekCase{FixtureMovie::Index25, CMTimeMake(1039, 1000), 25}, // just before frame 26
        ExactSeekCase{FixtureMovie::Index25, CMTimeMake(26, 25), 26},
        ExactSeekCase{FixtureMovie::Index25, CMTimeMake(49, 25), 49}, // the last frame before a keyframe
        ExactSeekCase{FixtureMovie::Index25, CMTimeMake(2, 1), 50}, // a keyframe
        ExactSeekCase{FixtureMovie::Index25, CMTimeMake(3, 1), 75}, // backward after the others
        ExactSeekCase{FixtureMovie::Index25, CMTimeMake(124, 25), 124},
        ExactSeekCase{FixtureMovie::Index25, CMTimeMake(60, 1), 124}, // past the end: the last frame
        ExactSeekCase{FixtureMovie::Index25, CMTimeMake(-3, 1), 0}, // before the start: the first
        ExactSeekCase{FixtureMovie::Index25, kCMTimePositiveInfinity, 124},
        // 29.97 fps: frame k at k × 1001/30000 s.
        ExactSeekCase{FixtureMovie::Index2997, CMTimeMake(77 * 1001, 30000), 77},
        ExactSeekCase{FixtureMovie::Index2997, CMTimeMake(77 * 1001 - 1, 30000), 76},
        ExactSeekCase{FixtureMovie::Index2997, CMTimeMake(149 * 1001, 30000), 149},
        ExactSeekCase{FixtureMovie::OddSize, CMTimeMake(33, 25), 33},
        // The stored picture, not turned: the index reads without a turn.
        ExactSeekCase{FixtureMovie::Rotated90, CMTimeMake(61, 25), 61},
        // Pictures delayed 0.5 s behind the sound by an empty edit: frame k at 0.5 + k/25 s, the
        // first one shown from zero, the movie as long as its sound.
        ExactSeekCase{FixtureMovie::DelayedVideo, CMTimeMake(49, 50), 12},
        ExactSeekCase{FixtureMovie::DelayedVideo, CMTimeMake(1, 5), 0},
        ExactSeekCase{FixtureMovie::DelayedVideo, CMTimeMake(60, 1), 49},
        // The first of two video tracks, whatever FFmpeg ranks first.
        ExactSeekCase{FixtureMovie::TwoVideoTracks, CMTimeMake(20, 25), 20},
        ExactSeekCase{FixtureMovie::AllIntraMJPEG, CMTimeMake(7, 10), 7},
        // Headers without durations: the movie still lasts as long as its frames.
        ExactSeekCase{FixtureMovie::ZeroDurations, CMTimeMake(33, 25), 33},
        ExactSeekCase{FixtureMovie::StreamedMatroska, CMTimeMake(33, 25), 33}),
    [](const ::testing::TestParamInfo<ExactSeekCase>& info) {
        // GoogleTest needs a different name for each case, made of letters, digits and
        // underscores. Movie and frame are not enough, since three cases end on frame 124 of
        // Index25, so the index of the case is added.
        return fixtureName(info.param.movie) + "Frame" + std::to_string(info.param.frame) + "Case"
            + std::to_string(info.index);
    });

TEST(PlayerSeek, AQuickSeekLandsOnTheNearestKeyframeAndReadsItsTime)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    // Keyframes at 0 s, 2 s and 4 s.
    ASSERT_EQ(seekAndWait(*player, seconds(2.9), kCMTimePositiveInfinity, kCMTimePositiveInfinity), true);
    // From 2.9 s the keyframe at 2 s is 0.9 s away and the one at 4 s is 1.1 s away. At 3.1 s the
    // distances are the other way round, so the second seek goes forward to frame 100.
    EXPECT_EQ(shownFrameIndex(*player), 50);
    // A quick seek reads the time it landed on, not the one it was asked for, unlike the exact
    // seeks above.
    EXPECT_EQ(player->currentTime(), CMTimeMake(2, 1));
    ASSERT_EQ(seekAndWait(*player, seconds(3.1), kCMTimePositiveInfinity, kCMTimePositiveInfinity), true);
    EXPECT_EQ(shownFrameIndex(*player), 100);
    EXPECT_EQ(player->currentTime(), CMTimeMake(4, 1));
}

TEST(PlayerSeek, TolerancesBoundWhereASeekMayLand)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    // The keyframe at 2 s lies within 0.5 s after 1.6 s: the seek may land there.
    ASSERT_EQ(seekAndWait(*player, seconds(1.6), kCMTimeZero, seconds(0.5)), true);
    // With no tolerance before and 0.5 s after, the seek may land from 1.6 s to 2.1 s. The
    // keyframe at 2 s is inside, so frame 50 is shown and not frame 40, the exact one.
    EXPECT_EQ(shownFrameIndex(*player), 50);
    // No keyframe within 0.2 s of 2.6 s: the exact frame.
    ASSERT_EQ(seekAndWait(*player, CMTimeMake(13, 5), seconds(0.2), seconds(0.2)), true);
    // The span from 2.4 s to 2.8 s holds no keyframe, the nearest being at 2 s and 4 s. The seek
    // then goes to the time asked for: 2.6 x 25 is frame 65.
    EXPECT_EQ(shownFrameIndex(*player), 65);
    EXPECT_EQ(player->currentTime(), CMTimeMake(13, 5));
}

TEST(PlayerSeek, TheLatestSeekWinsAndEarlierOnesCompleteAsCancelled)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    std::vector<std::pair<int, bool>> completions;
    // The targets jump back and forth, so landing on any of the overtaken ones would show in the
    // final frame.
    const int targets[] = {110, 30, 90, 57};
    for (int i = 0; i < 4; ++i)
        player->seekToTime(frameTime(FixtureMovie::Index25, targets[i]), kCMTimeZero, kCMTimeZero,
                           [&completions, i](bool finished) { completions.emplace_back(i, finished); });
    // The overtaken ones were told at once, in order.
    EXPECT_EQ(completions, (std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {2, false}}));
    // While the last one is under way, the time reads its target.
    EXPECT_EQ(player->currentTime(), frameTime(FixtureMovie::Index25, 57));
    ASSERT_TRUE(waitUntil([&] { return completions.size() == 4; }));
    // Only the last seek, number 3, is told that it finished, and its entry comes after those of
    // the three it overtook.
    EXPECT_EQ(completions.back(), std::make_pair(3, true));
    drainMainQueue();
    EXPECT_EQ(shownFrameIndex(*player), 57);
    EXPECT_EQ(player->currentTime(), frameTime(FixtureMovie::Index25, 57));
    // Nothing more is told later.
    waitUntil([] { return false; }, 0.3);
    // Each completion is told exactly once: an overtaken seek must not be told again when the last
    // one lands.
    EXPECT_EQ(completions.size(), 4u);
}

TEST(PlayerSeek, InvalidTimesCompleteAtOnceUnfinished)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    // Infinity is missing here on purpose of the rule: it is a usable target and lands on the last
    // frame in the exact seeks, while these three name no place in the movie.
    for (const CMTime& t : {kCMTimeInvalid, kCMTimeIndefinite, CMTimeMakeWithSeconds(std::nan(""), 600)}) {
        std::optional<bool> told;
        player->seekToTime(t, kCMTimeZero, kCMTimeZero, [&](bool finished) { told = finished; });
        EXPECT_EQ(told, false);
    }
    // A refused seek leaves the time where it was.
    EXPECT_EQ(player->currentTime(), kCMTimeZero);
}

TEST(PlayerStep, StepsMoveByFramesFromTheFrameOnScreenAlsoAcrossKeyframes)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    // Frame 48 lies two frames before the keyframe at 50, so the first steps cross it forward and
    // then back.
    ASSERT_EQ(seekAndWait(*player, frameTime(FixtureMovie::Index25, 48)), true);
    struct Step {
        NSInteger count;
        int frame;
    };
    // Each row starts from the frame of the row before: 48 + 5 is 53, 53 - 7 is 46, 46 + 60 is
    // 106, which passes the keyframes at 50 and 100, and 106 - 57 is 49. A row changed or moved
    // therefore shifts the frames of all rows after it.
    const Step steps[] = {{1, 49}, {1, 50},  {1, 51},   {-1, 50},  {-1, 49}, {-1, 48},
                          {5, 53}, {-7, 46}, {60, 106}, {-57, 49}, {-1, 48}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.count);
        ASSERT_TRUE(stepAndWait(*player, s.count));
        EXPECT_EQ(shownFrameIndex(*player), s.frame);
        EXPECT_EQ(player->currentTime(), frameTime(FixtureMovie::Index25, s.frame));
    }
}

TEST(PlayerStep, StepsStopAtTheFirstAndLastFrames)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    // A step with nowhere to go must still complete, or this wait would fail; the picture simply
    // stays.
    ASSERT_TRUE(stepAndWait(*player, -1));
    EXPECT_EQ(shownFrameIndex(*player), 0);
    ASSERT_TRUE(stepAndWait(*player, -10));
    EXPECT_EQ(shownFrameIndex(*player), 0);
    ASSERT_EQ(seekAndWait(*player, frameTime(FixtureMovie::Index25, 123)), true);
    ASSERT_TRUE(stepAndWait(*player, 1));
    EXPECT_EQ(shownFrameIndex(*player), 124);
    ASSERT_TRUE(stepAndWait(*player, 1));
    EXPECT_EQ(shownFrameIndex(*player), 124);
    // A count larger than the movie is cut at the last frame and not refused.
    ASSERT_TRUE(stepAndWait(*player, 1000));
    EXPECT_EQ(shownFrameIndex(*player), 124);
}

TEST(PlayerStep, StepsAskedTogetherAddUpAndFollowASeekAskedBefore)
{
    auto player = makePlayer(FixtureMovie::Index2997);
    ASSERT_TRUE(waitUntilReady(*player));
    // The statistics are compared with their value from before, so only the five steps asked below
    // are counted.
    const auto before = player->playbackStatistics().stepsCarriedOut;
    // The seek is not waited for: the steps are asked while it may still be under way, and must
    // count from frame 58, where it lands, and not from frame 0.
    player->seekToTime(frameTime(FixtureMovie::Index2997, 58), kCMTimeZero, kCMTimeZero);
    for (int i = 0; i < 4; ++i)
        player->currentItem()->stepByCount(1);
    player->currentItem()->stepByCount(-1);
    // Five calls count as five steps carried out, whether or not some are taken together. The sum
    // is 58 + 4 - 1, frame 61.
    ASSERT_TRUE(waitUntil([&] { return player->playbackStatistics().stepsCarriedOut == before + 5; }));
    // The count can be reached before the picture has been handed over on the main thread, so the
    // queue is drained before the frame is read.
    drainMainQueue();
    EXPECT_EQ(shownFrameIndex(*player), 61);
    EXPECT_EQ(player->currentTime(), frameTime(FixtureMovie::Index2997, 61));
}

TEST(PlayerStep, ASeekDropsTheStepsAskedBeforeIt)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    for (int i = 0; i < 20; ++i)
        player->currentItem()->stepByCount(1);
    // Had the twenty steps been kept and applied after the seek, the picture would be frame 100.
    // The short wait below gives such late steps time to show.
    ASSERT_EQ(seekAndWait(*player, frameTime(FixtureMovie::Index25, 80)), true);
    waitUntil([] { return false; }, 0.2);
    EXPECT_EQ(shownFrameIndex(*player), 80);
}

TEST(PlayerStep, StepsFollowTheRealFramesOfAVariableRate)
{
    // Frames 0 to 49 at 25 fps, 50 to 73 at 12 fps.
    const auto timeOf = [](int k) { return CMTimeMake(variableFrameRateTicks(k), kVariableFrameRateTimescale); };
    auto player = makePlayer(FixtureMovie::VariableFrameRate);
    ASSERT_TRUE(waitUntilReady(*player));
    ASSERT_EQ(seekAndWait(*player, timeOf(48)), true);
    // The time read after a step is the frame's, within the item's span (the movie's last frame
    // may begin after the length the file gives).
    const CMTime duration = player->currentItem()->duration();
    struct Step {
        NSInteger count;
        int frame;
    };
    // The frames add up from 48 as in the even-rate test, here with the change of rate between 49
    // and 50. The step of 30 from frame 49 would reach 79 and is cut at 73, the last frame; the
    // step of -2 then counts from 73.
    for (const Step& s : {Step{1, 49}, Step{1, 50}, Step{1, 51}, Step{-1, 50}, Step{-1, 49}, Step{3, 52}, Step{-4, 48},
                          Step{-3, 45}, Step{10, 55}, Step{-6, 49}, Step{30, 73}, Step{-2, 71}}) {
        SCOPED_TRACE(s.count);
        ASSERT_TRUE(stepAndWait(*player, s.count));
        EXPECT_EQ(shownFrameIndex(*player), s.frame);
        // The duration matters for a frame that begins after it: the picture is that frame, but
        // the time reads no later than the end of the item.
        EXPECT_EQ(player->currentTime(), CMTimeMinimum(timeOf(s.frame), duration));
    }
    // Exact seeks inside the long frames of the slow part land on them.
    ASSERT_EQ(seekAndWait(*player, CMTimeMake(variableFrameRateTicks(55) + 20, kVariableFrameRateTimescale)), true);
    // The seek went 20 ticks past the beginning of frame 55, which is still on screen then, as
    // frames last longer in the slow part.
    EXPECT_EQ(shownFrameIndex(*player), 55);
}

TEST(PlayerLoading, APictureWithWidePixelsIsShownAtItsDisplaySize)
{
    // Stored 720 x 576 with a 64:45 pixel aspect: shown 1024 x 576.
    auto player = makePlayer(FixtureMovie::Anamorphic);
    ASSERT_TRUE(waitUntilReady(*player));
    // 720 x 64 / 45 is 1024. The width comes from a ratio, so it is allowed half a pixel; the
    // height is not scaled and must match exactly.
    EXPECT_NEAR(player->currentItem()->presentationSize().width, 1024, 0.5);
    EXPECT_EQ(player->currentItem()->presentationSize().height, 576);
    ASSERT_EQ(seekAndWait(*player, frameTime(FixtureMovie::Anamorphic, 30)), true);
    const AVPlayerPicture picture = player->pictureFeed()->currentPicture();
    ASSERT_TRUE(picture.image);
    // The image itself has the display width, so whoever draws it has no pixel shape to correct.
    EXPECT_EQ(picture.image->width(), 1024u);
    EXPECT_EQ(picture.image->height(), 576u);
    EXPECT_EQ(frameIndexFromPixels(picture.image), 30);
}

TEST(PlayerLoading, ThePlayerShowsThePictureTheImageGeneratorGives)
{
    // Wide pixels, 10-bit, 4:2:2 and 4:4:4, HDR, unlabelled and variable-rate movies: the player
    // and a still grabbed at the same time show one picture, shape and colour alike.
    for (FixtureMovie movie : pictureFixtureMovies) {
        SCOPED_TRACE(fixtureName(movie));
        auto player = makePlayer(movie);
        ASSERT_TRUE(waitUntilReady(*player));
        const CMTime time = CMTimeMake(9, 10);
        ASSERT_EQ(seekAndWait(*player, time), true);
        waitUntil([] { return false; }, 0.1); // the picture reaches the main thread
        const AVPlayerPicture picture = player->pictureFeed()->currentPicture();
        ASSERT_TRUE(picture.image);

        // The generator writes here the time of the picture it really gave, which may be earlier
        // than the 0.9 s asked for.
        CMTime actual = kCMTimeInvalid;
        const CGImageRef still =
            MediaTest::imageAt(*MediaTest::exactGenerator(player->currentItem()->asset()), time, &actual);
        ASSERT_TRUE(still);
        // Both must have chosen the same frame, or the pixel comparison below would measure
        // movement and not colour.
        EXPECT_EQ(picture.presentationTime, actual);
        // These two are assertions because the loop reads both images with one index, up to the
        // size of the still.
        ASSERT_EQ(picture.image->width(), still->width());
        ASSERT_EQ(picture.image->height(), still->height());
        double difference = 0;
        const std::size_t count = still->width() * still->height();
        // The shifts pick the three low bytes of each pixel, and the top byte is left out. The
        // differences are added without their sign, so a channel too bright in one place cannot
        // cancel one too dark in another.
        for (std::size_t i = 0; i < count; ++i)
            for (int shift : {0, 8, 16})
                difference += std::abs(static_cast<int>((picture.image->pixels()[i] >> shift) & 0xff)
                                       - static_cast<int>((still->pixels()[i] >> shift) & 0xff));
        // The sum is divided by three channels per pixel, so the limit is a mean difference below
        // one level out of 255. For 320 x 240 pixels that is a sum below 230400; small rounding
        // differences pass, a shift of the whole picture does not.
        EXPECT_LT(difference / (3.0 * static_cast<double>(count)), 1.0);
    }
}
