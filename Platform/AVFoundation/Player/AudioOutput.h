#pragma once

// Private to the player: where the sound goes, and how far it has been played.
//
// An output pulls sound from an AudioRing on a thread of its own. start() and stop() return at
// once; the output then reports its state and, while playing, how many bytes the device has
// played since start(). An output never blocks its caller on the device, and a device that is
// missing, or goes away while playing, only shows as the Unavailable or Failed state: the player
// then goes on without sound, on its steady clock.

#include "Platform/AVFoundation/Player/AudioRing.h"
#include "Platform/AVFoundation/Player/PlaybackClock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace PlayerEngine {

class AudioOutput {
public:
    enum class State {
        Stopped, // not started, or stopped
        Starting, // start() was called; the device has not answered yet
        Playing, // the device pulls sound (it may be starved for a moment)
        Unavailable, // there is no sound device
        Failed, // the device failed or went away
    };
    struct Position {
        std::uint64_t bytesPlayed = 0; // since start()
        SteadyTime measuredAt{};
    };

    virtual ~AudioOutput() = default;

    // Begins pulling from `ring` (which the caller has just reset and filled). A started output
    // is stopped first.
    virtual void start(std::shared_ptr<AudioRing> ring) = 0;
    // Stops pulling; the ring is not touched afterwards.
    virtual void stop() = 0;
    virtual State state() const = 0;
    // The device's position, once it has one, while Playing.
    virtual std::optional<Position> position() const = 0;

    // The output players use: the system's default sound device (Qt Multimedia), or what a test
    // installed. nullptr when no Qt application exists (there is then no sound at all).
    static std::unique_ptr<AudioOutput> makeDefault();
    // Gets the system's sound output ready ahead of the first makeDefault() (a movie with sound
    // was opened): nothing waits for it.
    static void prepareDefault();

    // Installs the maker of the outputs of players made from now on; an empty function puts
    // the system's back. For tests, which have no sound device and want one, or want to lose it.
    using Factory = std::function<std::unique_ptr<AudioOutput>()>;
    static void setFactoryForTesting(Factory factory);
};

// The output on the system's default device; defined in QtAudioOutput.cpp.
std::unique_ptr<AudioOutput> makeQtAudioOutput();
void prepareQtAudioOutput();

} // namespace PlayerEngine
