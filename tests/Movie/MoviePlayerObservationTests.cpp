// Observers of the movie player: what each option tells, no call at registration, re-announcing,
// weak observers, and the periodic time reports that run only while someone watches the time.

#include "OrbelFoundation/Core/Sources/KVO/KVODispatcher.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "tests/Movie/MovieTestSupport.h"
#include "tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace OrbelTest;
using namespace MovieTest;
using PlayerTest::waitUntil;

namespace {

// Records what it is told as "time", "rate=2", "userRate=2", "volume=0.5", "clip=1-5".
class Recorder : public MoviePlayerObserver {
public:
    std::vector<std::string> events;
    // The text "time" carries no value, so the reported times are kept here, one for each "time"
    // event in order of arrival.
    std::vector<CMTime> times;
    // Starts true and can only fall: one event off the main thread makes it false for good. With
    // no events it stays true, so a test must also check that events came.
    bool allOnMainThread = true;

    void moviePlayerTimeDidChange(MoviePlayer&, const CMTime& time) override
    {
        times.push_back(time);
        record("time");
    }
    void moviePlayerRateDidChange(MoviePlayer&, float rate) override { record("rate=" + number(rate)); }
    void moviePlayerUserRateDidChange(MoviePlayer&, float rate) override { record("userRate=" + number(rate)); }
    void moviePlayerUserVolumeDidChange(MoviePlayer&, float volume) override { record("volume=" + number(volume)); }
    void moviePlayerClipRangeDidChange(MoviePlayer&, const CMTimeRange& range) override
    {
        // The second number is the end of the range, not its length: start 1 with duration 4 gives
        // "clip=1-5".
        record("clip=" + number(CMTimeGetSeconds(range.start)) + "-"
               + number(CMTimeGetSeconds(CMTimeRangeGetEnd(range))));
    }

private:
    // Stream output drops trailing zeros, so 2.0f becomes "2" and 0.5f becomes "0.5";
    // std::to_string would give "2.000000" and break the expected strings.
    static std::string number(double value)
    {
        std::ostringstream out;
        out << value;
        return out.str();
    }
    void record(const std::string& event)
    {
        events.push_back(event);
        allOnMainThread = allOnMainThread && dispatch_is_main_thread();
    }
};

// A failed wait is recorded with EXPECT because ASSERT returns without a value and cannot stand in
// a function that returns a player; the test then goes on with the unready player.
std::shared_ptr<MoviePlayer> readyPlayer(FixtureMovie fixture = FixtureMovie::Index25)
{
    auto player = makeMovie(fixture)->player();
    EXPECT_TRUE(PlayerTest::waitUntilReady(*player->avplayer()));
    return player;
}

// Changes each value once, without playing (no time report comes).
void changeEverythingButTime(MoviePlayer& player)
{
    // The order of these calls is the order of events the tests expect, so moving one breaks their
    // lists.
    player.setUserRate(2); // paused: the user rate only
    player.setUserVolume(0.5f); // the volume
    player.setClipStart(makeTime(1.0)); // the clip
    // The rate is already 0 here, and the tests still expect "rate=0": the platform rate is told
    // for an assignment, not just for a new value.
    player.avplayer()->setRate(0); // the platform rate
}

} // namespace

TEST(MoviePlayerObservation, EachOptionTellsItsOwnValueOnly)
{
    struct Case {
        MoviePlayerOptions options;
        std::vector<std::string> events;
    };
    // Time expects nothing because no step plays or seeks. The last case leaves the volume out, so
    // "volume=0.5" must not show up between "userRate=2" and "clip=1-5".
    const Case cases[] = {
        {MoviePlayerOptions::None, {}},
        {MoviePlayerOptions::Time, {}},
        {MoviePlayerOptions::Rate, {"rate=0"}},
        {MoviePlayerOptions::UserRate, {"userRate=2"}},
        {MoviePlayerOptions::UserVolume, {"volume=0.5"}},
        {MoviePlayerOptions::ClipRange, {"clip=1-5"}},
        {MoviePlayerOptions::UserRate | MoviePlayerOptions::ClipRange | MoviePlayerOptions::Rate,
         {"userRate=2", "clip=1-5", "rate=0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.rawValue);
        // A new player for each case, since the user rate, volume and clip set by one case would
        // otherwise carry into the next.
        const auto player = readyPlayer();
        Recorder recorder;
        player->addObserver(&recorder, c.options);
        changeEverythingButTime(*player);
        EXPECT_EQ(recorder.events, c.events);
        player->removeObserver(&recorder, c.options);
        // The same changes again: a registration left behind would add events, so an unchanged
        // list shows that the removal worked.
        changeEverythingButTime(*player);
        EXPECT_EQ(recorder.events, c.events) << "after removal";
    }
}

TEST(MoviePlayerObservation, RegisteringTellsNothingAndLeavesOtherUsersInitialCalls)
{
    const auto player = readyPlayer();
    // Turned on first so that the checks below mean something: registering must tell the recorder
    // nothing in spite of the switch, and must leave it on for other users of KVO.
    KVO->setEnableInitialCall(true);
    Recorder recorder;
    const MoviePlayerOptions all = MoviePlayerOptions::Time | MoviePlayerOptions::Rate | MoviePlayerOptions::UserRate
        | MoviePlayerOptions::UserVolume | MoviePlayerOptions::ClipRange;
    player->addObserver(&recorder, all);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(KVO->enableInitialCall());
    player->removeObserver(&recorder, all);
}

TEST(MoviePlayerObservation, UserRateWhilePlayingTellsBothRatesAndWhilePausedOnlyTheUsers)
{
    const auto player = readyPlayer();
    Recorder recorder;
    player->addObserver(&recorder, MoviePlayerOptions::Rate | MoviePlayerOptions::UserRate);
    player->setUserRate(0.5f);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"userRate=0.5"}));
    player->play();
    // Drops what play() itself told, so that the next list holds the user-rate change alone.
    recorder.events.clear();
    player->setUserRate(1.5f);
    // While playing, the new user rate goes to the platform player too, and "rate" comes before
    // "userRate". The lists are compared in order, so swapping the two would fail here.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"rate=1.5", "userRate=1.5"}));
    player->pause();
    player->removeObserver(&recorder, MoviePlayerOptions::Rate | MoviePlayerOptions::UserRate);
}

TEST(MoviePlayerObservation, TriggeringReannouncesToEveryObserverOfTheOption)
{
    const auto player = readyPlayer();
    Recorder clipA, clipB, time, volume;
    player->addObserver(&clipA, MoviePlayerOptions::ClipRange);
    player->addObserver(&clipB, MoviePlayerOptions::ClipRange | MoviePlayerOptions::Time);
    player->addObserver(&time, MoviePlayerOptions::Time);
    player->addObserver(&volume, MoviePlayerOptions::UserVolume);
    // None must reach nobody; a stray call would show up as an extra entry in the lists compared
    // below.
    player->triggerObserverWithOptions(MoviePlayerOptions::None);
    player->triggerObserverWithOptions(MoviePlayerOptions::ClipRange);
    EXPECT_EQ(clipA.events, (std::vector<std::string>{"clip=0-5"}));
    EXPECT_EQ(clipB.events, (std::vector<std::string>{"clip=0-5"}));
    EXPECT_TRUE(time.events.empty());
    EXPECT_TRUE(volume.events.empty());
    player->triggerObserverWithOptions(MoviePlayerOptions::Time | MoviePlayerOptions::UserVolume);
    EXPECT_EQ(time.events, (std::vector<std::string>{"time"}));
    EXPECT_EQ(time.times, (std::vector<CMTime>{kCMTimeZero}));
    EXPECT_EQ(volume.events, (std::vector<std::string>{"volume=1"}));
    // One "clip" from the trigger for ClipRange and one "time" from the last trigger. The volume
    // of that last trigger passes it by, since it did not register for it.
    EXPECT_EQ(clipB.events.size(), 2u);
}

TEST(MoviePlayerObservation, TheTimeReportsRunWhileSomeoneWatchesTheTime)
{
    const auto player = readyPlayer();
    Recorder a, b, stranger;
    EXPECT_FALSE(player->hasPeriodicTimeObserver());
    player->addObserver(&a, MoviePlayerOptions::Time);
    player->addObserver(&b, MoviePlayerOptions::Time | MoviePlayerOptions::Rate);
    EXPECT_TRUE(player->hasPeriodicTimeObserver());
    // b still watches the time, so the watchers fall from 2 to 1 and the reports must go on.
    player->removeObserver(&a, MoviePlayerOptions::Time);
    EXPECT_TRUE(player->hasPeriodicTimeObserver());
    // Removals that match nothing change nothing: the count never goes below what is registered.
    player->removeObserver(&a, MoviePlayerOptions::Time);
    player->removeObserver(&stranger, MoviePlayerOptions::Time);
    EXPECT_TRUE(player->hasPeriodicTimeObserver());
    // b gives up the time but keeps Rate. The reports stop with an observer still registered, so
    // they depend on the Time option and not on the number of observers.
    player->removeObserver(&b, MoviePlayerOptions::Time);
    EXPECT_FALSE(player->hasPeriodicTimeObserver());
    // One more removal with no watcher left. If it took the count to -1, the next registration
    // would bring it back to 0 and the check after it would fail.
    player->removeObserver(&b, MoviePlayerOptions::Time);
    player->addObserver(&a, MoviePlayerOptions::Time);
    EXPECT_TRUE(player->hasPeriodicTimeObserver());
    player->removeObserver(&a, MoviePlayerOptions::Time);
    EXPECT_FALSE(player->hasPeriodicTimeObserver());
    player->removeObserver(&b, MoviePlayerOptions::Rate);
}

TEST(MoviePlayerObservation, TimeIsReportedOnTheMainQueueWhilePlayingAndAfterASeek)
{
    const auto player = readyPlayer();
    Recorder recorder;
    player->addObserver(&recorder, MoviePlayerOptions::Time);
    player->play();
    // ASSERT ends the test when the six reports do not come, because the order check below would
    // prove nothing on an empty list.
    ASSERT_TRUE(waitUntil([&] { return recorder.times.size() >= 6; }));
    player->pause();
    EXPECT_TRUE(recorder.allOnMainThread);
    // Equal neighbours pass: two reports may carry the same time, but the time may not run
    // backward.
    for (std::size_t i = 1; i < recorder.times.size(); ++i)
        EXPECT_LE(recorder.times[i - 1], recorder.times[i]);
    player->seekToAccurateTime(makeTime(3.0));
    // The player is paused, so a report of exactly 3 seconds comes from the seek and not from
    // playback. The last entry is compared because the reports from before the seek are still in
    // the list.
    ASSERT_TRUE(waitUntil([&] { return !recorder.times.empty() && recorder.times.back() == makeTime(3.0); }));
    EXPECT_EQ(player->observedTime(), makeTime(3.0));
    player->removeObserver(&recorder, MoviePlayerOptions::Time);
}

TEST(MoviePlayerObservation, AnObserverThatIsGoneIsNeverCalled)
{
    // What the gone observer would be told lands outside it, where the test can still read it.
    class Witness : public MoviePlayerObserver {
    public:
        explicit Witness(std::vector<std::string>& told) : m_told(told) {}
        void moviePlayerTimeDidChange(MoviePlayer&, const CMTime&) override { m_told.push_back("time"); }
        void moviePlayerRateDidChange(MoviePlayer&, float) override { m_told.push_back("rate"); }
        void moviePlayerUserRateDidChange(MoviePlayer&, float) override { m_told.push_back("userRate"); }
        void moviePlayerUserVolumeDidChange(MoviePlayer&, float) override { m_told.push_back("volume"); }
        void moviePlayerClipRangeDidChange(MoviePlayer&, const CMTimeRange&) override { m_told.push_back("clip"); }

    private:
        std::vector<std::string>& m_told;
    };
    const MoviePlayerOptions options = MoviePlayerOptions::UserRate | MoviePlayerOptions::ClipRange
        | MoviePlayerOptions::UserVolume | MoviePlayerOptions::Rate;
    const auto player = readyPlayer();
    std::vector<std::string> toldTheGoneOne;
    auto gone = std::make_unique<Witness>(toldTheGoneOne);
    Recorder staying;
    player->addObserver(gone.get(), options);
    player->addObserver(&staying, options);
    // Destroyed while still registered, with no removeObserver before it: the player has to find
    // out by itself that this observer is gone.
    gone.reset();
    changeEverythingButTime(*player);
    // ClipRange is named first, yet the expected list ends with "rate=0", "clip=1-5":
    // re-announcing has its own fixed order, and the order in which options are joined does not
    // matter.
    player->triggerObserverWithOptions(MoviePlayerOptions::ClipRange | MoviePlayerOptions::Rate);
    EXPECT_TRUE(toldTheGoneOne.empty());
    // The one registered with it is told every change, then the re-announcements.
    EXPECT_EQ(staying.events,
              (std::vector<std::string>{"userRate=2", "volume=0.5", "clip=1-5", "rate=0", "rate=0", "clip=1-5"}));
    player->removeObserver(&staying, options);
}

TEST(MoviePlayerObservation, AnUnplayableMoviesPlayerTakesObserversQuietly)
{
    const auto player = missingMovie()->player();
    Recorder recorder;
    const MoviePlayerOptions all = MoviePlayerOptions::Time | MoviePlayerOptions::Rate | MoviePlayerOptions::UserRate
        | MoviePlayerOptions::UserVolume | MoviePlayerOptions::ClipRange;
    player->addObserver(&recorder, all);
    // With nothing to play, a clip change is still told. This is the one event of the six that the
    // trigger below does not account for.
    player->setClipEnd(makeTime(2.0));
    player->triggerObserverWithOptions(all);
    player->removeObserver(&recorder, all);
    EXPECT_FALSE(player->playing());
    EXPECT_FALSE(player->hasPeriodicTimeObserver());
    EXPECT_EQ(recorder.events.size(), 6u); // the clip change, then one of each option
}
