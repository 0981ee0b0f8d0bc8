// Playback: the end of the movie, pauses, seeks while playing, rates (fast, backward), rate and
// volume announcements, periodic time observers, sound-only files. Facts are checked in movie
// time and frame indices, never against the wall clock.

#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "tests/Player/PlayerTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OrbelTest;
using namespace PlayerTest;

namespace {

// The frame indices of the pictures the feed hands to the main thread, in order.
struct PictureLog {
    // The log keeps its own reference to the feed, because the destructor needs it again to remove
    // the handler with the token given at registration.
    explicit PictureLog(const AVPlayer& player) : feed(player.pictureFeed())
    {
        // The handler captures this, so a log must stay where it was built until its destructor
        // has removed the handler. The tests declare it after the player, so it goes before the
        // player does.
        token = feed->addPictureHandler([this](const AVPlayerPicture& p) {
            // One call adds one entry to frames and one to times, so the same index in both
            // describes the same picture. The variable rate test relies on this pairing.
            frames.push_back(frameIndexFromPixels(p.image));
            times.push_back(p.presentationTime);
        });
    }
    ~PictureLog() { feed->removePictureHandler(token); }
    AVPlayerPictureFeedRef feed;
    std::shared_ptr<NSObject> token;
    std::vector<int> frames;
    std::vector<CMTime> times;
};

struct ObserverLog {
    // Neither vector has a lock: the log suits observers called on the main queue. An observer
    // with a queue of its own needs a guarded vector, as in
    // EachObserverFollowsItsOwnIntervalAndQueue.
    std::vector<CMTime> times;
    std::vector<bool> onMain;
    // The returned function writes into this log through its address, so the log has to stay in
    // place as long as calls can come.
    std::function<void(const CMTime&)> block()
    {
        return [this](const CMTime& t) {
            times.push_back(t);
            onMain.push_back(dispatch_is_main_thread());
        };
    }
};

// A repeated frame counts as a failure too: 105, 106, 106 is refused at its second pair. An empty
// or one-entry vector passes, which is why the callers also assert that pictures came.
bool isStrictlyIncreasing(const std::vector<int>& v)
{
    return std::adjacent_find(v.begin(), v.end(), [](int a, int b) { return a >= b; }) == v.end();
}

} // namespace

TEST(PlayerPlayback, PlayingToTheEndPausesThenPostsTheEndOnce)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    // At 25 frames per second 4.2 s is frame 105, which leaves frames 106 to 124 to play. The
    // picture log is made after this seek, so frame 105 itself is not expected in it.
    ASSERT_EQ(seekAndWait(*player, seconds(4.2)), true);
    EventLog log;
    log.observe(player.get(), "rate");
    PictureLog pictures(*player);
    ASSERT_TRUE(playUntilEnd(*player, log));
    // The condition is never true, so this lets the whole half second pass, and its result is of
    // no interest. A second end or a late rate change would then show in the exact list compared
    // next.
    waitUntil([] { return false; }, 0.5); // nothing more comes
    // The order matters as much as the contents: whoever handles the end notification finds the
    // rate already at 0.
    EXPECT_EQ(log.events(), (std::vector<std::string>{"rate=1", "rate=0", kEnd}));
    EXPECT_EQ(log.onMainThread(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(player->rate(), 0.0f);
    // The time goes on to the end of the last frame, 5 s, and does not stay at 4.96 s, where frame
    // 124 begins.
    EXPECT_EQ(player->currentTime(), player->currentItem()->duration());
    ASSERT_FALSE(pictures.frames.empty());
    EXPECT_TRUE(isStrictlyIncreasing(pictures.frames));
    EXPECT_GT(pictures.frames.front(), 105);
    EXPECT_EQ(pictures.frames.back(), 124);
    EXPECT_EQ(shownFrameIndex(*player), 124);
}

TEST(PlayerPlayback, PlayingAtTheEndEndsAgainAndASeekBackPlaysOn)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    // The player already stands at the duration, so play has nothing left to show. It must still
    // go through the full sequence of starting, pausing and posting the end, and not stay at rate
    // 1.
    ASSERT_EQ(seekAndWait(*player, player->currentItem()->duration()), true);
    EventLog log;
    log.observe(player.get(), "rate");
    ASSERT_TRUE(playUntilEnd(*player, log));
    EXPECT_EQ(log.events(), (std::vector<std::string>{"rate=1", "rate=0", kEnd}));
    // What the movie player does at the end: back to the start, exactly; then play again.
    ASSERT_EQ(seekAndWait(*player, kCMTimeZero), true);
    EXPECT_EQ(shownFrameIndex(*player), 0);
    player->play();
    ASSERT_TRUE(waitUntil([&] { return player->currentTime() > seconds(0.2); }));
    player->pause();
    // The one end counted is that of the first playback. Seeking back and playing to 0.2 s must
    // not post another.
    EXPECT_EQ(log.count(kEnd), 1u);
}

TEST(PlayerPlayback, APauseHoldsTheTimeAndTheNextStepGoesOnFromThePictureShown)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    PictureLog pictures(*player);
    player->play();
    // Waiting for pictures and not for a time makes sure that playback has really shown something
    // before the pause.
    ASSERT_TRUE(waitUntil([&] { return pictures.frames.size() >= 5; }));
    player->pause();
    const CMTime paused = player->currentTime();
    EXPECT_GT(paused, kCMTimeZero);
    waitUntil([] { return false; }, 0.3);
    EXPECT_EQ(player->currentTime(), paused);
    const int shown = shownFrameIndex(*player);
    // Five pictures in rising order end on index 4 at the lowest. The check also keeps the step
    // back below clear of the start of the movie, where it would be cut short.
    ASSERT_GE(shown, 4);
    ASSERT_TRUE(stepAndWait(*player, 1));
    // The step counts from the picture on screen. Had the pause left the clock in another frame
    // than the one shown, this would land one frame or more away from shown + 1.
    EXPECT_EQ(shownFrameIndex(*player), shown + 1);
    ASSERT_TRUE(stepAndWait(*player, -1));
    EXPECT_EQ(shownFrameIndex(*player), shown);
}

TEST(PlayerPlayback, ASeekWhilePlayingGoesOnPlayingFromTheNewPlace)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    EventLog log;
    // Here the end notification is observed by hand, before play, because the test waits for the
    // end itself and does not go through playUntilEnd.
    log.observeNotification(AVPlayerItemDidPlayToEndTimeNotification, player->currentItem().get());
    PictureLog pictures(*player);
    player->play();
    ASSERT_TRUE(waitUntil([&] { return pictures.frames.size() >= 3; }));
    ASSERT_EQ(seekAndWait(*player, frameTime(FixtureMovie::Index25, 110)), true);
    // The picture of the seek is expected in the log by now, so its entry is the last one and its
    // index is afterSeek - 1.
    const std::size_t afterSeek = pictures.frames.size();
    // The seek must leave the rate alone: no second play call follows, and the wait for the end
    // below depends on playback going on.
    EXPECT_EQ(player->rate(), 1.0f);
    ASSERT_TRUE(waitUntil([&] { return log.count(kEnd) == 1; }));
    // Starting one entry early takes in the picture the seek landed on. With 8 entries logged
    // after the seek, the copy starts at index 7, which must hold frame 110. What was played
    // before the seek is left out, since it would not tell anything about the order after it.
    const std::vector<int> later(pictures.frames.begin() + static_cast<std::ptrdiff_t>(afterSeek) - 1,
                                 pictures.frames.end());
    EXPECT_EQ(later.front(), 110);
    EXPECT_TRUE(isStrictlyIncreasing(later));
    EXPECT_EQ(later.back(), 124);
}

TEST(PlayerPlayback, AFastRatePlaysForwardToTheEnd)
{
    auto player = makePlayer(FixtureMovie::Index2997);
    ASSERT_TRUE(waitUntilReady(*player));
    // At 30000/1001 frames per second 3 s falls in frame 89, so about 60 frames remain. At double
    // rate the test asks only for rising order and the last frame, as pictures may be left out on
    // the way.
    ASSERT_EQ(seekAndWait(*player, seconds(3)), true);
    PictureLog pictures(*player);
    ASSERT_TRUE(playToEnd(*player, 2.0f));
    EXPECT_TRUE(isStrictlyIncreasing(pictures.frames));
    ASSERT_FALSE(pictures.frames.empty());
    EXPECT_EQ(pictures.frames.back(), 149);
    EXPECT_EQ(player->rate(), 0.0f);
}

TEST(PlayerPlayback, ABackwardRatePlaysBackToTheStartAndPausesWithoutTheEndNotification)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    ASSERT_EQ(seekAndWait(*player, frameTime(FixtureMovie::Index25, 30)), true);
    EventLog log;
    log.observe(player.get(), "rate");
    // The end notification is observed so that its absence can be checked: had it come, the exact
    // list of events below would hold one entry more.
    log.observeNotification(AVPlayerItemDidPlayToEndTimeNotification, player->currentItem().get());
    PictureLog pictures(*player);
    player->setRate(-2.0f);
    ASSERT_TRUE(waitUntil([&] { return log.count("rate=0") == 1; }));
    // The pause has been seen, but a notification could still follow it. This leaves time for one
    // to arrive before the events are compared.
    waitUntil([] { return false; }, 0.3);
    EXPECT_EQ(log.events(), (std::vector<std::string>{"rate=-2", "rate=0"}));
    EXPECT_EQ(player->currentTime(), kCMTimeZero);
    ASSERT_FALSE(pictures.frames.empty());
    // Reversing the log lets the same helper check a falling order: 28, 26, 0 becomes 0, 26, 28,
    // and a repeated frame still fails.
    std::vector<int> reversed(pictures.frames.rbegin(), pictures.frames.rend());
    EXPECT_TRUE(isStrictlyIncreasing(reversed));
    EXPECT_EQ(pictures.frames.back(), 0);
}

TEST(PlayerPlayback, RatesThatAreNoNumbersAreKeptButNothingMoves)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    ASSERT_EQ(seekAndWait(*player, seconds(1)), true);
    // Each assignment replaces the one before, so the rate needs no reset between rounds, and the
    // time must still be 1 s after all three.
    for (float rate : {std::nanf(""), INFINITY, -INFINITY}) {
        player->setRate(rate);
        waitUntil([] { return false; }, 0.2);
        EXPECT_EQ(player->currentTime(), seconds(1));
        // NaN is not equal even to itself, so EXPECT_EQ could not pass for it.
        if (std::isnan(rate))
            EXPECT_TRUE(std::isnan(player->rate()));
        else
            EXPECT_EQ(player->rate(), rate);
    }
}

TEST(PlayerProperties, RateAndVolumeAreAnnouncedAtEveryAssignmentOnTheAssigningThread)
{
    // Nothing waits for the movie to load: both properties can be set and are announced before the
    // item is ready.
    auto player = makePlayer(FixtureMovie::Index25);
    EventLog log;
    log.observe(player.get(), "rate");
    log.observe(player.get(), "volume");
    EXPECT_EQ(player->volume(), 1.0f);
    player->setVolume(0.5f);
    player->setVolume(0.5f);
    player->setVolume(1.5f); // clamped
    player->setVolume(-2.0f);
    // The volume stays at the 0 of the line before, yet the assignment is announced, which gives
    // the second volume=0 in the list.
    player->setVolume(std::nanf("")); // left as it is
    player->setRate(0.0f);
    // The flag is shared and copied into the block, so it still exists if the wait below gives up
    // before the block has run.
    auto done = std::make_shared<std::atomic<bool>>(false);
    dispatch_async(dispatch_get_global_queue(QOS_CLASS_USER_INITIATED, 0), [player, done] {
        player->setRate(0.5f);
        done->store(true);
    });
    // Waiting here fixes the order of the events: the pause must come after the rate set on the
    // other thread, or the last two entries could change places.
    ASSERT_TRUE(waitUntil([&] { return done->load(); }));
    player->pause();
    // Eight assignments give eight events, including the repeated 0.5, the NaN and the rate of 0
    // that was already 0. Values are announced after clamping: 1.5 reads 1 and -2 reads 0.
    EXPECT_EQ(log.events(),
              (std::vector<std::string>{"volume=0.5", "volume=0.5", "volume=1", "volume=0", "volume=0", "rate=0",
                                        "rate=0.5", "rate=0"}));
    // The single false stands at the seventh place, that of rate=0.5, the one assignment made from
    // the global queue.
    EXPECT_EQ(log.onMainThread(), (std::vector<bool>{true, true, true, true, true, true, false, true}));
    EXPECT_EQ(player->volume(), 0.0f);
}

TEST(PlayerTimeObserver, IsCalledAbout25TimesPerSecondOfMovieAfterSeeksAndWhenPlaybackStartsAndStops)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    ObserverLog observed;
    auto token = player->addPeriodicTimeObserverForInterval(CMTimeMake(1, 25), nullptr, observed.block());
    ASSERT_TRUE(token);
    // Draining first gives a call queued at registration the chance to run; without it the empty
    // log would prove nothing.
    drainMainQueue();
    EXPECT_TRUE(observed.times.empty()); // nothing at registration

    // After a completed seek: once, with the time of the seek.
    ASSERT_EQ(seekAndWait(*player, seconds(3)), true);
    ASSERT_EQ(observed.times.size(), 1u);
    EXPECT_EQ(observed.times[0], seconds(3));

    // Playing the last two seconds: a call when playback starts, calls while playing, one when
    // it stops at the end.
    observed.times.clear();
    ASSERT_TRUE(playToEnd(*player));
    drainMainQueue();
    ASSERT_GE(observed.times.size(), 3u);
    EXPECT_EQ(observed.times.front(), seconds(3));
    EXPECT_EQ(observed.times.back(), CMTimeMake(5, 1));
    // At most one call in each 1/25 s of the movie (so at most 51 here), each in a later one
    // than the call before: a player that wakes late reports the boundaries it crossed once,
    // and one that wakes on time reports each.
    std::vector<int> intervals;
    // The integer division gives the number of the 1/25 s interval a time lies in: 3 s gives 75,
    // 3.05 s gives 76 and 5 s gives 125. From 75 to 125 there are 51 numbers, and two calls in one
    // interval would repeat a number and fail the check.
    for (const CMTime& time : observed.times)
        intervals.push_back(static_cast<int>(time.value * 25 / time.timescale));
    EXPECT_TRUE(isStrictlyIncreasing(intervals));
    EXPECT_TRUE(std::all_of(observed.onMain.begin(), observed.onMain.end(), [](bool b) { return b; }));

    // Removed: never called again.
    player->removeTimeObserver(token);
    // The log is cleared after the removal, and the lines below repeat each occasion that brought
    // calls before: a seek, a start, playing and a stop.
    observed.times.clear();
    ASSERT_EQ(seekAndWait(*player, seconds(1)), true);
    player->play();
    waitUntil([&] { return player->currentTime() > seconds(1.4); });
    player->pause();
    drainMainQueue();
    EXPECT_TRUE(observed.times.empty());
}

TEST(PlayerTimeObserver, EachObserverFollowsItsOwnIntervalAndQueue)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    // The seek comes before the observers are added, so the call that follows a completed seek is
    // not in their counts.
    ASSERT_EQ(seekAndWait(*player, seconds(2.5)), true);
    ObserverLog fine;
    ObserverLog coarse;
    // The third observer writes from its own queue while the main thread reads the size, so both
    // sides take this lock.
    std::mutex mutex;
    std::vector<CMTime> background;
    auto queue = dispatch_queue_create("player.tests.observer");
    auto a = player->addPeriodicTimeObserverForInterval(CMTimeMake(1, 25), nullptr, fine.block());
    auto b = player->addPeriodicTimeObserverForInterval(CMTimeMake(1, 1), nullptr, coarse.block());
    auto c = player->addPeriodicTimeObserverForInterval(CMTimeMake(1, 2), queue, [&](const CMTime& t) {
        EXPECT_FALSE(dispatch_is_main_thread());
        std::lock_guard lock(mutex);
        background.push_back(t);
    });
    EXPECT_EQ(c->queue(), queue);
    // Passing no queue means the main queue, and the token says so.
    EXPECT_EQ(a->queue(), dispatch_get_main_queue());
    ASSERT_TRUE(playToEnd(*player));
    drainMainQueue();
    // 2.5 s of movie: whole seconds 3, 4 and 5 (the stop) plus the start.
    EXPECT_GE(coarse.times.size(), 3u);
    // The expected calls are at 2.5, 3, 4 and 5 s, which makes four; the bounds leave one to spare
    // on either side.
    EXPECT_LE(coarse.times.size(), 5u);
    EXPECT_GT(fine.times.size(), 2 * coarse.times.size());
    // The lock is taken anew at each try and released in between, so the observer can add its
    // times. The result is not checked here, as the count below fails if too few came.
    waitUntil([&] {
        std::lock_guard lock(mutex);
        return background.size() >= 4;
    });
    // Removing comes first, so that no new call is asked for while the next line waits for those
    // already on the queue.
    player->removeTimeObserver(c);
    dispatch_sync(queue, [] {}); // a call under way has ended
    // The lock is taken only after the queue has been waited for. Held earlier, it would block a
    // call waiting for it, and dispatch_sync would never return.
    std::lock_guard lock(mutex);
    // Half-second steps from 2.5 to 5 s make six times, counting the start and the stop; the
    // bounds allow two either way.
    EXPECT_GE(background.size(), 4u);
    EXPECT_LE(background.size(), 8u);
}

TEST(PlayerTimeObserver, IntervalsThatAreNotPositiveNumbersInstallNothing)
{
    auto player = makePlayer(FixtureMovie::Index25);
    for (const CMTime& interval : {kCMTimeZero, CMTimeMake(-1, 25), kCMTimeInvalid, kCMTimeIndefinite,
                                   kCMTimePositiveInfinity, CMTimeMake(1, 0)})
        EXPECT_EQ(player->addPeriodicTimeObserverForInterval(interval, nullptr, [](const CMTime&) {}), nullptr);
    EXPECT_EQ(player->addPeriodicTimeObserverForInterval(CMTimeMake(1, 25), nullptr, nullptr), nullptr);
    // Removing what is not one of its observers is ignored.
    player->removeTimeObserver(nullptr);
    player->removeTimeObserver(std::make_shared<NSObject>());
    auto other = makePlayer(FixtureMovie::Index25);
    int calls = 0;
    auto token = other->addPeriodicTimeObserverForInterval(CMTimeMake(1, 25), nullptr, [&](const CMTime&) { ++calls; });
    // The token belongs to the other player, so this removal must leave it installed there. The
    // seek below proves it: a completed seek makes exactly one call.
    player->removeTimeObserver(token);
    ASSERT_TRUE(waitUntilReady(*other));
    ASSERT_EQ(seekAndWait(*other, seconds(1)), true);
    EXPECT_EQ(calls, 1);
}

TEST(PlayerSound, ASoundOnlyFilePlaysAndEnds)
{
    for (FixtureMovie movie : {FixtureMovie::AudioOnly, FixtureMovie::CoverArt}) {
        SCOPED_TRACE(fixtureName(movie));
        auto player = makePlayer(movie);
        ASSERT_TRUE(waitUntilReady(*player));
        auto item = player->currentItem();
        // A width of 0 is expected of both files, so neither may report a picture size.
        EXPECT_EQ(item->presentationSize().width, 0);
        EXPECT_TRUE(CMTIME_IS_NUMERIC(item->duration()));
        ASSERT_EQ(seekAndWait(*player, CMTimeMake(2, 1)), true);
        EXPECT_EQ(player->currentTime(), CMTimeMake(2, 1));
        item->stepByCount(1); // no pictures: nothing to step through
        EventLog log;
        log.observe(player.get(), "rate");
        ASSERT_TRUE(playUntilEnd(*player, log));
        EXPECT_EQ(log.events(), (std::vector<std::string>{"rate=1", "rate=0", kEnd}));
        EXPECT_EQ(player->currentTime(), item->duration());
        // Even after a whole playback the feed has handed out no picture.
        EXPECT_EQ(player->pictureFeed()->currentPicture().image, nullptr);
    }
}

TEST(PlayerPlayback, ACutShortMoviePlaysToItsClaimedEnd)
{
    auto player = makePlayer(FixtureMovie::Truncated);
    ASSERT_TRUE(waitUntilReady(*player));
    // The second half cannot be read: the seek still completes, on the last picture there is.
    ASSERT_EQ(seekAndWait(*player, seconds(4)), true);
    const int last = shownFrameIndex(*player);
    EXPECT_GT(last, 0);
    // The picture shown must lie short of the place asked for, since the pictures there cannot be
    // read, and the test does not fix which one is the last readable.
    EXPECT_LT(last, 100);
    ASSERT_TRUE(playToEnd(*player));
    // The clock runs on over the part without pictures up to the length the file claims, and the
    // end is posted there.
    EXPECT_EQ(player->currentTime(), player->currentItem()->duration());
}

TEST(PlayerPlayback, AVariableRateMoviePlaysItsFramesInOrderAcrossTheChange)
{
    auto player = makePlayer(FixtureMovie::VariableFrameRate);
    ASSERT_TRUE(waitUntilReady(*player));
    const auto timeOf = [](int k) { return CMTimeMake(variableFrameRateTicks(k), kVariableFrameRateTimescale); };
    // Frame 45 lies five frames before the rate changes at frame 50, so the playback logged below
    // crosses the change.
    ASSERT_EQ(seekAndWait(*player, timeOf(45)), true);
    PictureLog pictures(*player);
    ASSERT_TRUE(playToEnd(*player));
    EXPECT_TRUE(isStrictlyIncreasing(pictures.frames));
    ASSERT_FALSE(pictures.frames.empty());
    // The end shows the frame shown at the item's length (the file's last frame may begin after
    // the length it gives).
    int last = 0;
    const int frames = fixtureFacts(FixtureMovie::VariableFrameRate).frameCount;
    // This finds the last frame that begins no later than the item's length. With frames beginning
    // at 0, 1 and 2 s and a length of 1.5 s it stops at frame 1. The first condition keeps it
    // inside the file when all frames begin in time.
    while (last + 1 < frames && timeOf(last + 1) <= player->currentItem()->duration())
        ++last;
    EXPECT_EQ(pictures.frames.back(), last);
    // Each picture arrives with its own time.
    for (std::size_t i = 0; i < pictures.frames.size(); ++i)
        EXPECT_EQ(pictures.times[i], timeOf(pictures.frames[i])) << pictures.frames[i];
}
