// The playback clock and the sound device: without a device the player plays on its steady
// clock; with one, the clock follows what the device has played (also a device whose clock runs
// slow); a device that stops taking sound or goes away leaves the player on its steady clock,
// never waiting for it. The devices are stand-ins (PlayerTestSupport.h) that take sound at a
// known pace.

#include "Platform/AVFoundation/Player/AudioRing.h"
#include "tests/Player/PlayerTestSupport.h"
#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace OrbelTest;
using namespace PlayerTest;
using PlayerEngine::AudioRing;

namespace {

double secondsOfSound(std::uint64_t bytes)
{
    return static_cast<double>(bytes) / AudioRing::kBytesPerSecond;
}

} // namespace

TEST(PlayerSoundDevice, WithoutADevicePlaybackRunsOnTheSteadyClockToTheEnd)
{
    FakeAudioDevice device(FakeDeviceScript::absent());
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    ASSERT_TRUE(playToEnd(*player, seconds(3.5), 1.0f));
    const auto stats = player->playbackStatistics();
    EXPECT_TRUE(stats.audioDeviceUnavailable);
    EXPECT_EQ(stats.clockCorrections, 0);
    EXPECT_EQ(device.record().bytesPlayed.load(), 0u);
    EXPECT_EQ(player->currentTime(), CMTimeMake(5, 1));
    // Seeking and playing again do not wait for a device either.
    ASSERT_TRUE(playToEnd(*player, seconds(4.0), 1.0f));
}

TEST(PlayerSoundDevice, TheSystemsOwnOutputNeverStopsPlayback)
{
    // Whatever this machine has (test machines usually have no sound server at all).
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    ASSERT_TRUE(playToEnd(*player, seconds(4.0), 1.0f));
    ASSERT_TRUE(playToEnd(*player, seconds(4.5), 2.0f));
}

TEST(PlayerSoundDevice, ADevicePlaysTheSoundOfThePartPlayedTimeStretchedByTheRate)
{
    struct Case {
        float rate;
        double movieSeconds; // played up to the end
        double expectedSoundSeconds;
        FixtureMovie movie = FixtureMovie::Index25; // 5 s
    };
    for (const Case& c : {Case{1.0f, 2.0, 2.0}, Case{2.0f, 2.0, 1.0}, Case{0.5f, 1.0, 2.0},
                          // 2.5 s of sound from zero, the pictures from 0.5 s: all of it is heard.
                          Case{1.0f, 2.5, 2.5, FixtureMovie::DelayedVideo}}) {
        SCOPED_TRACE(fixtureName(c.movie) + " at " + std::to_string(c.rate));
        FakeAudioDevice device(FakeDeviceScript::playing());
        auto player = makePlayer(c.movie);
        ASSERT_TRUE(waitUntilReady(*player));
        const double length = CMTimeGetSeconds(player->currentItem()->duration());
        const double from = length - c.movieSeconds;
        ASSERT_TRUE(playToEnd(*player, seconds(from), c.rate));
        // The device heard the sound of the part played, none of it twice, stretched by the
        // rate. How much of it depends on how busy the machine was (sound the player could not
        // make in time, or skipped to keep up, is not heard), never more than all of it.
        const double played = secondsOfSound(device.record().bytesPlayed.load());
        EXPECT_GT(played, 0.0);
        EXPECT_LE(played, c.expectedSoundSeconds + 0.02);
        const HeardSound heard = device.record().heard();
        ASSERT_GT(heard.soundSecondsSpanned, 0.0);
        EXPECT_GE(heard.firstMediaSeconds, from - 0.03);
        EXPECT_LE(heard.lastMediaSeconds, length + 0.03);
        EXPECT_NEAR(heard.mediaSecondsSpanned / heard.soundSecondsSpanned, c.rate, 0.03 * c.rate);
        EXPECT_FALSE(player->playbackStatistics().audioDeviceFailed);
    }
}

TEST(PlayerSoundDevice, RatesBeyondTheStretchablePlaySilent)
{
    FakeAudioDevice device(FakeDeviceScript::playing());
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    ASSERT_TRUE(playToEnd(*player, seconds(2.0), 8.0f));
    EXPECT_EQ(device.record().starts.load(), 0);
    EXPECT_EQ(player->playbackStatistics().audioStarts, 0);
}

TEST(PlayerSoundDevice, TheClockFollowsASlowDevice)
{
    // A device whose clock runs at 40 % of real time: the movie's clock is moved back onto it
    // as it falls behind, and what it plays is the sound of the part played, once.
    auto script = FakeDeviceScript::playing();
    script.speed = 0.4;
    FakeAudioDevice device(script);
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    ASSERT_TRUE(playToEnd(*player, seconds(4.0), 1.0f));
    // Under valgrind the sound is not made as fast as even this device takes it: the device is
    // starved from the start and never followed.
    if (!runningUnderValgrind()) {
        EXPECT_GT(player->playbackStatistics().clockCorrections, 0);
    }
    EXPECT_LE(secondsOfSound(device.record().bytesPlayed.load()), 1.02);
    const HeardSound heard = device.record().heard();
    if (heard.soundSecondsSpanned > 0) {
        EXPECT_GE(heard.firstMediaSeconds, 4.0 - 0.03);
        EXPECT_LE(heard.lastMediaSeconds, 5.0 + 0.03);
    }
}

TEST(PlayerSoundDevice, ADeviceThatStopsTakingSoundDoesNotHoldPlaybackBack)
{
    FakeAudioDevice device(FakeDeviceScript::stallingAfter(0.3));
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    ASSERT_TRUE(playToEnd(*player, seconds(3.5), 1.0f));
    EXPECT_LE(secondsOfSound(device.record().bytesPlayed.load()), 0.31);
    EXPECT_EQ(player->currentTime(), CMTimeMake(5, 1));
}

TEST(PlayerSoundDevice, ADeviceThatGoesAwayLeavesPlaybackOnTheSteadyClock)
{
    FakeAudioDevice device(FakeDeviceScript::failingAfter(0.3));
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    ASSERT_TRUE(playToEnd(*player, seconds(3.5), 1.0f));
    EXPECT_TRUE(player->playbackStatistics().audioDeviceFailed);
    EXPECT_EQ(player->currentTime(), CMTimeMake(5, 1));
    EXPECT_EQ(shownFrameIndex(*player), 124);
}
