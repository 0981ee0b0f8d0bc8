#pragma once

// Private to the player: the sound of one audio stream, from a media time on, as the sound
// device takes it (AudioRing's format: 48 kHz stereo 16-bit), time-stretched without a change
// of pitch for rates other than 1 (libavfilter's atempo). It owns its own demuxer, so that the
// pictures' reader and the sound never wait for each other's packets. Not thread-safe: used by
// the decode thread only.

#include "Platform/CoreMedia/CMTime.h"
#include "Platform/Foundation/NSError.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PlayerEngine {

struct AudioChunk {
    std::int64_t mediaNanoseconds = 0; // the media time of the first byte
    double mediaNanosecondsPerByte = 0;
    std::vector<std::uint8_t> bytes;
};

class AudioDecoder {
public:
    // The slowest and fastest rates played with sound; other rates are played silent.
    static constexpr double kSlowestRate = 0.25;
    static constexpr double kFastestRate = 4.0;
    static bool canPlayAtRate(double rate) { return rate >= kSlowestRate && rate <= kFastestRate; }

    // `origin`: media time zero on the container's clock. nullptr with `error` filled when the
    // stream cannot be read or decoded.
    static std::unique_ptr<AudioDecoder> open(const std::string& path, int streamIndex, const CMTime& origin,
                                              NSError* error);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Positions the sound at `mediaNanoseconds`, played at `rate`. False for a rate without
    // sound (see canPlayAtRate) or when the stream cannot be positioned.
    bool start(std::int64_t mediaNanoseconds, double rate);

    // The next piece of sound; false at the end of the stream (or on a failure that ends it).
    bool next(AudioChunk& chunk);

private:
    AudioDecoder();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace PlayerEngine
