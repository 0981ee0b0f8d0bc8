// The movie player: the user's rate against the platform rate, the temporary pause, the clip
// rules, seeks and frame steps, the progress, and the end of the movie.

#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "tests/Movie/MovieTestSupport.h"
#include "tests/Player/PlayerTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace OrbelTest;
using namespace MovieTest;
using PlayerTest::frameTime;
using PlayerTest::shownFrameIndex;
using PlayerTest::waitUntil;

namespace {

// The player of a fixture movie whose item has loaded.
std::shared_ptr<MoviePlayer> readyPlayer(FixtureMovie fixture)
{
    auto player = makeMovie(fixture)->player();
    EXPECT_TRUE(PlayerTest::waitUntilReady(*player->avplayer()));
    return player;
}

} // namespace

TEST(MoviePlayer, ANewPlayerIsPausedWithTheWholeMovieAsItsClip)
{
    const auto player = readyPlayer(FixtureMovie::Index25);
    EXPECT_FALSE(player->playing());
    EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_EQ(player->userRate(), 1.0f);
    EXPECT_EQ(player->userVolume(), 1.0f);
    EXPECT_EQ(player->clipStart(), kCMTimeZero);
    EXPECT_EQ(player->clipEnd(), makeTime(5.0));
    EXPECT_EQ(player->clipDuration(), player->movie()->duration());
    EXPECT_EQ(player->duration(), makeTime(5.0));
    EXPECT_EQ(player->currentTime(), kCMTimeZero);
}

TEST(MoviePlayer, TheUserRateWaitsForPlayWhilePausedAndAppliesAtOnceWhilePlaying)
{
    const auto player = readyPlayer(FixtureMovie::Index25);
    struct Step {
        const char* what;
        std::function<void(MoviePlayer&)> action;
        float rate;
    };
    // The steps share one player, so each starts from the state the one before left. The first
    // playPause gives 0.5 because the user rate set two steps earlier outlives the pause. With a
    // user rate of 0, play leaves the player not playing.
    const Step steps[] = {
        {"user rate 2 while paused", [](MoviePlayer& p) { p.setUserRate(2); }, 0},
        {"play", [](MoviePlayer& p) { p.play(); }, 2},
        {"user rate 0.5 while playing", [](MoviePlayer& p) { p.setUserRate(0.5f); }, 0.5f},
        {"pause", [](MoviePlayer& p) { p.pause(); }, 0},
        {"playPause while paused", [](MoviePlayer& p) { p.playPause(); }, 0.5f},
        {"playPause while playing", [](MoviePlayer& p) { p.playPause(); }, 0},
        {"user rate 0, then play",
         [](MoviePlayer& p) {
             p.setUserRate(0);
             p.play();
         },
         0},
        {"backward", [](MoviePlayer& p) { p.avplayer()->setRate(-1); }, -1},
        {"playPause while backward", [](MoviePlayer& p) { p.playPause(); }, 0},
    };
    for (const Step& step : steps) {
        step.action(*player);
        EXPECT_EQ(player->rate(), step.rate) << step.what;
        // Playing means a platform rate other than zero, so -1 counts as playing, and the
        // playPause that follows stops it instead of turning it forward.
        EXPECT_EQ(player->playing(), step.rate != 0) << step.what;
    }
    player->setUserVolume(0.25f);
    EXPECT_EQ(player->userVolume(), 0.25f);
    EXPECT_EQ(player->avplayer()->volume(), 0.25f);
}

TEST(MoviePlayer, ATemporaryPauseResumesOnlyWhatWasPlaying)
{
    const auto player = readyPlayer(FixtureMovie::Index25);
    // Nothing was playing, so there is nothing to resume: the temporaryPlay after it must not
    // start the player.
    player->temporaryPause();
    player->temporaryPlay();
    EXPECT_FALSE(player->playing());
    player->setUserRate(1.5f);
    player->play();
    player->temporaryPause();
    EXPECT_FALSE(player->playing());
    player->temporaryPlay();
    // It resumes at 1.5, the rate before the pause, and not at the normal rate of 1.
    EXPECT_EQ(player->rate(), 1.5f);
    player->pause();
}

TEST(MoviePlayer, ClipEndsMayNotCrossAndEveryAssignmentPosts)
{
    const auto player = readyPlayer(FixtureMovie::Index25);
    // Counts the posts that have this movie as their object. The count is not reset between steps,
    // so the last column of the table is a running total.
    NotificationCounter posts(MovieDidChangeClipNotification, *player->movie());
    struct Step {
        const char* what;
        std::function<void(MoviePlayer&)> action;
        double start, end;
        int posts;
    };
    // Each step works on the range the one before left. With the clip at 1-3, a start of 3.5 or an
    // end of 0.5 would cross the other end: the range stays as it was and nothing is posted, so
    // the total stays 2. A start equal to the end is allowed and gives the empty clip 3-3. Values
    // outside the movie, such as 9 or -1, are kept without clamping, and assigning the same range
    // again still posts.
    const Step steps[] = {
        {"start at 1", [](MoviePlayer& p) { p.setClipStart(makeTime(1.0)); }, 1, 5, 1},
        {"end at 3", [](MoviePlayer& p) { p.setClipEnd(makeTime(3.0)); }, 1, 3, 2},
        {"start after the end", [](MoviePlayer& p) { p.setClipStart(makeTime(3.5)); }, 1, 3, 2},
        {"end before the start", [](MoviePlayer& p) { p.setClipEnd(makeTime(0.5)); }, 1, 3, 2},
        {"start at the end", [](MoviePlayer& p) { p.setClipStart(makeTime(3.0)); }, 3, 3, 3},
        {"end past the movie", [](MoviePlayer& p) { p.setClipEnd(makeTime(9.0)); }, 3, 9, 4},
        {"start before zero", [](MoviePlayer& p) { p.setClipStart(makeTime(-1.0)); }, -1, 9, 5},
        {"the same range again", [](MoviePlayer& p) { p.setClipRange(p.clipRange()); }, -1, 9, 6},
    };
    for (const Step& step : steps) {
        step.action(*player);
        EXPECT_EQ(CMTimeGetSeconds(player->clipStart()), step.start) << step.what;
        EXPECT_EQ(CMTimeGetSeconds(player->clipEnd()), step.end) << step.what;
        EXPECT_EQ(posts.count, step.posts) << step.what;
    }
}

TEST(MoviePlayer, SeeksAndStepsMoveThePictureAndLeaveTheRate)
{
    const auto player = readyPlayer(FixtureMovie::Index25);
    const AVPlayer& avplayer = *player->avplayer();
    // Seeks finish later than the call that starts them, so the picture is polled until frame k is
    // on show. Every step below waits for its picture first, because the frame steps count from
    // where the player stands.
    auto shows = [&](int k) { return waitUntil([&] { return shownFrameIndex(avplayer) == k; }); };
    player->seekToAccurateTime(frameTime(FixtureMovie::Index25, 10));
    ASSERT_TRUE(shows(10));
    player->seekToNextFrame();
    ASSERT_TRUE(shows(11));
    player->seekToPreviousFrame();
    ASSERT_TRUE(shows(10));
    player->stepByCount(5);
    ASSERT_TRUE(shows(15));
    EXPECT_EQ(player->rate(), 0.0f);
    // A clip from frame 20 to frame 40, so that the clip's ends differ from the movie's ends and
    // the four seeks below cannot be mistaken for each other.
    player->setClipRange(
        CMTimeRangeFromTimeToTime(frameTime(FixtureMovie::Index25, 20), frameTime(FixtureMovie::Index25, 40)));
    player->seekToClipEnd();
    ASSERT_TRUE(shows(40));
    player->seekToClipStart();
    ASSERT_TRUE(shows(20));
    // Goes past the clip to the last frame of the movie: 5 seconds at 25 frames a second are 125
    // frames, numbered 0 to 124.
    player->seekToEnd();
    ASSERT_TRUE(shows(124));
    player->seekToStart();
    ASSERT_TRUE(shows(0));
    EXPECT_EQ(player->rate(), 0.0f);
    // An inaccurate seek may stop at a frame close by: asked for 97, it shows 100.
    player->seekToInaccurateTime(frameTime(FixtureMovie::Index25, 97));
    ASSERT_TRUE(shows(100));
}

TEST(MoviePlayer, ProgressIsTheExactRatioOfTimes)
{
    const auto player = readyPlayer(FixtureMovie::Index2997);
    EXPECT_EQ(player->currentProgress(), 0.0);
    // A nanosecond time scale: value times time scale exceeds 64 bits.
    player->seekToAccurateTime(CMTimeMake(2502500000, 1000000000));
    EXPECT_DOUBLE_EQ(player->currentProgress(), 0.5);
    player->seekToEnd();
    EXPECT_DOUBLE_EQ(player->currentProgress(), 1.0);
}

namespace {

class RateRecorder : public MoviePlayerObserver {
public:
    std::vector<float> rates;
    void moviePlayerRateDidChange(MoviePlayer&, float rate) override { rates.push_back(rate); }
};

} // namespace

TEST(MoviePlayer, AtTheEndThePlayerPausesAtZeroPastAnyClip)
{
    const auto player = readyPlayer(FixtureMovie::Index25);
    // The clip ends at 2 seconds and playback starts at 4.6, outside it. The player must run to
    // the end of the movie and return to 0, not to the clip's start at 1.
    player->setClipRange(CMTimeRangeFromTimeToTime(makeTime(1.0), makeTime(2.0)));
    PlayerTest::EventLog log;
    log.observeNotification(AVPlayerItemDidPlayToEndTimeNotification, player->avplayer()->currentItem().get());
    RateRecorder recorder;
    // From 4.6 to 5 seconds at rate 2 takes about 0.2 seconds of real time, which keeps the test
    // short.
    player->seekToAccurateTime(makeTime(4.6));
    player->setUserRate(2);
    // Registered after the user rate is set and just before play, so that the recorder hears
    // playback start and stop and nothing earlier.
    player->addObserver(&recorder, MoviePlayerOptions::Rate);
    player->play();
    ASSERT_TRUE(waitUntil([&] { return log.count(PlayerTest::kEnd) == 1; }));
    // Lets work already waiting on the main queue run, so that the player's own answer to the end
    // is done before its state is read.
    PlayerTest::drainMainQueue();
    EXPECT_FALSE(player->playing());
    EXPECT_EQ(player->currentTime(), kCMTimeZero);
    EXPECT_TRUE(waitUntil([&] { return shownFrameIndex(*player->avplayer()) == 0; }));
    // 2 from play and one 0 from the pause. A second 0, or a restart during the return to zero,
    // would make the list longer.
    EXPECT_EQ(recorder.rates, (std::vector<float>{2, 0}));
    EXPECT_EQ(log.count(PlayerTest::kEnd), 1u);
    player->removeObserver(&recorder, MoviePlayerOptions::Rate);
}

TEST(MoviePlayer, ThePictureFeedReachesTheViewThroughThePlayer)
{
    const auto player = readyPlayer(FixtureMovie::Rotated90);
    std::vector<int> shown;
    // The handler writes to a local vector by reference, so its token must be removed before the
    // vector goes away.
    const auto token = player->addPictureHandler(
        [&](const AVPlayerPicture& picture) { shown.push_back(frameIndexFromPixels(picture.image)); });
    player->seekToAccurateTime(frameTime(FixtureMovie::Rotated90, 33));
    // Pictures from before the seek may come first, so the last one is compared and not the first.
    ASSERT_TRUE(waitUntil([&] { return !shown.empty() && shown.back() == 33; }));
    EXPECT_EQ(frameIndexFromPixels(player->currentPicture().image), 33);
    player->removePictureHandler(token);
    const std::size_t before = shown.size();
    player->seekToAccurateTime(frameTime(FixtureMovie::Rotated90, 50));
    // The new picture is awaited through currentPicture, which works without a handler. Once frame
    // 50 is there, an unchanged size of the list shows that the removed handler was passed by;
    // checking sooner would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return frameIndexFromPixels(player->currentPicture().image) == 50; }));
    EXPECT_EQ(shown.size(), before);
    // Pictures come as stored; the transform turns them upright as the file asks.
    const CGAffineTransform t = player->pictureTransform();
    EXPECT_TRUE(CGAffineTransformEqualToTransform(t, player->movie()->naturalTransform()));
    // The turn changes 320x240 into 240x320. It may also move the rectangle, so the origin is left
    // out and the sizes alone are compared.
    const CGRect shownRect = CGRectApplyAffineTransform(CGRectMake(0, 0, 320, 240), t);
    EXPECT_EQ(CGSizeMake(std::abs(shownRect.size.width), std::abs(shownRect.size.height)), CGSizeMake(240, 320));
}

TEST(MoviePlayer, ASoundOnlyMoviePlaysToItsEndAndComesBackToZero)
{
    const auto player = readyPlayer(FixtureMovie::AudioOnly);
    EXPECT_TRUE(player->movie()->playable());
    EXPECT_EQ(player->movie()->resolution(), CGSizeZero);
    PlayerTest::EventLog log;
    log.observeNotification(AVPlayerItemDidPlayToEndTimeNotification, player->avplayer()->currentItem().get());
    player->seekToAccurateTime(makeTime(2.7));
    player->play();
    ASSERT_TRUE(waitUntil([&] { return log.count(PlayerTest::kEnd) == 1; }));
    PlayerTest::drainMainQueue();
    EXPECT_FALSE(player->playing());
    EXPECT_EQ(player->currentTime(), kCMTimeZero);
    // The end and the return to zero are handled without a picture ever being there, so code that
    // reads the current picture must accept a null image.
    EXPECT_EQ(player->currentPicture().image, nullptr);
}
