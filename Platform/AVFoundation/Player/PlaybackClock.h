#pragma once

// Private to the player: the clock that says which moment of the movie is playing.
//
// Stopped, it holds an exact media time (the time a seek asked for reads back unchanged).
// Running, it moves at the playback rate on the steady clock, counted in media nanoseconds.
// When a sound device plays, the engine keeps moving the clock onto the device's position
// (follow()), so that pictures follow the sound; without a device, or once the device stops or
// goes away, the clock simply runs on. Its readings stay within the movie, from time zero to its
// end (setEnd): a clock that the pictures have not caught up with runs on to the end and stops
// counting there, whoever reads it. Safe to use from any thread.

#include "Platform/CoreMedia/CMTime.h"

#include <chrono>
#include <cstdint>
#include <mutex>

namespace PlayerEngine {

using SteadyClock = std::chrono::steady_clock;
using SteadyTime = SteadyClock::time_point;

inline constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
// Media times beyond this (and infinite ones) count as this many nanoseconds: far beyond any
// movie, far from overflow.
inline constexpr std::int64_t kFarNanoseconds = std::int64_t{1} << 61;

// The media time in nanoseconds (rounded toward negative infinity); infinities and times that
// are not numbers saturate at ±kFarNanoseconds (not a number: 0).
std::int64_t nanosecondsOf(const CMTime& time);
// The media time of a number of nanoseconds (time scale 1 000 000 000).
CMTime timeOfNanoseconds(std::int64_t nanoseconds);

class PlaybackClock {
public:
    // A sound ahead of the clock by more than this moves the clock at once. (A sound far behind
    // is the engine's to handle: it skips sound rather than hold the pictures back.)
    static constexpr std::int64_t kJumpThresholdNanoseconds = 100 * 1000 * 1000;
    // A drift beyond this either way moves the clock at once (a device that runs slow or fast).
    static constexpr std::int64_t kPromptThresholdNanoseconds = 40 * 1000 * 1000;
    // Smaller drifts are averaged over this many reports, which evens out the coarse steps in
    // which devices report their position, and the clock moves when the average passes the
    // threshold.
    static constexpr int kFollowSamples = 8;
    static constexpr std::int64_t kFollowThresholdNanoseconds = 8 * 1000 * 1000;

    // The end of the movie, which no reading passes (a reading that reaches it reads `end`
    // exactly). Not a number or infinite: no end.
    void setEnd(const CMTime& end);

    // Stops the clock at exactly `time`.
    void setPosition(const CMTime& time);
    // Runs from the position reached, at `rate` (not 0, finite) media seconds per second.
    void start(double rate, SteadyTime at);
    // Changes the rate of a running clock, keeping the position reached at `at`.
    void setRate(double rate, SteadyTime at);
    // Stops at the position reached at `at`; answers it.
    CMTime stop(SteadyTime at);

    bool isRunning() const;
    double rate() const;

    // The position: exact while stopped, in nanoseconds while running (the end exactly once
    // reached). While running, a reading is never behind an earlier one in the direction of play,
    // even when the clock was put back onto the sound, and never outside [0, end].
    CMTime timeAt(SteadyTime at) const;
    std::int64_t nanosecondsAt(SteadyTime at) const;

    // When a running clock reaches `mediaNanoseconds` (a moment in the past for a time it has
    // passed); SteadyTime::max() when it is stopped.
    SteadyTime wallTimeAt(std::int64_t mediaNanoseconds) const;

    // The sound device reported playing the sound of `mediaNanoseconds` at `measuredAt` (a
    // report repeated with the same moment counts once). A running clock moves onto the sound as
    // the thresholds above say. Answers whether it moved.
    bool follow(std::int64_t mediaNanoseconds, SteadyTime measuredAt);
    // How far the sound at `mediaNanoseconds` is ahead of the running clock at `at` (negative:
    // behind); 0 for a stopped clock.
    std::int64_t driftOf(std::int64_t mediaNanoseconds, SteadyTime at) const;

private:
    // With the lock held and the clock running.
    std::int64_t rawNanosecondsAt(SteadyTime at) const; // without the monotonic guard
    std::int64_t rawDriftOf(std::int64_t mediaNanoseconds, SteadyTime at) const;
    std::int64_t guardedNanosecondsAt(SteadyTime at) const; // with the monotonic guard and the span
    CMTime timeOfReading(std::int64_t nanoseconds) const; // the end exactly once reached

    mutable std::mutex m_mutex;
    CMTime m_position = kCMTimeZero; // while stopped
    CMTime m_end = kCMTimePositiveInfinity;
    std::int64_t m_endNanoseconds = kFarNanoseconds;
    bool m_running = false;
    double m_rate = 0;
    std::int64_t m_anchorNanoseconds = 0;
    SteadyTime m_anchorTime{};
    mutable std::int64_t m_lastReading = 0; // the furthest reading given since the clock started
    std::int64_t m_driftSum = 0; // the drifts reported since the clock last moved
    int m_driftCount = 0;
    SteadyTime m_lastReport{};
};

} // namespace PlayerEngine
