/*
 * Synthesises the named alert sounds, so no sound file is read. soundNamed looks the name up in a
 * static table of voices, render mixes those voices into 16-bit stereo samples, and
 * soundWithSamples wraps the result. Rendered samples are not cached: each call renders again and
 * returns a sound of its own.
 */
#include "Platform/AppKit/NSSound.h"

#include "Platform/Foundation/Console.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

namespace {

// Must match the 48 kHz that soundWithSamples expects, or pitch and length would both shift.
constexpr double kRate = 48000;

// One voice of an alert: a tone gliding from `from` to `to` hertz, starting at `start`
// seconds, with a short attack and an exponential decay.
struct Voice {
    double from;
    double to;
    double start;
    double length;
    double amplitude;
    double decay; // seconds for the level to fall by e
    // Bends the sine towards a square wave in render, for a harsher tone.
    bool square = false;
};

struct Alert {
    std::string_view name;
    std::vector<Voice> voices;
};

const std::vector<Alert>& alerts()
{
    static const std::vector<Alert> table = {
        {"Basso", {{110, 104, 0, 0.55, 0.55, 0.25, true}, {220, 208, 0, 0.4, 0.2, 0.15}}},
        {"Blow", {{320, 180, 0, 0.6, 0.35, 0.3}, {640, 360, 0, 0.5, 0.1, 0.2}}},
        {"Bottle", {{620, 600, 0, 0.45, 0.5, 0.12}, {1240, 1200, 0, 0.2, 0.12, 0.06}}},
        {"Frog", {{180, 260, 0, 0.09, 0.45, 0.05, true}, {180, 260, 0.13, 0.09, 0.45, 0.05, true}}},
        {"Funk", {{392, 392, 0, 0.12, 0.4, 0.08, true}, {294, 294, 0.14, 0.2, 0.4, 0.1, true}}},
        {"Glass", {{1568, 1568, 0, 0.9, 0.45, 0.35}, {3136, 3136, 0, 0.5, 0.12, 0.2}, {4704, 4704, 0, 0.3, 0.05, 0.1}}},
        {"Hero", {{523, 523, 0, 0.14, 0.35, 0.2}, {659, 659, 0.12, 0.14, 0.35, 0.2}, {784, 784, 0.24, 0.5, 0.4, 0.3}}},
        {"Morse",
         {{880, 880, 0, 0.07, 0.4, 1.0, true},
          {880, 880, 0.11, 0.07, 0.4, 1.0, true},
          {880, 880, 0.22, 0.2, 0.4, 1.0, true}}},
        {"Ping", {{1318, 1318, 0, 0.8, 0.5, 0.28}, {2636, 2636, 0, 0.3, 0.1, 0.1}}},
        {"Pop", {{900, 300, 0, 0.08, 0.6, 0.03}}},
        {"Purr", {{70, 70, 0, 0.6, 0.45, 0.4, true}, {140, 136, 0, 0.6, 0.2, 0.3}}},
        {"Sosumi", {{987, 987, 0, 0.1, 0.4, 0.06}, {1318, 1318, 0.1, 0.35, 0.4, 0.15}}},
        {"Submarine", {{523, 523, 0, 1.0, 0.4, 0.4}, {1046, 1046, 0, 0.6, 0.08, 0.2}}},
        {"Tink", {{2093, 2093, 0, 0.25, 0.45, 0.05}, {4186, 4186, 0, 0.1, 0.1, 0.02}}},
    };
    return table;
}

std::vector<std::int16_t> render(const Alert& alert)
{
    // The voice that ends last sets the length: Hero's third starts at 0.24 s and lasts 0.5 s, so
    // the mix is 0.74 s long.
    double end = 0;
    for (const Voice& voice : alert.voices)
        end = std::max(end, voice.start + voice.length);
    const auto frames = std::size_t(end * kRate);
    std::vector<double> mix(frames, 0.0);
    for (const Voice& voice : alert.voices) {
        const auto first = std::size_t(voice.start * kRate);
        const auto count = std::size_t(voice.length * kRate);
        double phase = 0;
        // The second test keeps writes inside mix, whose length is truncated separately from first
        // and count.
        for (std::size_t i = 0; i < count && first + i < frames; ++i) {
            const double t = double(i) / kRate;
            const double progress = t / voice.length;
            const double frequency = voice.from + (voice.to - voice.from) * progress;
            // Phase is accumulated so that a glide stays continuous. Halfway through Pop (900 to
            // 300 Hz) the frequency is 600 Hz, which adds 1/80 of a turn per sample.
            phase += 2 * std::numbers::pi * frequency / kRate;
            // Rises from zero over 4 ms, so the voice starts without a click.
            const double attack = std::min(1.0, t / 0.004);
            const double release = std::min(1.0, (voice.length - t) / 0.01); // no click at the end
            const double level = voice.amplitude * attack * release * std::exp(-t / voice.decay);
            // Dividing by tanh(3) brings the flattened peaks back to 1, so amplitude means the
            // same for both shapes.
            const double wave = voice.square ? std::tanh(3 * std::sin(phase)) / std::tanh(3.0) : std::sin(phase);
            mix[first + i] += level * wave;
        }
    }
    std::vector<std::int16_t> samples(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        // Voices add up, so the sum is clamped before scaling; 1.0 becomes 32000, which fits 16
        // bits.
        const auto value = std::int16_t(std::lround(std::clamp(mix[i], -1.0, 1.0) * 32000));
        samples[2 * i] = value;
        samples[2 * i + 1] = value;
    }
    return samples;
}

} // namespace

std::shared_ptr<NSSound> NSSound::soundNamed(const std::string& name)
{
    for (const Alert& alert : alerts()) {
        if (alert.name == name)
            return soundWithSamples(render(alert));
    }
    consolePrintLine("No sound named \"" + name + "\": silence is used");
    // 2400 frames of two channels, or 50 ms. The buffer must not be empty, because
    // soundWithSamples answers nullptr for that.
    return soundWithSamples(std::vector<std::int16_t>(std::size_t(kRate / 20) * 2, 0));
}
