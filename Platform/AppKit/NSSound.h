#pragma once

#include "Platform/Foundation/NSURL.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NSSound;

class NSSoundDelegate {
public:
    virtual ~NSSoundDelegate() = default;
    // On the main thread; `finished` is false when the sound was stopped.
    virtual void soundDidFinishPlaying(NSSound& /*sound*/, bool /*finished*/) {}
};

// A short sound (an alert, a shutter), decoded whole when it is made (at most a minute of it)
// and played on the system's sound device through the player's audio path. Without a sound
// device a sound plays silently: it starts and finishes at once, and nothing is an error.
// Main thread only; a playing sound keeps itself alive until it has finished.
class NSSound : public std::enable_shared_from_this<NSSound> {
public:
    // nullptr when the location is not a regular file or holds no sound that can be decoded.
    static std::shared_ptr<NSSound> soundWithContentsOfURL(const NSURL& url);
    // The sound in the data of a sound file (any container and codec FFmpeg reads).
    static std::shared_ptr<NSSound> soundWithData(const std::vector<std::uint8_t>& data);
    // 48 kHz stereo 16-bit samples, interleaved.
    static std::shared_ptr<NSSound> soundWithSamples(std::vector<std::int16_t> samples);
    // One of the system's alert sounds ("Basso" ... "Tink"), synthesised by the program. A name
    // it does not know is no reason to stop: one console line and a short silence.
    static std::shared_ptr<NSSound> soundNamed(const std::string& name);
    ~NSSound();

    // False when it is already playing.
    bool play();
    // False when it was not playing.
    bool stop();
    bool isPlaying() const { return m_playing; }
    // 0 to 1; also while playing.
    float volume() const { return m_volume; }
    void setVolume(float volume);
    double duration() const;
    void setDelegate(std::weak_ptr<NSSoundDelegate> delegate) { m_delegate = std::move(delegate); }

    struct Playback;

private:
    NSSound() = default;
    static std::shared_ptr<NSSound> withPCM(std::vector<std::uint8_t> pcm);
    void finish(bool finished);

    std::vector<std::uint8_t> m_pcm;
    float m_volume = 1;
    bool m_playing = false;
    std::weak_ptr<NSSoundDelegate> m_delegate;
    std::unique_ptr<Playback> m_playback;
};

// The system's short alert sound.
void NSBeep();
