#pragma once

// Private to the playback engine: the sound. It decodes the sound ahead into a ring the device
// pulls from, starts and stops the device with playback, and keeps the clock on what the device
// has played.
//
// Decode thread only: the ring's other end and the device's own thread are AudioRing's and
// AudioOutput's to keep apart; the volume is read from the requests as it changes.

#include "Platform/AVFoundation/Player/AudioDecoder.h"
#include "Platform/AVFoundation/Player/AudioOutput.h"
#include "Platform/AVFoundation/Player/AudioRing.h"
#include "Platform/AVFoundation/Player/PlaybackClock.h"
#include "Platform/AVFoundation/Player/PlaybackReports.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace PlayerEngine {

struct PlaybackSound {
    PlaybackSound(PlaybackClock& clock, const std::atomic<float>& volume, PlaybackReports& reports);
    ~PlaybackSound();
    PlaybackSound(const PlaybackSound&) = delete;
    PlaybackSound& operator=(const PlaybackSound&) = delete;

    void stopAudio();
    void startAudio(std::int64_t positionNs, double playRate);
    void topUpAudio();
    void serviceAudio();

    PlaybackClock& clock;
    const std::atomic<float>& volume;
    PlaybackReports& reports;

    std::unique_ptr<AudioDecoder> audioDecoder;
    std::unique_ptr<AudioOutput> output;
    std::shared_ptr<AudioRing> ring;
    AudioChunk pendingChunk;
    std::size_t pendingOffset = 0;
    bool audioRunning = false;
    bool audioDecoderEnded = false;
    SteadyTime unavailableSince{};
    bool unavailableSeen = false;
    std::uint64_t lastBytesPlayed = 0;
    SteadyTime lastProgressAt{};
    SteadyTime lastSkipAt{};
};

} // namespace PlayerEngine
