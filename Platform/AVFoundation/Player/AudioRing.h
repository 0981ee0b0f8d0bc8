#pragma once

// Private to the player: decoded sound on its way from the decode thread to the sound device.
//
// One writer (the decode thread) and one reader (the device's thread). The sound is 48 kHz
// stereo, 16-bit signed samples, interleaved. Each byte written carries its media time, so that
// the position the device reports (bytes played) tells which moment of the movie is heard, also
// when the sound is time-stretched for a rate other than 1. The volume is applied as the device
// reads.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace PlayerEngine {

class AudioRing {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr int kBytesPerFrame = kChannels * 2;
    static constexpr int kBytesPerSecond = kSampleRate * kBytesPerFrame;

    explicit AudioRing(std::size_t capacityBytes = kBytesPerSecond);

    // Writer. Appends as many whole sample frames as fit and answers how many bytes that was.
    // `mediaNanoseconds`: the media time of the first byte; `mediaNanosecondsPerByte`: the media
    // time each byte stands for (rate / bytes per second).
    std::size_t write(const std::uint8_t* data, std::size_t size, std::int64_t mediaNanoseconds,
                      double mediaNanosecondsPerByte);
    // Nothing more will be written until the next reset().
    void markEnd();
    std::size_t freeBytes() const;

    // Reader. Copies up to `size` bytes (whole sample frames) with the volume applied; answers
    // how many. Never invents silence: an empty ring answers 0.
    std::size_t read(std::uint8_t* into, std::size_t size);
    std::size_t availableBytes() const;
    // Drops the sound before `mediaNanoseconds` that has not been read yet (whole sample
    // frames), counting it as read: a device that fell behind the clock catches up.
    void skipToMedia(std::int64_t mediaNanoseconds);
    // Everything written has been read and nothing more will come.
    bool ended() const;

    // Both: empties the ring and counts from zero again.
    void reset();
    // 0 to 1.
    void setVolume(float volume);

    std::uint64_t bytesWritten() const;
    // Bytes read or skipped since the last reset: the offset of the next byte to read.
    std::uint64_t bytesRead() const;
    // Media time written but not yet read.
    std::int64_t bufferedNanoseconds() const;
    // The media time of the byte at `offset` (counted since the last reset); nothing when no
    // byte was written there, or when it is too old to be remembered.
    std::optional<std::int64_t> mediaNanosecondsAtByte(std::uint64_t offset) const;

private:
    struct Segment {
        std::uint64_t firstByte;
        std::int64_t mediaNanoseconds;
        double nanosecondsPerByte;
    };
    std::optional<std::int64_t> mediaAt(std::uint64_t offset) const; // with the mutex held

    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_data;
    std::size_t m_readIndex = 0;
    std::size_t m_size = 0;
    std::uint64_t m_written = 0;
    std::uint64_t m_read = 0;
    bool m_endMarked = false;
    std::deque<Segment> m_segments;
    std::atomic<float> m_volume{1.0f};
};

} // namespace PlayerEngine
