/*
 * Checks that sounds are decoded from files and memory, that unusable input gives no sound, and
 * that play and stop report to the delegate. The input is a sine tone built in memory as a WAV
 * file, so no sample files are needed. Playback has to work on machines without an audio device
 * too, where a sound may be over as soon as it begins.
 */
#include "Platform/AppKit/NSSound.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

// A WAV file of a tone: 16-bit stereo at the rate given.
std::vector<std::uint8_t> wav(int rate, double seconds)
{
    // At 44100 Hz, 0.25 seconds make 11025 frames; with two 16-bit channels a frame takes 4 bytes,
    // giving 44100 bytes of data.
    const auto frames = std::uint32_t(rate * seconds);
    const std::uint32_t dataSize = frames * 4;
    std::vector<std::uint8_t> out;
    // Puts the lowest byte first, the order RIFF uses, whatever the byte order of the machine.
    const auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    };
    const auto put16 = [&](std::uint16_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    // One byte at a time: GCC 12 takes a range insert into the empty vector for an overflow.
    const auto text = [&](const char* s) {
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(s[i]));
    };
    text("RIFF");
    // This size covers what follows the field: 4 bytes for "WAVE", 24 for the format chunk with
    // its header, 8 for the header of the data chunk, then the samples.
    put32(36 + dataSize);
    text("WAVE");
    text("fmt ");
    // The format chunk has 16 bytes: PCM, two channels, frames per second, bytes per second, bytes
    // per frame and bits per sample.
    put32(16);
    put16(1);
    put16(2);
    put32(std::uint32_t(rate));
    put32(std::uint32_t(rate) * 4);
    put16(4);
    put16(16);
    text("data");
    put32(dataSize);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // Converted to a signed 16-bit value first, since turning a negative double directly into
        // an unsigned type is undefined. The amplitude of 3000 stays well inside the range.
        const auto v = std::uint16_t(std::int16_t(3000 * std::sin(2 * M_PI * 440 * i / rate)));
        put16(v);
        put16(v);
    }
    return out;
}

std::string writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    const std::string path = (OrbelTest::sandboxDirectory() / name).string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a caller opens the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

struct Listener : NSSoundDelegate {
    int finished = 0, stopped = 0;
    // The conditional yields the counter itself, not a copy, so the increment applies to the one
    // chosen by done.
    void soundDidFinishPlaying(NSSound&, bool done) override { ++(done ? finished : stopped); }
};

} // namespace

TEST(Sounds, AreDecodedFromFilesAndDataInAnyRate)
{
    const auto sound = NSSound::soundWithContentsOfURL(NSURL::fileURLWithPath(writeFile("tone.wav", wav(44100, 0.25))));
    ASSERT_TRUE(sound);
    // Resampled for the device: the length stays.
    EXPECT_NEAR(sound->duration(), 0.25, 0.02);
    const auto fromData = NSSound::soundWithData(wav(22050, 0.5));
    ASSERT_TRUE(fromData);
    EXPECT_NEAR(fromData->duration(), 0.5, 0.02);
}

TEST(Sounds, WhatHoldsNoSoundMakesNone)
{
    // The cases are a folder, a text file, a missing file, a URL that is not a file, empty data
    // and a header cut short. All of them must give null.
    EXPECT_FALSE(NSSound::soundWithContentsOfURL(NSURL::fileURLWithPath(OrbelTest::sandboxDirectory().string())));
    EXPECT_FALSE(NSSound::soundWithContentsOfURL(NSURL::fileURLWithPath(writeFile("notes.txt", {'h', 'i', '\n'}))));
    EXPECT_FALSE(NSSound::soundWithContentsOfURL(NSURL::fileURLWithPath("/nonexistent/sound.m4a")));
    EXPECT_FALSE(NSSound::soundWithContentsOfURL(NSURL::URLWithString("https://example.org/sound.m4a")));
    EXPECT_FALSE(NSSound::soundWithData({}));
    EXPECT_FALSE(NSSound::soundWithData({'R', 'I', 'F', 'F', 0, 0}));
}

TEST(Sounds, PlayToTheirEndWithOrWithoutADevice)
{
    auto sound = NSSound::soundWithData(wav(48000, 0.1));
    ASSERT_TRUE(sound);
    const auto listener = std::make_shared<Listener>();
    sound->setDelegate(listener);
    sound->setVolume(0.2f);
    // Exact comparison works because both sides are the float 0.2f; the double 0.2 would differ.
    EXPECT_EQ(sound->volume(), 0.2f);
    ASSERT_TRUE(sound->play());
    // The sound keeps itself until it has finished.
    sound.reset();
    EXPECT_TRUE(dispatch_main_queue_run_until([&] { return listener->finished == 1; }, 10));
    EXPECT_EQ(listener->stopped, 0);
    NSBeep();
}

TEST(Sounds, StopEndsThemUnfinished)
{
    // Five seconds are long enough that, with a device, the sound is still playing when stop is
    // called.
    auto sound = NSSound::soundWithData(wav(48000, 5));
    ASSERT_TRUE(sound);
    const auto listener = std::make_shared<Listener>();
    sound->setDelegate(listener);
    ASSERT_TRUE(sound->play());
    if (sound->isPlaying()) {
        // A sound that is already playing refuses a second play, and stop then reports to the
        // delegate before it returns.
        EXPECT_FALSE(sound->play());
        EXPECT_TRUE(sound->stop());
        EXPECT_EQ(listener->stopped, 1);
    } else {
        EXPECT_EQ(listener->finished, 1); // no device: over as soon as it began
    }
    // Holds after both branches: a sound that is not playing has nothing to stop.
    EXPECT_FALSE(sound->stop());
    // Volumes above the range are held at 1.
    sound->setVolume(7);
    EXPECT_EQ(sound->volume(), 1.0f);
}
