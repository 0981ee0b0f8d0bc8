#include "Platform/AVFoundation/Player/PlaybackSound.h"

#include <chrono>

namespace PlayerEngine {

namespace {

// The sound kept decoded ahead of the device, in seconds of device time.
constexpr double kAudioAheadSeconds = 0.5;
// A device found missing is not looked for again before this long.
constexpr auto kUnavailableRetryDelay = std::chrono::seconds(2);
// A device that has taken no sound for this long no longer leads the clock.
constexpr auto kStalledDevice = std::chrono::milliseconds(200);
// Sound far behind the clock is skipped ahead at most this often (the device's own buffer takes
// a moment to play out after a skip).
constexpr auto kSkipInterval = std::chrono::milliseconds(500);

} // namespace

PlaybackSound::PlaybackSound(PlaybackClock& clock, const std::atomic<float>& volume, PlaybackReports& reports)
    : clock(clock), volume(volume), reports(reports)
{
}

PlaybackSound::~PlaybackSound() = default;

void PlaybackSound::stopAudio()
{
    if (audioRunning && output)
        output->stop();
    audioRunning = false;
    ring.reset();
    pendingChunk.bytes.clear();
    pendingOffset = 0;
}

void PlaybackSound::startAudio(std::int64_t positionNs, double playRate)
{
    stopAudio();
    if (!audioDecoder || playRate <= 0 || !AudioDecoder::canPlayAtRate(playRate))
        return;
    if (unavailableSeen && SteadyClock::now() - unavailableSince < kUnavailableRetryDelay)
        return;
    if (!output)
        output = AudioOutput::makeDefault();
    if (!output)
        return;
    if (!audioDecoder->start(positionNs, playRate))
        return;
    // A fresh ring for every start: a sink still draining the previous one never takes
    // sound meant for the new start, and byte counts start from zero on both sides.
    ring = std::make_shared<AudioRing>(AudioRing::kBytesPerSecond);
    ring->setVolume(volume.load());
    audioDecoderEnded = false;
    lastBytesPlayed = 0;
    lastProgressAt = SteadyClock::now();
    topUpAudio();
    output->start(ring);
    audioRunning = true;
    reports.count([](PlaybackEngine::Statistics& s) { ++s.audioStarts; });
}

void PlaybackSound::topUpAudio()
{
    const auto target = static_cast<std::size_t>(kAudioAheadSeconds * AudioRing::kBytesPerSecond);
    while (!audioDecoderEnded && ring->availableBytes() < target) {
        if (pendingOffset >= pendingChunk.bytes.size()) {
            pendingOffset = 0;
            if (!audioDecoder->next(pendingChunk)) {
                ring->markEnd();
                audioDecoderEnded = true;
                break;
            }
        }
        const std::size_t written = ring->write(
            pendingChunk.bytes.data() + pendingOffset, pendingChunk.bytes.size() - pendingOffset,
            pendingChunk.mediaNanoseconds
                + static_cast<std::int64_t>(static_cast<double>(pendingOffset) * pendingChunk.mediaNanosecondsPerByte),
            pendingChunk.mediaNanosecondsPerByte);
        if (written == 0)
            break;
        pendingOffset += written;
    }
}

void PlaybackSound::serviceAudio()
{
    if (!audioRunning)
        return;
    const AudioOutput::State state = output->state();
    if (state == AudioOutput::State::Unavailable || state == AudioOutput::State::Failed) {
        // No device, or it went away: the clock runs on by itself.
        if (state == AudioOutput::State::Unavailable) {
            unavailableSeen = true;
            unavailableSince = SteadyClock::now();
        }
        reports.count([&](PlaybackEngine::Statistics& s) {
            s.audioDeviceUnavailable = state == AudioOutput::State::Unavailable;
            s.audioDeviceFailed = state == AudioOutput::State::Failed;
        });
        stopAudio();
        return;
    }
    if (state == AudioOutput::State::Playing) {
        unavailableSeen = false;
        reports.count([](PlaybackEngine::Statistics& s) {
            s.audioDeviceUnavailable = false;
            s.audioDeviceFailed = false;
        });
    }
    ring->setVolume(volume.load());
    topUpAudio();
    if (state != AudioOutput::State::Playing)
        return;
    const auto position = output->position();
    if (!position)
        return;
    // Once the last sound has been played the clock runs on alone to the end.
    if (ring->ended() && position->bytesPlayed >= ring->bytesWritten())
        return;
    // Only a device that plays leads the clock: one that has not started yet, or has stopped
    // taking sound for a while, is not waited for.
    if (position->bytesPlayed != lastBytesPlayed) {
        lastBytesPlayed = position->bytesPlayed;
        lastProgressAt = position->measuredAt;
    }
    if (position->bytesPlayed == 0 || position->measuredAt - lastProgressAt > kStalledDevice)
        return;
    const auto heard = ring->mediaNanosecondsAtByte(position->bytesPlayed);
    if (!heard)
        return;
    if (clock.driftOf(*heard, position->measuredAt) <= -PlaybackClock::kJumpThresholdNanoseconds) {
        // Far behind (it started late, or stalled and came back): the sound skips ahead to the
        // clock rather than hold the pictures back.
        const SteadyTime now = SteadyClock::now();
        if (now - lastSkipAt > kSkipInterval) {
            lastSkipAt = now;
            ring->skipToMedia(clock.nanosecondsAt(now));
            reports.count([](PlaybackEngine::Statistics& s) { ++s.audioSkips; });
        }
        return;
    }
    if (clock.follow(*heard, position->measuredAt))
        reports.count([](PlaybackEngine::Statistics& s) { ++s.clockCorrections; });
}

} // namespace PlayerEngine
