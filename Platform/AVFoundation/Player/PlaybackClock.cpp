/*
 * Turns movie times into saturated nanoseconds and back, and keeps a playback position that is
 * either held exactly or computed on demand. While running, the position is an anchor (a media
 * time paired with a steady moment) plus the steady time since then multiplied by the rate.
 * Starting, changing the rate and following the sound only rewrite that anchor; no timer ticks.
 * Readings pass from the raw position through a guard against running backward, then into the
 * movie's span. Public methods take the mutex once, and the private helpers rely on it being held.
 */
#include "Platform/AVFoundation/Player/PlaybackClock.h"

#include <algorithm>
#include <cmath>

namespace PlayerEngine {

std::int64_t nanosecondsOf(const CMTime& time)
{
    if (CMTIME_IS_POSITIVE_INFINITY(time))
        return kFarNanoseconds;
    if (CMTIME_IS_NEGATIVE_INFINITY(time))
        return -kFarNanoseconds;
    if (!CMTIME_IS_NUMERIC(time))
        return 0;
    const CMTime converted = CMTimeConvertScale(time, static_cast<CMTimeScale>(kNanosecondsPerSecond),
                                                CMTimeRoundingMethod::RoundTowardNegativeInfinity);
    // The conversion did not give nanoseconds, so only the sign of the time is kept.
    if (!CMTIME_IS_NUMERIC(converted) || converted.timescale != kNanosecondsPerSecond)
        return CMTimeGetSeconds(time) > 0 ? kFarNanoseconds : -kFarNanoseconds;
    return std::clamp<std::int64_t>(converted.value, -kFarNanoseconds, kFarNanoseconds);
}

CMTime timeOfNanoseconds(std::int64_t nanoseconds)
{
    return CMTimeMake(nanoseconds, static_cast<CMTimeScale>(kNanosecondsPerSecond));
}

namespace {

// Nanoseconds of steady time scaled by a rate, saturated.
std::int64_t scaled(SteadyClock::duration elapsed, double rate)
{
    const double value =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) * rate;
    // Both tests are negated so that NaN is caught too: casting NaN or an out-of-range double to
    // an integer is undefined.
    if (!(value > -static_cast<double>(kFarNanoseconds)))
        return -kFarNanoseconds;
    if (!(value < static_cast<double>(kFarNanoseconds)))
        return kFarNanoseconds;
    return static_cast<std::int64_t>(value);
}

} // namespace

void PlaybackClock::setEnd(const CMTime& end)
{
    std::lock_guard lock(m_mutex);
    // A negative end counts as no end, which also keeps the lower bound of the later clamp to [0,
    // end] below its upper one.
    const bool bounded = CMTIME_IS_NUMERIC(end) && CMTimeCompare(end, kCMTimeZero) >= 0;
    m_end = bounded ? end : kCMTimePositiveInfinity;
    m_endNanoseconds = bounded ? nanosecondsOf(end) : kFarNanoseconds;
}

void PlaybackClock::setPosition(const CMTime& time)
{
    std::lock_guard lock(m_mutex);
    m_running = false;
    m_rate = 0;
    m_position = time;
}

void PlaybackClock::start(double rate, SteadyTime at)
{
    std::lock_guard lock(m_mutex);
    if (!std::isfinite(rate) || rate == 0)
        return;
    // A stopped clock goes on from its held position; a running one is anchored anew where it is
    // by now.
    if (!m_running)
        m_anchorNanoseconds = nanosecondsOf(m_position);
    else
        m_anchorNanoseconds = rawNanosecondsAt(at);
    m_anchorTime = at;
    m_rate = rate;
    m_running = true;
    // The guard starts afresh: after a reading of 10 s and a seek to 2 s, the old value would hold
    // a forward clock at 10 s.
    m_lastReading = m_anchorNanoseconds;
    m_driftSum = 0;
    m_driftCount = 0;
}

void PlaybackClock::setRate(double rate, SteadyTime at)
{
    std::lock_guard lock(m_mutex);
    if (!m_running || !std::isfinite(rate) || rate == 0)
        return;
    const std::int64_t reached = std::clamp(rawNanosecondsAt(at), -kFarNanoseconds, kFarNanoseconds);
    const bool sameDirection = (rate > 0) == (m_rate > 0);
    // In the same direction the new anchor is never behind a reading already given: with 5.00 s
    // read and the raw position put back to 4.98 s, it becomes 5.00 s. A reversal starts from the
    // raw position.
    m_anchorNanoseconds =
        sameDirection ? (m_rate > 0 ? std::max(reached, m_lastReading) : std::min(reached, m_lastReading)) : reached;
    m_anchorTime = at;
    m_rate = rate;
    m_lastReading = m_anchorNanoseconds;
    m_driftSum = 0;
    m_driftCount = 0;
}

CMTime PlaybackClock::stop(SteadyTime at)
{
    std::lock_guard lock(m_mutex);
    if (m_running) {
        // Read before the rate is cleared, since the reading depends on the rate and its sign.
        m_position = timeOfReading(guardedNanosecondsAt(at));
        m_running = false;
        m_rate = 0;
    }
    return m_position;
}

bool PlaybackClock::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

double PlaybackClock::rate() const
{
    std::lock_guard lock(m_mutex);
    return m_rate;
}

std::int64_t PlaybackClock::rawNanosecondsAt(SteadyTime at) const
{
    // With an anchor of 10 s, half a second later gives 11 s at rate 2 and 9.5 s at rate -1.
    const std::int64_t moved = scaled(at - m_anchorTime, m_rate);
    const std::int64_t sum = m_anchorNanoseconds + moved; // both within ±2^61: no overflow
    return std::clamp(sum, -kFarNanoseconds, kFarNanoseconds);
}

std::int64_t PlaybackClock::guardedNanosecondsAt(SteadyTime at) const
{
    std::int64_t reading = rawNanosecondsAt(at);
    if (m_rate > 0)
        reading = std::max(reading, m_lastReading);
    else
        reading = std::min(reading, m_lastReading);
    // Kept before the clamp to the span, and changed even by const readers, hence the lock around
    // each reading.
    m_lastReading = reading;
    return std::clamp<std::int64_t>(reading, 0, m_endNanoseconds);
}

CMTime PlaybackClock::timeOfReading(std::int64_t nanoseconds) const
{
    // The end itself, not its nanoseconds rounded down: a player at the end reads its length.
    if (m_endNanoseconds < kFarNanoseconds && nanoseconds >= m_endNanoseconds)
        return m_end;
    return timeOfNanoseconds(nanoseconds);
}

CMTime PlaybackClock::timeAt(SteadyTime at) const
{
    std::lock_guard lock(m_mutex);
    if (!m_running)
        return m_position;
    return timeOfReading(guardedNanosecondsAt(at));
}

std::int64_t PlaybackClock::nanosecondsAt(SteadyTime at) const
{
    std::lock_guard lock(m_mutex);
    if (!m_running)
        return nanosecondsOf(m_position);
    return guardedNanosecondsAt(at);
}

SteadyTime PlaybackClock::wallTimeAt(std::int64_t mediaNanoseconds) const
{
    std::lock_guard lock(m_mutex);
    if (!m_running)
        return SteadyTime::max();
    // The rate is not 0 here, as start() and setRate() refuse it. In reverse, a time below the
    // anchor gives a positive distance.
    const double distance = static_cast<double>(mediaNanoseconds - m_anchorNanoseconds) / m_rate;
    if (!(distance < 1e17)) // beyond three years of steady time: never, for our purposes
        return SteadyTime::max();
    if (distance < -1e17)
        return m_anchorTime - std::chrono::hours(24 * 365);
    // Rounded up so that a waiter does not wake just too early: 10 ns of media at rate 3 takes 4
    // ns, as after 3 ns only 9 have passed.
    return m_anchorTime
        + std::chrono::duration_cast<SteadyClock::duration>(
               std::chrono::nanoseconds(static_cast<std::int64_t>(std::ceil(distance))));
}

bool PlaybackClock::follow(std::int64_t mediaNanoseconds, SteadyTime measuredAt)
{
    std::lock_guard lock(m_mutex);
    if (!m_running || measuredAt == m_lastReport)
        return false;
    m_lastReport = measuredAt;
    const std::int64_t drift = rawDriftOf(mediaNanoseconds, measuredAt);
    // Leaves before the sum, so a sound this far behind does not distort the average.
    if (drift <= -kJumpThresholdNanoseconds)
        return false;
    std::int64_t move = drift;
    // Eight drifts of 10 ms move the clock by 10 ms; eight of 5 ms average below the threshold and
    // are discarded. A single drift of 40 ms is applied whole.
    if (drift < kPromptThresholdNanoseconds && drift > -kPromptThresholdNanoseconds) {
        m_driftSum += drift;
        if (++m_driftCount < kFollowSamples)
            return false;
        move = m_driftSum / m_driftCount;
    }
    // A move, or an average taken, starts the next average afresh.
    m_driftSum = 0;
    m_driftCount = 0;
    static_assert(kPromptThresholdNanoseconds >= kFollowThresholdNanoseconds, "a prompt move is never held back");
    if (move < kFollowThresholdNanoseconds && move > -kFollowThresholdNanoseconds)
        return false;
    // Shifts later raw positions by the move. The last reading stays, so after a move back the
    // clock appears to stand still until the raw position passes it.
    m_anchorNanoseconds = std::clamp(m_anchorNanoseconds + move, -kFarNanoseconds, kFarNanoseconds);
    return true;
}

std::int64_t PlaybackClock::driftOf(std::int64_t mediaNanoseconds, SteadyTime at) const
{
    std::lock_guard lock(m_mutex);
    if (!m_running)
        return 0;
    return rawDriftOf(mediaNanoseconds, at);
}

std::int64_t PlaybackClock::rawDriftOf(std::int64_t mediaNanoseconds, SteadyTime at) const
{
    // Measured against the raw position, since a reading held by the guard would hide the drift.
    // Clamping first keeps the difference within ±2^62.
    return std::clamp(mediaNanoseconds, -kFarNanoseconds, kFarNanoseconds) - rawNanosecondsAt(at);
}

} // namespace PlayerEngine
