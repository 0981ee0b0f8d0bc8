/*
 * Holds decoded sound in a circular buffer and remembers which media time its bytes stand for.
 * m_written and m_read number the bytes since the last reset(), while m_readIndex and m_size
 * locate the unread ones in the buffer. write() records a segment wherever media time or pace
 * jumps, and mediaAt() uses the segments to turn a byte number back into media time. One mutex
 * guards all of this; the volume is atomic and stays outside it.
 */
#include "Platform/AVFoundation/Player/AudioRing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace PlayerEngine {

namespace {

// Segments older than this many bytes before the read position are forgotten: the device never
// holds that much sound in its buffers.
constexpr std::uint64_t kRememberedBytes = 4 * AudioRing::kBytesPerSecond;

} // namespace

// Rounded down to whole frames, but at least one, so the wrap never splits a frame: with 4-byte
// frames, 10 bytes become 8.
AudioRing::AudioRing(std::size_t capacityBytes)
    : m_data(std::max<std::size_t>(capacityBytes / kBytesPerFrame, 1) * kBytesPerFrame)
{
}

std::size_t AudioRing::write(const std::uint8_t* data, std::size_t size, std::int64_t mediaNanoseconds,
                             double mediaNanosecondsPerByte)
{
    std::lock_guard lock(m_mutex);
    if (m_endMarked)
        return 0;
    // Takes only the whole frames that fit, so the result may be less than size, and is 0 when the
    // ring is full.
    std::size_t count = std::min(size, m_data.size() - m_size);
    count -= count % kBytesPerFrame;
    if (count == 0)
        return 0;
    // A new segment unless the bytes continue the last one's media time and pace.
    bool continues = false;
    if (!m_segments.empty()) {
        const Segment& last = m_segments.back();
        const double expected = static_cast<double>(last.mediaNanoseconds)
            + static_cast<double>(m_written - last.firstByte) * last.nanosecondsPerByte;
        // Times are whole nanoseconds while the pace has a fraction, so a difference under 1 ms
        // still continues the segment. The pace itself must match exactly.
        continues = last.nanosecondsPerByte == mediaNanosecondsPerByte
            && std::fabs(expected - static_cast<double>(mediaNanoseconds)) < 1e6;
    }
    if (!continues)
        m_segments.push_back({m_written, mediaNanoseconds, mediaNanosecondsPerByte});

    std::size_t writeIndex = (m_readIndex + m_size) % m_data.size();
    std::size_t remaining = count;
    const std::uint8_t* from = data;
    // At most two runs: up to the end of the buffer, then on from its beginning.
    while (remaining > 0) {
        const std::size_t run = std::min(remaining, m_data.size() - writeIndex);
        std::memcpy(m_data.data() + writeIndex, from, run);
        from += run;
        remaining -= run;
        writeIndex = (writeIndex + run) % m_data.size();
    }
    m_size += count;
    m_written += count;
    return count;
}

void AudioRing::markEnd()
{
    std::lock_guard lock(m_mutex);
    m_endMarked = true;
}

std::size_t AudioRing::freeBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_endMarked ? 0 : m_data.size() - m_size;
}

std::size_t AudioRing::read(std::uint8_t* into, std::size_t size)
{
    const float volume = m_volume.load(std::memory_order_relaxed);
    std::lock_guard lock(m_mutex);
    std::size_t count = std::min(size, m_size);
    count -= count % kBytesPerFrame;
    std::size_t remaining = count;
    std::uint8_t* to = into;
    while (remaining > 0) {
        const std::size_t run = std::min(remaining, m_data.size() - m_readIndex);
        std::memcpy(to, m_data.data() + m_readIndex, run);
        to += run;
        remaining -= run;
        m_readIndex = (m_readIndex + run) % m_data.size();
    }
    m_size -= count;
    m_read += count;
    if (volume < 1.0f) {
        // A gain of at most 1 keeps each result within 16 bits, so no clamping is needed: -32768
        // at 0.5 becomes -16384. The copies through memcpy allow a destination of any alignment.
        const float gain = std::max(0.0f, volume);
        for (std::size_t i = 0; i + 1 < count; i += 2) {
            std::int16_t sample;
            std::memcpy(&sample, into + i, 2);
            sample = static_cast<std::int16_t>(std::lround(static_cast<float>(sample) * gain));
            std::memcpy(into + i, &sample, 2);
        }
    }
    // The front goes only when its successor also began before the remembered span, so positions
    // lagging behind the reader by less than that still find their segment. The last one always
    // stays.
    while (m_segments.size() > 1 && m_segments[1].firstByte + kRememberedBytes < m_read)
        m_segments.pop_front();
    return count;
}

void AudioRing::skipToMedia(std::int64_t mediaNanoseconds)
{
    std::lock_guard lock(m_mutex);
    // Starting from the read position means a time already passed drops nothing.
    std::uint64_t target = m_read;
    for (const Segment& segment : m_segments) {
        if (segment.mediaNanoseconds > mediaNanoseconds || segment.nanosecondsPerByte <= 0)
            break;
        const double into =
            static_cast<double>(mediaNanoseconds - segment.mediaNanoseconds) / segment.nanosecondsPerByte;
        // The cap keeps the conversion to an integer defined for huge distances; the drop is
        // limited to the unread bytes below in any case.
        target = std::max(target, segment.firstByte + static_cast<std::uint64_t>(std::min(into, 1e15)));
    }
    std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(target - m_read, m_size));
    count -= count % kBytesPerFrame;
    m_readIndex = (m_readIndex + count) % m_data.size();
    m_size -= count;
    m_read += count;
}

std::size_t AudioRing::availableBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_size;
}

bool AudioRing::ended() const
{
    std::lock_guard lock(m_mutex);
    return m_endMarked && m_size == 0;
}

// Byte numbers restart at zero, so offsets obtained earlier no longer apply. The volume is kept.
void AudioRing::reset()
{
    std::lock_guard lock(m_mutex);
    m_readIndex = 0;
    m_size = 0;
    m_written = 0;
    m_read = 0;
    m_endMarked = false;
    m_segments.clear();
}

void AudioRing::setVolume(float volume)
{
    // NaN would pass through the clamp unchanged, so it is turned into full volume first.
    m_volume.store(std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f), std::memory_order_relaxed);
}

std::uint64_t AudioRing::bytesWritten() const
{
    std::lock_guard lock(m_mutex);
    return m_written;
}

std::uint64_t AudioRing::bytesRead() const
{
    std::lock_guard lock(m_mutex);
    return m_read;
}

// The caller must hold m_mutex, which cannot be locked twice by one thread. An offset equal to
// m_written is allowed and gives the time at which the buffered sound ends.
std::optional<std::int64_t> AudioRing::mediaAt(std::uint64_t offset) const
{
    if (m_segments.empty() || offset > m_written || offset < m_segments.front().firstByte)
        return std::nullopt;
    // Finds the first segment beginning after the offset; the one before it holds the byte, and
    // exists because of the check above.
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), offset,
                               [](std::uint64_t o, const Segment& s) { return o < s.firstByte; });
    const Segment& segment = *std::prev(it);
    return segment.mediaNanoseconds
        + static_cast<std::int64_t>(static_cast<double>(offset - segment.firstByte) * segment.nanosecondsPerByte);
}

// Measured in media time, not listening time: at rate 2, one second of buffered sound counts as
// two. Never negative, even if a later segment lies earlier in the movie.
std::int64_t AudioRing::bufferedNanoseconds() const
{
    std::lock_guard lock(m_mutex);
    const auto first = mediaAt(m_read);
    const auto last = mediaAt(m_written);
    if (!first || !last)
        return 0;
    return std::max<std::int64_t>(0, *last - *first);
}

std::optional<std::int64_t> AudioRing::mediaNanosecondsAtByte(std::uint64_t offset) const
{
    std::lock_guard lock(m_mutex);
    return mediaAt(offset);
}

} // namespace PlayerEngine
