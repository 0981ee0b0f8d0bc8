// The GIF file writer encodes on threads of its own, several frames at once: its files must not
// depend on how those threads happen to run, and no thread may outlive the writer.
#include "Platform/ImageIO/GIFFileWriter.h"
#include "tests/Media/MediaTestSupport.h"
#include "tests/Support/FfmpegTools.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

using MediaTest::sandboxFile;

namespace {

using Picture = std::vector<std::uint32_t>;
using Movie = std::function<Picture(int frame)>;

constexpr std::size_t kWidth = 160;
constexpr std::size_t kHeight = 96;

// Footage as a camera gives it: a scene that moves, under noise that changes every frame.
Picture noisyFootage(int frame)
{
    Picture pixels(kWidth * kHeight);
    std::uint32_t seed = 2654435761u * std::uint32_t(frame + 1);
    for (std::size_t y = 0; y < kHeight; ++y)
        for (std::size_t x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            const int shift = 3 * frame;
            const int r = int((x + std::size_t(shift)) * 255 / kWidth), g = int(y * 255 / kHeight);
            const int b = ((x + std::size_t(shift)) / 20 + y / 20) % 2 ? 200 : 40;
            const auto clamp = [](int v) { return std::uint32_t(std::clamp(v, 0, 255)); };
            pixels[y * kWidth + x] = 0xff000000u | clamp(r + noise) << 16 | clamp(g + noise) << 8 | clamp(b + noise);
        }
    return pixels;
}

// A picture brightening by 2 levels a frame: each frame hardly differs from the one before, yet
// after a few frames the whole picture has changed from what was shown.
Picture slowFade(int frame)
{
    Picture pixels(kWidth * kHeight);
    for (std::size_t y = 0; y < kHeight; ++y)
        for (std::size_t x = 0; x < kWidth; ++x) {
            const std::uint32_t level = std::uint32_t(2 * frame);
            const std::uint32_t r = std::uint32_t(x * 150 / kWidth) + level,
                                g = std::uint32_t(y * 150 / kHeight) + level;
            const std::uint32_t b = ((x / 16 + y / 16) % 2 ? 150 : 30) + level;
            pixels[y * kWidth + x] = 0xff000000u | r << 16 | g << 8 | b;
        }
    return pixels;
}

// A writer on a new file given the first frames of the movie (0.1 s each); nullptr when one
// cannot be made or a frame is refused.
std::unique_ptr<GIFFileWriter> writerGiven(const std::filesystem::path& path, const Movie& movie, int frames)
{
    auto writer = GIFFileWriter::create(NSURL::fileURLWithPath(path.string()), 0, nullptr);
    for (int frame = 0; writer && frame < frames; ++frame)
        if (!writer->addImage(CGImage::create(kWidth, kHeight, movie(frame)), 0.1))
            return nullptr;
    return writer;
}

// Writes the frames and finishes; whether it all succeeded.
bool writeGIF(const std::filesystem::path& path, const Movie& movie, int frames)
{
    const auto writer = writerGiven(path, movie, frames);
    return writer && writer->finish(nullptr);
}

// The threads of this process.
std::size_t threadCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// Every frame as a viewer shows it (ffmpeg's decoder as the witness) against the pictures
// given: opaque everywhere, and each frame's colours at least `leastPSNR` dB from the picture's.
void expectShowsTheFrames(const std::filesystem::path& path, const Movie& movie, int frames, double leastPSNR)
{
    const auto decoded = OrbelTest::decodeFrames(path, {.width = kWidth, .height = kHeight});
    ASSERT_EQ(decoded.frames.size(), std::size_t(frames)) << decoded.error;
    for (int frame = 0; frame < frames; ++frame) {
        const Picture expected = movie(frame);
        const Picture& shown = decoded.frames[std::size_t(frame)];
        double squared = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(shown[i] >> 24, 0xffu) << "frame " << frame << ", pixel " << i;
            for (int shift : {0, 8, 16}) {
                const double d = double((shown[i] >> shift) & 0xff) - double((expected[i] >> shift) & 0xff);
                squared += d * d;
            }
        }
        const double psnr = 10 * std::log10(255.0 * 255.0 * 3 * double(expected.size()) / std::max(squared, 1.0));
        EXPECT_GE(psnr, leastPSNR) << "frame " << frame;
    }
}

} // namespace

TEST(GIFFileWriter, SameFramesGiveTheSameFileAloneOrBesideOtherWriters)
{
    struct Case {
        const char* name;
        Movie movie;
        int frames;
        double leastPSNR; // what dithering to 256 colours leaves of these pictures (one writer at a time)
    };
    const Case cases[] = {
        {"noisy", noisyFootage, 30, 31.5},
        // Each frame's palette made ahead from its change against the picture before it cannot
        // serve what changed from what is shown: the frame gets one of its own.
        {"fade", slowFade, 30, 36.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto alone = sandboxFile(std::string(c.name) + "-alone.gif");
        ASSERT_TRUE(writeGIF(alone, c.movie, c.frames));
        expectShowsTheFrames(alone, c.movie, c.frames, c.leastPSNR);

        // As a batch of tasks does: several files at once, each from its own thread.
        std::vector<std::filesystem::path> paths;
        for (int i = 0; i < 4; ++i)
            paths.push_back(sandboxFile(std::string(c.name) + "-together-" + std::to_string(i) + ".gif"));
        bool succeeded[4] = {};
        {
            std::vector<std::jthread> writers;
            for (std::size_t i = 0; i < paths.size(); ++i)
                writers.emplace_back([&, i] { succeeded[i] = writeGIF(paths[i], c.movie, c.frames); });
        }
        const std::string expected = OrbelTest::readFile(alone);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            EXPECT_TRUE(succeeded[i]) << i;
            EXPECT_TRUE(OrbelTest::readFile(paths[i]) == expected) << paths[i] << " differs from " << alone;
        }
    }
}

TEST(GIFFileWriter, NoThreadOutlivesAWriterFinishedOrAbandonedWithFramesInFlight)
{
    // A sanitizer starts a thread of its own with the first thread a process makes.
    std::thread([] {}).join();
    const std::size_t before = threadCount();
    const auto path = sandboxFile("abandoned-in-flight.gif");
    OrbelTest::writeFile(path, "before");
    {
        const auto writer = writerGiven(path, noisyFootage, 12);
        ASSERT_TRUE(writer);
        EXPECT_EQ(writer->frameCount(), 12u);
        EXPECT_GT(threadCount(), before) << "the frames are encoded on threads of the writer's own";
    } // never finished
    EXPECT_EQ(threadCount(), before);
    EXPECT_EQ(OrbelTest::readFile(path), "before");

    const auto writer = writerGiven(path, noisyFootage, 12);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->finish(nullptr));
    EXPECT_EQ(threadCount(), before) << "finish() ends the threads, before the writer goes";
    EXPECT_EQ(OrbelTest::decodeFrames(path, {.width = kWidth, .height = kHeight}).frames.size(), 12u);
    for (const auto& entry : std::filesystem::directory_iterator(OrbelTest::sandboxDirectory()))
        EXPECT_NE(entry.path().filename().string().rfind(".abandoned-in-flight.gif", 0), 0u) << entry.path();
}

TEST(GIFFileWriter, AFrameThatFailsBehindOthersStillBeingEncodedFailsTheFile)
{
    const auto path = sandboxFile("bad-frame.gif");
    OrbelTest::writeFile(path, "before");
    const auto writer = writerGiven(path, noisyFootage, 6);
    ASSERT_TRUE(writer);
    EXPECT_FALSE(writer->addImage(nullptr, 0.1));
    EXPECT_FALSE(writer->addImage(CGImage::create(kWidth, kHeight, noisyFootage(7)), 0.1)) << "the file has failed";
    NSError error;
    EXPECT_FALSE(writer->finish(&error));
    EXPECT_EQ(error.localizedDescription, "A frame of the GIF file could not be encoded.");
    EXPECT_EQ(OrbelTest::readFile(path), "before");
    EXPECT_FALSE(writer->finish(&error)) << "closed";
}
