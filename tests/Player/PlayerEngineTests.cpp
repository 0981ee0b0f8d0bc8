// The player's private pieces on their own: the playback clock (driven with given steady
// times, so nothing here depends on the machine's speed), the sound ring between the decode
// thread and the device, and the sound decoder with its time-stretching.

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/Engine/MediaProbe.h"
#include "Platform/AVFoundation/Player/AudioDecoder.h"
#include "Platform/AVFoundation/Player/AudioRing.h"
#include "Platform/AVFoundation/Player/PlaybackClock.h"
#include "tests/Support/Fixtures.h"
#include "tests/Support/Process.h"
#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using namespace PlayerEngine;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t kSecond = kNanosecondsPerSecond;
const SteadyTime t0 = SteadyTime{} + 1000s;

} // namespace

// --- The clock

TEST(PlaybackClock, StoppedItHoldsTheExactTimeItWasGiven)
{
    PlaybackClock clock;
    EXPECT_EQ(clock.timeAt(t0), kCMTimeZero);
    clock.setPosition(CMTimeMake(1, 3));
    EXPECT_EQ(clock.timeAt(t0 + 5s), CMTimeMake(1, 3)); // exactly a third, at any moment
    EXPECT_FALSE(clock.isRunning());
    EXPECT_EQ(clock.wallTimeAt(kSecond), SteadyTime::max());
}

TEST(PlaybackClock, RunningItMovesAtItsRateAndStopsWhereItGot)
{
    PlaybackClock clock;
    clock.setPosition(CMTimeMake(1, 1));
    clock.start(2.0, t0);
    EXPECT_TRUE(clock.isRunning());
    EXPECT_EQ(clock.nanosecondsAt(t0 + 500ms), 2 * kSecond);
    EXPECT_EQ(clock.wallTimeAt(3 * kSecond), t0 + 1s);
    clock.setRate(0.5, t0 + 1s); // at 3 s
    EXPECT_EQ(clock.nanosecondsAt(t0 + 3s), 4 * kSecond);
    EXPECT_EQ(clock.stop(t0 + 5s), CMTimeMake(5, 1));
    EXPECT_EQ(clock.timeAt(t0 + 9s), CMTimeMake(5, 1));
}

TEST(PlaybackClock, BackwardItRunsDownAndTellsWhenItReachesEarlierTimes)
{
    PlaybackClock clock;
    clock.setPosition(CMTimeMake(2, 1));
    clock.start(-1.0, t0);
    EXPECT_EQ(clock.nanosecondsAt(t0 + 500ms), 1500 * 1000 * 1000);
    EXPECT_EQ(clock.wallTimeAt(0), t0 + 2s);
    EXPECT_LT(clock.wallTimeAt(3 * kSecond), t0); // already passed
}

TEST(PlaybackClock, ItNeverReadsPastTheEndOfTheMovieNorBeforeItsStart)
{
    // A clock the pictures have not caught up with runs on; whoever reads it, or stops it, gets
    // a time of the movie: its very end at the most, zero at the least.
    PlaybackClock clock;
    const CMTime end = CMTimeMake(5005, 1000);
    clock.setEnd(end);
    clock.setPosition(CMTimeMake(4, 1));
    clock.start(1.0, t0);
    EXPECT_EQ(clock.nanosecondsAt(t0 + 500ms), std::int64_t{4500} * 1000 * 1000);
    EXPECT_EQ(clock.timeAt(t0 + 1005ms), end);
    EXPECT_EQ(clock.timeAt(t0 + 3s), end);
    EXPECT_EQ(clock.nanosecondsAt(t0 + 3s), nanosecondsOf(end));
    EXPECT_EQ(clock.stop(t0 + 4s), end);
    EXPECT_EQ(clock.timeAt(t0 + 5s), end);

    clock.setPosition(CMTimeMake(1, 2));
    clock.start(-2.0, t0);
    EXPECT_EQ(clock.timeAt(t0 + 1s), kCMTimeZero);
    EXPECT_EQ(clock.stop(t0 + 2s), kCMTimeZero);

    // A movie of unknown length bounds nothing.
    PlaybackClock unbounded;
    unbounded.setEnd(kCMTimeIndefinite);
    unbounded.start(1.0, t0);
    EXPECT_EQ(unbounded.stop(t0 + 3600s), CMTimeMake(3600, 1));
}

TEST(PlaybackClock, ItJumpsOntoSoundFarAheadButLeavesSoundFarBehindToTheEngine)
{
    PlaybackClock clock;
    clock.start(1.0, t0);
    // The sound is far ahead: the clock jumps onto it.
    EXPECT_EQ(clock.driftOf(2 * kSecond, t0 + 1s), kSecond);
    EXPECT_TRUE(clock.follow(2 * kSecond, t0 + 1s));
    EXPECT_EQ(clock.nanosecondsAt(t0 + 1500ms), std::int64_t{2500} * 1000 * 1000);
    // Far behind: not followed (the engine skips the sound ahead instead).
    EXPECT_EQ(clock.driftOf(2 * kSecond, t0 + 1500ms), -500 * 1000 * 1000);
    EXPECT_FALSE(clock.follow(2 * kSecond, t0 + 1500ms));
    EXPECT_EQ(clock.nanosecondsAt(t0 + 2s), 3 * kSecond);
    // A report repeated for the same moment counts once; a stopped clock follows nothing.
    EXPECT_FALSE(clock.follow(9 * kSecond, t0 + 1500ms));
    clock.stop(t0 + 3s);
    EXPECT_FALSE(clock.follow(9 * kSecond, t0 + 4s));
    EXPECT_EQ(clock.driftOf(9 * kSecond, t0 + 4s), 0);
}

TEST(PlaybackClock, ItsReadingsNeverGoBackWhenItIsSlowedOntoTheSound)
{
    constexpr std::int64_t ms = 1000 * 1000;
    PlaybackClock clock;
    clock.start(1.0, t0);
    EXPECT_EQ(clock.nanosecondsAt(t0 + 1s), kSecond);
    // The sound runs 50 ms behind (a slow device): the clock is put back by 50 ms at once, and
    // its readings hold until it gets past the last one given.
    EXPECT_TRUE(clock.follow(kSecond - 50 * ms, t0 + 1s));
    EXPECT_EQ(clock.nanosecondsAt(t0 + 1s + 20ms), kSecond);
    EXPECT_EQ(clock.nanosecondsAt(t0 + 1s + 80ms), kSecond + 30 * ms);
}

TEST(PlaybackClock, SmallDriftsAreAveragedSoThatCoarseDeviceReportsDoNotShakeIt)
{
    constexpr std::int64_t ms = 1000 * 1000;
    PlaybackClock clock;
    clock.start(1.0, t0);
    // Reports that jump 20 ms either way around the truth, as devices that report in steps do:
    // the clock never moves.
    for (int i = 1; i <= 10 * PlaybackClock::kFollowSamples; ++i) {
        const SteadyTime at = t0 + std::chrono::milliseconds(20 * i);
        const std::int64_t truth = 20 * ms * i;
        EXPECT_FALSE(clock.follow(truth + (i % 2 ? 20 : -20) * ms, at)) << i;
    }
    // A steady 12 ms lead moves it once per round of reports, by the average.
    const SteadyTime base = t0 + 10s;
    const std::int64_t before = clock.nanosecondsAt(base);
    bool moved = false;
    for (int i = 1; i <= PlaybackClock::kFollowSamples; ++i)
        moved = clock.follow(before + 12 * ms, base + std::chrono::nanoseconds(i)) || moved;
    EXPECT_TRUE(moved);
    EXPECT_NEAR(static_cast<double>(clock.nanosecondsAt(base) - before), 12.0 * ms, 0.01 * ms);
}

TEST(PlaybackClock, StartIgnoresRatesThatDoNotMove)
{
    PlaybackClock clock;
    for (double rate : {0.0, std::nan(""), double(INFINITY), double(-INFINITY)}) {
        clock.start(rate, t0);
        EXPECT_FALSE(clock.isRunning());
    }
}

TEST(PlaybackClock, NanosecondsOfTimesSaturateAndNeverOverflow)
{
    EXPECT_EQ(nanosecondsOf(CMTimeMake(3, 2)), 1500 * 1000 * 1000);
    EXPECT_EQ(nanosecondsOf(CMTimeMake(-1, 3)), -333333334); // rounded down
    EXPECT_EQ(nanosecondsOf(kCMTimePositiveInfinity), kFarNanoseconds);
    EXPECT_EQ(nanosecondsOf(kCMTimeNegativeInfinity), -kFarNanoseconds);
    EXPECT_EQ(nanosecondsOf(kCMTimeInvalid), 0);
    EXPECT_EQ(nanosecondsOf(kCMTimeIndefinite), 0);
    EXPECT_EQ(nanosecondsOf(CMTimeMake(INT64_MAX, 1)), kFarNanoseconds);
    EXPECT_EQ(nanosecondsOf(CMTimeMake(INT64_MIN, 1)), -kFarNanoseconds);
    // A clock started far out still answers without overflowing.
    PlaybackClock clock;
    clock.setPosition(CMTimeMake(INT64_MAX, 1));
    clock.start(1e300, t0);
    EXPECT_EQ(clock.nanosecondsAt(t0 + 1000h), kFarNanoseconds);
}

// --- The sound ring

namespace {

std::vector<std::uint8_t> counting(std::size_t size, std::uint8_t from)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(from + i);
    return bytes;
}

} // namespace

TEST(AudioRing, KeepsOrderAcrossTheWrapAndTakesWholeSampleFramesOnly)
{
    AudioRing ring(40); // ten sample frames
    const auto first = counting(24, 0);
    EXPECT_EQ(ring.write(first.data(), first.size(), 0, 1.0), 24u);
    std::vector<std::uint8_t> out(64);
    EXPECT_EQ(ring.read(out.data(), 18), 16u); // whole frames
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 16, out.begin()));
    const auto second = counting(30, 100);
    EXPECT_EQ(ring.write(second.data(), second.size(), 24, 1.0), 28u); // 30 bytes: 7 whole frames
    EXPECT_EQ(ring.freeBytes(), 4u);
    EXPECT_EQ(ring.read(out.data(), out.size()), 36u);
    EXPECT_TRUE(std::equal(first.begin() + 16, first.end(), out.begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.begin() + 28, out.begin() + 8));
    EXPECT_EQ(ring.read(out.data(), out.size()), 0u); // empty: no silence invented
    EXPECT_EQ(ring.bytesWritten(), 52u);
    EXPECT_EQ(ring.bytesRead(), 52u);
}

TEST(AudioRing, TellsTheMediaTimeOfEveryByteAcrossJumpsAndRates)
{
    AudioRing ring(4000);
    const std::vector<std::uint8_t> bytes(400);
    ring.write(bytes.data(), 400, 1000000, 100.0); // 1 ms at 100 ns per byte
    ring.write(bytes.data(), 400, 1040000, 100.0); // continues the first
    ring.write(bytes.data(), 400, 9000000, 200.0); // after a jump, twice as fast
    EXPECT_EQ(ring.mediaNanosecondsAtByte(0), 1000000);
    EXPECT_EQ(ring.mediaNanosecondsAtByte(600), 1060000);
    EXPECT_EQ(ring.mediaNanosecondsAtByte(800), 9000000);
    EXPECT_EQ(ring.mediaNanosecondsAtByte(1000), 9040000);
    EXPECT_EQ(ring.mediaNanosecondsAtByte(1200), 9080000); // the end of what was written
    EXPECT_EQ(ring.mediaNanosecondsAtByte(1201), std::nullopt);
    EXPECT_EQ(ring.bufferedNanoseconds(), 8080000);
    ring.reset();
    EXPECT_EQ(ring.mediaNanosecondsAtByte(0), std::nullopt);
    EXPECT_EQ(ring.bytesWritten(), 0u);
}

TEST(AudioRing, SkipsSoundBeforeAMediaTimeCountingItAsRead)
{
    AudioRing ring(4000);
    const auto bytes = counting(800, 0);
    ring.write(bytes.data(), 800, 0, 1000.0); // 1 µs per byte
    std::uint8_t out[8];
    ring.read(out, 8);
    ring.skipToMedia(402 * 1000); // not a whole sample frame: stops before it
    EXPECT_EQ(ring.bytesRead(), 400u);
    EXPECT_EQ(ring.mediaNanosecondsAtByte(ring.bytesRead()), 400 * 1000);
    ring.read(out, 4);
    EXPECT_EQ(out[0], bytes[400]);
    ring.skipToMedia(0); // behind what was read: nothing
    EXPECT_EQ(ring.bytesRead(), 404u);
    ring.skipToMedia(kSecond); // beyond what was written: everything
    EXPECT_EQ(ring.bytesRead(), 800u);
    EXPECT_EQ(ring.availableBytes(), 0u);
}

TEST(AudioRing, AppliesTheVolumeAsTheDeviceReads)
{
    AudioRing ring(400);
    const std::int16_t samples[4] = {1000, -1000, 32767, -32768};
    for (float volume : {0.5f, 0.0f, 7.0f, std::nanf("")}) {
        SCOPED_TRACE(volume);
        ring.setVolume(volume);
        ring.write(reinterpret_cast<const std::uint8_t*>(samples), sizeof samples, 0, 1.0);
        std::int16_t out[4] = {};
        ASSERT_EQ(ring.read(reinterpret_cast<std::uint8_t*>(out), sizeof out), sizeof out);
        const float gain = std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], static_cast<std::int16_t>(std::lround(samples[i] * gain)));
    }
}

TEST(AudioRing, EndsOnceMarkedAndEmptied)
{
    AudioRing ring(400);
    const std::vector<std::uint8_t> bytes(8);
    ring.write(bytes.data(), 8, 0, 1.0);
    ring.markEnd();
    EXPECT_FALSE(ring.ended());
    EXPECT_EQ(ring.write(bytes.data(), 8, 0, 1.0), 0u);
    std::uint8_t out[8];
    ring.read(out, 8);
    EXPECT_TRUE(ring.ended());
}

TEST(AudioRing, AWriterAndAReaderOnTwoThreadsPassEveryByteInOrder)
{
    AudioRing ring(4096);
    constexpr std::uint32_t frames = 200000;
    std::thread writer([&] {
        std::uint32_t next = 0;
        while (next < frames) {
            std::uint32_t chunk[64];
            const std::uint32_t n = std::min<std::uint32_t>(64, frames - next);
            for (std::uint32_t i = 0; i < n; ++i)
                chunk[i] = next + i;
            const std::size_t written = ring.write(reinterpret_cast<const std::uint8_t*>(chunk), n * 4,
                                                   static_cast<std::int64_t>(next) * 4, 1.0);
            next += static_cast<std::uint32_t>(written / 4);
            if (written == 0)
                std::this_thread::yield();
        }
        ring.markEnd();
    });
    std::uint32_t expected = 0;
    bool inOrder = true;
    while (!ring.ended()) {
        std::uint32_t chunk[50];
        const std::size_t got = ring.read(reinterpret_cast<std::uint8_t*>(chunk), sizeof chunk);
        for (std::size_t i = 0; i < got / 4; ++i)
            inOrder = inOrder && chunk[i] == expected++;
        if (got == 0)
            std::this_thread::yield();
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(expected, frames);
}

// --- The sound decoder

namespace {

struct Decoded {
    std::int64_t firstNanoseconds = -1;
    std::int64_t endNanoseconds = -1; // the media time just after the last byte
    std::uint64_t bytes = 0;
    double rms = 0;
    bool contiguous = true;
};

Decoded decodeAll(AudioDecoder& decoder)
{
    Decoded d;
    AudioChunk chunk;
    double sumOfSquares = 0;
    std::uint64_t samples = 0;
    while (decoder.next(chunk)) {
        if (d.firstNanoseconds < 0)
            d.firstNanoseconds = chunk.mediaNanoseconds;
        else if (std::llabs(chunk.mediaNanoseconds - d.endNanoseconds) > 1000)
            d.contiguous = false;
        d.endNanoseconds = chunk.mediaNanoseconds
            + static_cast<std::int64_t>(static_cast<double>(chunk.bytes.size()) * chunk.mediaNanosecondsPerByte);
        d.bytes += chunk.bytes.size();
        for (std::size_t i = 0; i + 1 < chunk.bytes.size(); i += 2) {
            std::int16_t s;
            std::memcpy(&s, chunk.bytes.data() + i, 2);
            sumOfSquares += static_cast<double>(s) * s;
            ++samples;
        }
    }
    d.rms = samples ? std::sqrt(sumOfSquares / static_cast<double>(samples)) : 0;
    return d;
}

std::unique_ptr<AudioDecoder> openFixtureSound(OrbelTest::FixtureMovie movie)
{
    const auto path = OrbelTest::fixturePath(movie).string();
    const auto probe = MediaEngine::probeFile(path);
    NSError error;
    auto decoder = AudioDecoder::open(path, probe.audioStream, probe.origin, &error);
    EXPECT_TRUE(decoder) << error.localizedDescription;
    return decoder;
}

} // namespace

TEST(AudioDecoder, PlaysTheSoundFromTheTimeAskedAtTheRateAsked)
{
    struct Case {
        double startSeconds;
        double rate;
    };
    auto decoder = openFixtureSound(OrbelTest::FixtureMovie::Index25);
    ASSERT_TRUE(decoder);
    for (const Case& c : {Case{1.0, 1.0}, Case{0.0, 2.0}, Case{4.0, 0.5}, Case{2.5, 0.25}, Case{3.0, 4.0}}) {
        SCOPED_TRACE(c.rate);
        const auto start = static_cast<std::int64_t>(c.startSeconds * kSecond);
        ASSERT_TRUE(decoder->start(start, c.rate));
        const Decoded d = decodeAll(*decoder);
        EXPECT_EQ(d.firstNanoseconds, start);
        EXPECT_TRUE(d.contiguous);
        // The rest of the 5 s tone, lasting (5 - start) / rate seconds on the device (AAC may
        // run a little long; time-stretching may end a little short).
        const double deviceSeconds = static_cast<double>(d.bytes) / AudioRing::kBytesPerSecond;
        EXPECT_NEAR(deviceSeconds, (5.0 - c.startSeconds) / c.rate, 0.1 / c.rate + 0.05);
        EXPECT_NEAR(static_cast<double>(d.endNanoseconds) / kSecond, 5.0, 0.1);
        EXPECT_GT(d.rms, 1000.0); // a tone, not silence
    }
}

TEST(AudioDecoder, RefusesRatesItCannotStretch)
{
    auto decoder = openFixtureSound(OrbelTest::FixtureMovie::AudioOnly);
    ASSERT_TRUE(decoder);
    for (double rate : {0.0, 0.2, 4.5, -1.0, std::nan(""), double(INFINITY)})
        EXPECT_FALSE(decoder->start(0, rate)) << rate;
    AudioChunk chunk;
    EXPECT_FALSE(decoder->next(chunk));
    ASSERT_TRUE(decoder->start(2 * kSecond, 1.0));
    const Decoded d = decodeAll(*decoder);
    EXPECT_NEAR(static_cast<double>(d.bytes) / AudioRing::kBytesPerSecond, 1.0, 0.1);
}

TEST(AudioDecoder, FailsOnAStreamThatIsNotSound)
{
    const auto path = OrbelTest::fixturePath(OrbelTest::FixtureMovie::Index25).string();
    const auto probe = MediaEngine::probeFile(path);
    NSError error;
    EXPECT_EQ(AudioDecoder::open(path, probe.videoStream, probe.origin, &error), nullptr);
    EXPECT_FALSE(error.localizedDescription.empty());
    NSError missing;
    EXPECT_EQ(AudioDecoder::open("/no/such/movie.mp4", 0, kCMTimeZero, &missing), nullptr);
    EXPECT_FALSE(missing.localizedDescription.empty());
}

// A sound track that begins after the pictures (delayed by an empty edit): played from zero, it
// is preceded by silence, so that what is heard keeps time with the clock from the first byte.
TEST(AudioDecoder, SoundThatBeginsLateIsPrecededBySilence)
{
    const auto path = OrbelTest::sandboxDirectory() / "late-sound.mp4";
    const auto pictures = OrbelTest::fixturePath(OrbelTest::FixtureMovie::OddSize);
    const auto made = OrbelTest::runProcess({OrbelTest::ffmpegExecutable().string(),
                                             "-v",
                                             "error",
                                             "-y",
                                             "-i",
                                             pictures.string(),
                                             "-itsoffset",
                                             "0.5",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "sine=frequency=440:sample_rate=48000:duration=1",
                                             "-map",
                                             "0:v",
                                             "-map",
                                             "1:a",
                                             "-c:v",
                                             "copy",
                                             "-c:a",
                                             "aac",
                                             path.string()});
    ASSERT_TRUE(made.succeeded()) << made.standardError;
    const auto probe = MediaEngine::probeFile(path.string());
    ASSERT_EQ(CMTimeCompare(probe.origin, kCMTimeZero), 0) << "the pictures start the movie";
    NSError error;
    auto decoder = AudioDecoder::open(path.string(), probe.audioStream, probe.origin, &error);
    ASSERT_TRUE(decoder) << error.localizedDescription;
    for (double rate : {1.0, 2.0}) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(decoder->start(0, rate));
        std::vector<std::int16_t> samples;
        AudioChunk chunk;
        std::int64_t first = -1;
        while (decoder->next(chunk)) {
            if (first < 0)
                first = chunk.mediaNanoseconds;
            const std::size_t count = chunk.bytes.size() / 2;
            samples.resize(samples.size() + count);
            std::memcpy(samples.data() + samples.size() - count, chunk.bytes.data(), count * 2);
        }
        EXPECT_EQ(first, 0);
        // Device seconds: 0.5 s of silence, then the tone, each divided by the rate.
        const auto rmsBetween = [&](double from, double to) {
            const auto begin = static_cast<std::size_t>(from / rate * AudioRing::kSampleRate) * AudioRing::kChannels;
            const auto end = std::min(
                samples.size(), static_cast<std::size_t>(to / rate * AudioRing::kSampleRate) * AudioRing::kChannels);
            double sum = 0;
            for (std::size_t i = begin; i < end; ++i)
                sum += static_cast<double>(samples[i]) * samples[i];
            return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
        };
        EXPECT_LT(rmsBetween(0.0, 0.45), 50.0);
        EXPECT_GT(rmsBetween(0.6, 1.4), 1000.0);
        EXPECT_NEAR(static_cast<double>(samples.size()) / AudioRing::kChannels / AudioRing::kSampleRate, 1.5 / rate,
                    0.1);
    }
}
