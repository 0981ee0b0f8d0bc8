#include "OrbelGraphics/Media/AVAssetImageGenerator+Media.h"
#include "Platform/AVFoundation/AVAssetImageGenerator.h"
#include "Platform/AVFoundation/AVError.h"
#include "tests/Media/MediaTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace OrbelTest;
using MediaTest::assetAt;
using MediaTest::exactGenerator;
using MediaTest::fixtureAsset;
using MediaTest::frameTime;
using MediaTest::indexAt;

namespace {

struct Container {
    FixtureMovie movie;
    const char* extension; // "" for the fixture itself
};

std::filesystem::path containerPath(const Container& c)
{
    return MediaTest::fixtureInContainer(c.movie, c.extension);
}

std::string nameOf(const Container& c)
{
    return fixtureName(c.movie) + (std::string(c.extension).empty() ? ".mp4" : std::string(".") + c.extension);
}

const std::vector<Container>& containers()
{
    static const std::vector<Container> all = {
        {FixtureMovie::Index25, ""},      {FixtureMovie::Index25, "mov"},  {FixtureMovie::Index25, "mkv"},
        {FixtureMovie::Index25, "ts"},    {FixtureMovie::Index2997, ""},   {FixtureMovie::Index2997, "mov"},
        {FixtureMovie::Index2997, "mkv"}, {FixtureMovie::Index2997, "ts"},
    };
    return all;
}

} // namespace

// Every frame boundary in increasing order: at k/fps the frame k, a microsecond before it the
// frame k - 1, half-way the frame k; then the last frame at and after the end.
TEST(ImageGenerator, ExactFramesAtBoundariesInEveryContainer)
{
    for (const Container& container : containers()) {
        SCOPED_TRACE(nameOf(container));
        const FixtureFacts facts = fixtureFacts(container.movie);
        const AVAssetRef asset = assetAt(containerPath(container));
        ASSERT_TRUE(asset->isPlayable());
        auto generator = exactGenerator(asset);
        // Matroska keeps times in whole milliseconds, rounded: at 30000/1001 fps a frame may
        // start up to half a millisecond off its exact time. Elsewhere times are exact: "just
        // before" is a microsecond before.
        const CMTime slack = MediaTest::containerTimeSlack(container.extension, CMTimeMake(1, 1000000));
        EXPECT_EQ(indexAt(*generator, kCMTimeZero), 0);
        for (int k = 1; k < facts.frameCount; ++k) {
            const CMTime boundary = frameTime(facts, k);
            ASSERT_EQ(indexAt(*generator, CMTimeSubtract(boundary, slack)), k - 1) << "just before frame " << k;
            CMTime actual = kCMTimeInvalid;
            const CMTime at = CMTimeAdd(boundary, MediaTest::containerTimeSlack(container.extension));
            ASSERT_EQ(indexAt(*generator, at, &actual), k) << "at frame " << k;
            EXPECT_LT(CMTimeCompare(CMTimeAbsoluteValue(CMTimeSubtract(actual, boundary)), slack), 0)
                << CMTimeCopyDescription(actual);
            ASSERT_EQ(indexAt(*generator, CMTimeAdd(boundary, CMTimeMultiplyByRatio(frameTime(facts, 1), 1, 2))), k)
                << "in frame " << k;
        }
        const int last = facts.frameCount - 1;
        EXPECT_EQ(indexAt(*generator, asset->duration()), last);
        EXPECT_EQ(indexAt(*generator, CMTimeAdd(asset->duration(), CMTimeMake(10, 1))), last);
        EXPECT_EQ(indexAt(*generator, kCMTimePositiveInfinity), last);
        EXPECT_EQ(indexAt(*generator, CMTimeMake(-5, 1)), 0) << "before the start: the first frame";
    }
}

TEST(ImageGenerator, ExactFramesInRandomOrder)
{
    std::mt19937 random(7);
    for (const Container& container : containers()) {
        SCOPED_TRACE(nameOf(container));
        const FixtureFacts facts = fixtureFacts(container.movie);
        auto generator = exactGenerator(assetAt(containerPath(container)));
        for (int i = 0; i < 60; ++i) {
            // Any time, in microseconds, up to a second past the end.
            const std::int64_t us = std::uniform_int_distribution<std::int64_t>(
                0,
                static_cast<std::int64_t>(facts.frameCount) * 1000000 * facts.fpsDen / facts.fpsNum + 1000000)(random);
            const std::int64_t expected = std::min<std::int64_t>(
                facts.frameCount - 1, us * facts.fpsNum / (std::int64_t(1000000) * facts.fpsDen));
            ASSERT_EQ(indexAt(*generator, CMTimeMake(us, 1000000)), expected) << us << " us";
        }
    }
}

TEST(ImageGenerator, IncreasingRequestsDecodeOnWithoutSeeking)
{
    const FixtureFacts facts = fixtureFacts(FixtureMovie::Index25);
    auto generator = exactGenerator(fixtureAsset(FixtureMovie::Index25));
    for (int k = 0; k < facts.frameCount; k += 3)
        ASSERT_EQ(indexAt(*generator, frameTime(facts, k)), k);
    const auto statistics = generator->statistics();
    EXPECT_LE(statistics.seeks, 1);
    // Each frame decoded once at most, and the decoder's look-ahead.
    EXPECT_LE(statistics.framesDecoded + statistics.framesSkipped, facts.frameCount + 8);
    // Asking for the same frame again costs nothing.
    ASSERT_EQ(indexAt(*generator, frameTime(facts, 123)), 123);
    EXPECT_EQ(generator->statistics().framesDecoded, statistics.framesDecoded);
}

// Requests at increasing times are answered while the frame after is decoded; whatever comes
// next (the same frame again, later in it, the frame decoded ahead, a time before them, a jump,
// the end), each answer is the frame shown at its time. Times in quarters of a frame.
TEST(ImageGenerator, RequestsInOrderAnswerTheirFrameWhateverComesNext)
{
    struct Case {
        const char* name;
        std::vector<int> quarters;
    };
    std::vector<int> everyFrame;
    for (int k = 0; k < 40; ++k)
        everyFrame.push_back(4 * k);
    const Case cases[] = {
        {"every frame", everyFrame},
        {"within frames", {40, 42, 44, 46, 48, 49, 51, 52, 53}},
        {"the same frame again, and back", {80, 84, 84, 82, 80, 88, 76, 92, 92}},
        {"jumps forward and back", {120, 124, 320, 324, 328, 160, 164, 496, 498, 12, 16}},
        {"to the last frame and past it", {488, 492, 496, 800, 494, 496}},
    };
    for (const Container& container : containers()) {
        SCOPED_TRACE(nameOf(container));
        const FixtureFacts facts = fixtureFacts(container.movie);
        // Matroska's rounded times may start a frame a little late: just after it is in it.
        const CMTime slack = MediaTest::containerTimeSlack(container.extension);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto generator = exactGenerator(assetAt(containerPath(container)));
            for (const int q : c.quarters) {
                const CMTime quarters = CMTimeMultiplyByRatio(frameTime(facts, 1), q % 4, 4);
                const CMTime time = CMTimeAdd(CMTimeAdd(frameTime(facts, q / 4), quarters), slack);
                ASSERT_EQ(indexAt(*generator, time), std::min(q / 4, facts.frameCount - 1)) << q / 4.0 << " frames";
            }
            if (&c == &cases[0]) {
                // Decoded on once, each frame once.
                const auto statistics = generator->statistics();
                EXPECT_LE(statistics.seeks, 1);
                EXPECT_LE(statistics.framesDecoded + statistics.framesSkipped, 40 + 8);
            }
        }
    }
}

TEST(ImageGenerator, FarTargetsLeaveUnreferencedPicturesUndecoded)
{
    // B-frames that nothing refers to, shown before a picture already sent towards the target,
    // cannot be the answer: they are not decoded, and the answer stays exact.
    const FixtureFacts facts = fixtureFacts(FixtureMovie::Index25);
    for (const char* extension : {"", "ts"}) {
        SCOPED_TRACE(extension);
        auto generator = exactGenerator(assetAt(MediaTest::fixtureInContainer(FixtureMovie::Index25, extension)));
        ASSERT_EQ(indexAt(*generator, frameTime(facts, 47)), 47);
        ASSERT_EQ(indexAt(*generator, frameTime(facts, 99)), 99);
        ASSERT_EQ(indexAt(*generator, frameTime(facts, 123)), 123);
        EXPECT_GT(generator->statistics().framesSkipped, 20);
    }
}

// A batch's decoder knows its next time and leaves pictures that can be neither answer
// undecoded: every spacing of times, from every frame to far apart, half-way through frames and
// repeated, must still answer each time exactly.
TEST(ImageGenerator, BatchAnswersEverySpacingOfTimesExactly)
{
    struct Pattern {
        const char* name;
        int step; // frames between times
        bool halfway; // half a frame after the frame's start
        bool repeated; // every time twice
    };
    const Pattern patterns[] = {
        {"every frame", 1, false, false},
        {"every second frame, half-way", 2, true, false},
        {"every third frame", 3, false, true},
        {"every seventh frame, half-way", 7, true, true},
        {"every eighteenth frame", 18, false, false},
    };
    for (const Container& container : containers()) {
        SCOPED_TRACE(nameOf(container));
        const FixtureFacts facts = fixtureFacts(container.movie);
        const AVAssetRef asset = assetAt(containerPath(container));
        for (const Pattern& pattern : patterns) {
            SCOPED_TRACE(pattern.name);
            auto generator = exactGenerator(asset);
            generator->setMaximumConcurrentDecoders(1);
            std::vector<CMTime> times;
            // Matroska's millisecond times may start a frame up to half a millisecond late.
            const CMTime slack = MediaTest::containerTimeSlack(container.extension);
            for (int k = pattern.step / 2; k < facts.frameCount; k += pattern.step) {
                const CMTime start = CMTimeAdd(frameTime(facts, k), slack);
                const CMTime time =
                    pattern.halfway ? CMTimeAdd(start, CMTimeMake(facts.fpsDen, 2 * facts.fpsNum)) : start;
                times.push_back(time);
                if (pattern.repeated)
                    times.push_back(time);
            }
            // Checked here, where the traces are.
            const MediaTest::BatchAnswers batch = MediaTest::runBatch(*generator, times);
            ASSERT_TRUE(batch.complete);
            for (const auto& [requested, index] : batch.answers)
                EXPECT_EQ(index, requested.value * facts.fpsNum / (requested.timescale * facts.fpsDen))
                    << CMTimeCopyDescription(requested);
        }
    }
}

TEST(ImageGenerator, InfiniteToleranceAnswersTheNearestKeyframe)
{
    const FixtureFacts facts = fixtureFacts(FixtureMovie::Index25);
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(fixtureAsset(FixtureMovie::Index25));
    EXPECT_TRUE(CMTIME_IS_POSITIVE_INFINITY(generator->requestedTimeToleranceBefore())) << "the default";
    for (int k : {10, 30, 60, 90, 124}) {
        CMTime actual = kCMTimeInvalid;
        const int index = indexAt(*generator, frameTime(facts, k), &actual);
        EXPECT_EQ(index % facts.gopLength, 0) << "frame " << k << " answered " << index;
        const int nearest =
            std::min(facts.frameCount - 1, (k + facts.gopLength / 2) / facts.gopLength * facts.gopLength);
        EXPECT_EQ(index, nearest - nearest % facts.gopLength) << k;
        EXPECT_EQ(CMTimeCompare(actual, frameTime(facts, index)), 0);
    }
    // A window that holds no keyframe: the exact frame.
    generator->setRequestedTimeToleranceBefore(CMTimeMake(1, 100));
    generator->setRequestedTimeToleranceAfter(CMTimeMake(1, 100));
    EXPECT_EQ(indexAt(*generator, frameTime(facts, 75)), 75);
    // A window that holds one: that keyframe, decoded alone.
    generator->setRequestedTimeToleranceBefore(CMTimeMake(1, 5));
    generator->setRequestedTimeToleranceAfter(CMTimeMake(1, 5));
    EXPECT_EQ(indexAt(*generator, frameTime(facts, 98)), 100);
}

// A cheap picture needs its keyframe only: that one is decoded alone (not the pictures the
// decoder's threads and reordering would take in after it), and the decoder, drained for it,
// is never decoded on from: an exact request next to it still answers its own frame.
TEST(ImageGenerator, CheapPicturesDecodeTheirKeyframeAloneAndExactOnesStayExact)
{
    for (const Container& container : containers()) {
        SCOPED_TRACE(nameOf(container));
        const FixtureFacts facts = fixtureFacts(container.movie);
        auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(assetAt(containerPath(container)));
        const int requests[] = {10, 60, 124, 3, 90};
        // Containers with an index of their keyframes (all but MPEG-TS) seek straight to them;
        // MPEG-TS knows only those read so far, and may answer the frame at the time itself.
        const bool indexed = std::string(container.extension) != "ts";
        for (int k : requests) {
            const int index = indexAt(*generator, frameTime(facts, k));
            EXPECT_TRUE(index % facts.gopLength == 0 || (!indexed && index == k))
                << "frame " << k << " answered " << index;
        }
        if (indexed) {
            EXPECT_EQ(generator->statistics().framesDecoded, std::size(requests));
            EXPECT_EQ(generator->statistics().seeks, int(std::size(requests)));
        }
        generator->setRequestedTimeToleranceBefore(kCMTimeZero);
        generator->setRequestedTimeToleranceAfter(kCMTimeZero);
        // Matroska's millisecond times may start a frame up to half a millisecond late.
        const CMTime slack = MediaTest::containerTimeSlack(container.extension);
        for (int k : {91, 92, 93, 4, 11})
            EXPECT_EQ(indexAt(*generator, CMTimeAdd(frameTime(facts, k), slack)), k);
    }
}

TEST(ImageGenerator, AppliesThePreferredTransformOfRotatedMovies)
{
    for (FixtureMovie movie : {FixtureMovie::Rotated90, FixtureMovie::Rotated180, FixtureMovie::Rotated270}) {
        SCOPED_TRACE(fixtureName(movie));
        const FixtureFacts facts = fixtureFacts(movie);
        const AVAssetRef asset = fixtureAsset(movie);
        auto generator = exactGenerator(asset);
        NSError error;
        const CGImageRef stored = generator->copyCGImageAtTime(frameTime(facts, 33), nullptr, &error);
        ASSERT_NE(stored, nullptr) << error.localizedDescription;
        EXPECT_EQ(stored->width(), static_cast<std::size_t>(facts.width)) << "as stored by default";
        EXPECT_EQ(frameIndexFromPixels(stored, 0), 33);

        generator->setAppliesPreferredTrackTransform(true);
        const CGImageRef turned = generator->copyCGImageAtTime(frameTime(facts, 34), nullptr, &error);
        ASSERT_NE(turned, nullptr) << error.localizedDescription;
        const bool quarter = facts.rotationDegrees % 180 != 0;
        EXPECT_EQ(turned->width(), static_cast<std::size_t>(quarter ? facts.height : facts.width));
        EXPECT_EQ(turned->height(), static_cast<std::size_t>(quarter ? facts.width : facts.height));
        EXPECT_EQ(frameIndexFromPixels(turned, facts.rotationDegrees), 34);
        const FrameIndexReading reading = frameIndexInAnyOrientation(turned);
        EXPECT_EQ(reading.clockwiseDegrees, facts.rotationDegrees);

        // The box applies to the turned picture.
        generator->setMaximumSize(CGSizeMake(120, 120));
        const CGImageRef small = generator->copyCGImageAtTime(frameTime(facts, 35), nullptr, &error);
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(std::max(small->width(), small->height()), 120u);
        EXPECT_EQ(small->width(), quarter ? 90u : 120u);
        EXPECT_EQ(frameIndexFromPixels(small, facts.rotationDegrees), 35);
    }
}

TEST(ImageGenerator, MaximumSizeScalesDownKeepingProportions)
{
    const FixtureFacts facts = fixtureFacts(FixtureMovie::Index25); // 320 × 240
    auto generator = exactGenerator(fixtureAsset(FixtureMovie::Index25));
    struct Case {
        CGSize box;
        std::size_t width, height;
    };
    const std::vector<Case> cases = {
        {CGSizeMake(0, 0), 320, 240},    {CGSizeMake(100, 100), 100, 75}, {CGSizeMake(1000, 1000), 320, 240},
        {CGSizeMake(0, 60), 80, 60},     {CGSizeMake(160, 0), 160, 120},  {CGSizeMake(300, 300), 300, 225},
        {CGSizeMake(-5, NAN), 320, 240}, {CGSizeMake(1, 1), 1, 1},
    };
    for (const Case& c : cases) {
        generator->setMaximumSize(c.box);
        NSError error;
        const CGImageRef image = generator->copyCGImageAtTime(frameTime(facts, 60), nullptr, &error);
        ASSERT_NE(image, nullptr) << error.localizedDescription;
        EXPECT_EQ(image->width(), c.width) << c.box.width << " x " << c.box.height;
        EXPECT_EQ(image->height(), c.height) << c.box.width << " x " << c.box.height;
        if (c.width >= 80) {
            EXPECT_EQ(frameIndexFromPixels(image), 60);
        }
    }
}

TEST(ImageGenerator, OddSizedMovie)
{
    const FixtureFacts facts = fixtureFacts(FixtureMovie::OddSize);
    const AVAssetRef asset = fixtureAsset(FixtureMovie::OddSize);
    ASSERT_EQ(asset->tracksWithMediaType(AVMediaTypeVideo).size(), 1u);
    EXPECT_EQ(asset->tracksWithMediaType(AVMediaTypeVideo)[0].naturalSize().width, 161);
    auto generator = exactGenerator(asset);
    for (int k : {0, 17, facts.frameCount - 1}) {
        NSError error;
        const CGImageRef image = generator->copyCGImageAtTime(frameTime(facts, k), nullptr, &error);
        ASSERT_NE(image, nullptr) << error.localizedDescription;
        EXPECT_EQ(image->width(), 161u);
        EXPECT_EQ(image->height(), 91u);
        EXPECT_EQ(frameIndexFromPixels(image), k);
    }
}

// Files without pictures, or that are no movies at all: an error with a description, never a
// crash or a hang.
TEST(ImageGenerator, FilesWithoutPicturesAnswerAnError)
{
    struct Case {
        std::filesystem::path path;
        bool playable;
    };
    const std::vector<Case> cases = {
        {fixturePath(FixtureMovie::AudioOnly), true},   {fixturePath(FixtureMovie::CoverArt), true},
        {fixturePath(FixtureMovie::TextAsMov), false},  {fixturePath(FixtureMovie::Empty), false},
        {MediaTest::sandboxFile("missing.mov"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        const AVAssetRef asset = assetAt(c.path);
        EXPECT_EQ(asset->isPlayable(), c.playable);
        EXPECT_TRUE(asset->tracksWithMediaType(AVMediaTypeVideo).empty());
        EXPECT_EQ(asset->loadError().has_value(), !c.playable);
        EXPECT_FALSE(std::isnan(CMTimeGetSeconds(asset->duration()))) << "a duration is always a number";
        auto generator = exactGenerator(asset);
        for (const CMTime& time : {kCMTimeZero, CMTimeMake(1, 1)}) {
            NSError error;
            CMTime actual = CMTimeMake(42, 1);
            EXPECT_EQ(generator->copyCGImageAtTime(time, &actual, &error), nullptr);
            EXPECT_EQ(error.domain, AVFoundationErrorDomain);
            EXPECT_NE(error.code, 0);
            EXPECT_FALSE(error.localizedDescription.empty());
        }
        // The library form hands the generator's error on unchanged.
        NSError first, second;
        EXPECT_EQ(generator->copyCGImageAtTime(kCMTimeZero, nullptr, &first), nullptr);
        EXPECT_EQ(copyCGImageAtTime(*generator, kCMTimeZero, &second), nullptr);
        EXPECT_EQ(first.code, second.code);
        EXPECT_EQ(first.localizedDescription, second.localizedDescription);
    }
}

TEST(ImageGenerator, TruncatedMovieAnswersWhatCanBeDecoded)
{
    const FixtureFacts facts = fixtureFacts(FixtureMovie::Truncated);
    const AVAssetRef asset = fixtureAsset(FixtureMovie::Truncated);
    auto generator = exactGenerator(asset);
    EXPECT_EQ(indexAt(*generator, frameTime(facts, 5)), 5);
    // Past the readable half: the last picture that can be decoded, or an error; never a crash.
    int lastRead = 5;
    for (int k = 10; k < facts.frameCount; k += 10) {
        NSError error;
        const CGImageRef image = generator->copyCGImageAtTime(frameTime(facts, k), nullptr, &error);
        if (!image) {
            EXPECT_FALSE(error.localizedDescription.empty());
            continue;
        }
        const int index = frameIndexFromPixels(image);
        EXPECT_LE(index, k);
        lastRead = std::max(lastRead, index);
    }
    EXPECT_GT(lastRead, 5);
    // Going back still works.
    EXPECT_EQ(indexAt(*generator, frameTime(facts, 2)), 2);
}

TEST(ImageGenerator, InvalidTimesAnswerAnError)
{
    auto generator = exactGenerator(fixtureAsset(FixtureMovie::Index25));
    for (const CMTime& time : {kCMTimeInvalid, kCMTimeIndefinite}) {
        NSError error;
        EXPECT_EQ(generator->copyCGImageAtTime(time, nullptr, &error), nullptr);
        EXPECT_EQ(error.code, AVErrorNoImageAtTime);
    }
    EXPECT_EQ(indexAt(*generator, kCMTimeNegativeInfinity), 0);
}

TEST(Asset, ReadsDurationTracksAndRates)
{
    for (FixtureMovie movie : {FixtureMovie::Index25, FixtureMovie::Index2997}) {
        SCOPED_TRACE(fixtureName(movie));
        const FixtureFacts facts = fixtureFacts(movie);
        const AVAssetRef asset = fixtureAsset(movie);
        EXPECT_TRUE(asset->isPlayable());
        EXPECT_TRUE(asset->isReadable());
        EXPECT_FALSE(asset->loadError());
        const double expected = static_cast<double>(facts.frameCount) * facts.fpsDen / facts.fpsNum;
        EXPECT_NEAR(CMTimeGetSeconds(asset->duration()), expected, 0.05);
        const auto video = asset->tracksWithMediaType(AVMediaTypeVideo);
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(video[0].naturalSize().width, facts.width);
        EXPECT_EQ(video[0].naturalSize().height, facts.height);
        EXPECT_NEAR(video[0].nominalFrameRate(), static_cast<double>(facts.fpsNum) / facts.fpsDen, 1e-3);
        EXPECT_TRUE(CGAffineTransformIsIdentity(video[0].preferredTransform()));
        EXPECT_EQ(asset->tracksWithMediaType(AVMediaTypeAudio).size(), facts.hasAudio ? 1u : 0u);
        EXPECT_EQ(CMTimeCompare(video[0].timeRange().start, kCMTimeZero), 0);
    }
    const AVAssetRef cover = fixtureAsset(FixtureMovie::CoverArt);
    EXPECT_TRUE(cover->isPlayable()) << "its sound plays";
    EXPECT_EQ(cover->tracks().size(), 1u) << "the cover picture is no track";
}

TEST(Asset, PreferredTransformsOfRotatedMovies)
{
    struct Case {
        FixtureMovie movie;
        CGAffineTransform expected;
    };
    // Stored 320 × 240; each transform maps the stored picture into positive coordinates.
    const std::vector<Case> cases = {
        {FixtureMovie::Rotated90, CGAffineTransformMake(0, 1, -1, 0, 240, 0)},
        {FixtureMovie::Rotated180, CGAffineTransformMake(-1, 0, 0, -1, 320, 240)},
        {FixtureMovie::Rotated270, CGAffineTransformMake(0, -1, 1, 0, 0, 320)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fixtureName(c.movie));
        const auto video = fixtureAsset(c.movie)->tracksWithMediaType(AVMediaTypeVideo);
        ASSERT_EQ(video.size(), 1u);
        EXPECT_TRUE(CGAffineTransformEqualToTransform(video[0].preferredTransform(), c.expected))
            << video[0].preferredTransform().a << " " << video[0].preferredTransform().b << " "
            << video[0].preferredTransform().c << " " << video[0].preferredTransform().d << " "
            << video[0].preferredTransform().tx << " " << video[0].preferredTransform().ty;
    }
}

namespace {

// ffmpeg's timeline of a movie, the witness the asset follows: each video frame's time counted
// from the container's start, and the container's duration.
struct FfmpegTimeline {
    std::vector<double> frameTimes;
    double duration = 0;
};

FfmpegTimeline ffmpegTimeline(const std::filesystem::path& path)
{
    FfmpegTimeline timeline;
    double start = 0;
    for (const std::string& line : MediaTest::probeEntries(path, "format=start_time,duration", false)) {
        if (line.rfind("start_time=", 0) == 0)
            start = std::stod(line.substr(11));
        else if (line.rfind("duration=", 0) == 0)
            timeline.duration = std::stod(line.substr(9));
    }
    for (double t : MediaTest::framePresentationTimes(path))
        timeline.frameTimes.push_back(t - start);
    return timeline;
}

CMTime microseconds(double seconds)
{
    return CMTimeMake(std::llround(seconds * 1e6), 1000000);
}

} // namespace

// A video delayed by an empty edit behind its sound (edited and phone movies): the pictures keep
// their place on the movie's timeline in every container, as ffmpeg shows them, and the movie
// lasts from zero to the end of its sound.
TEST(ImageGenerator, DelayedVideoKeepsItsPlaceOnTheMovieTimeline)
{
    for (const char* extension : {"", "mov", "mkv", "ts"}) {
        SCOPED_TRACE(std::string("DelayedVideo.") + (*extension ? extension : "mp4"));
        const std::filesystem::path path = MediaTest::fixtureInContainer(FixtureMovie::DelayedVideo, extension);
        const FfmpegTimeline timeline = ffmpegTimeline(path);
        const FixtureFacts facts = fixtureFacts(FixtureMovie::DelayedVideo);
        ASSERT_EQ(timeline.frameTimes.size(), static_cast<std::size_t>(facts.frameCount));
        ASSERT_GE(timeline.frameTimes[0], kDelayedVideoMilliseconds / 1000.0 - 0.001) << "ffmpeg shows the delay";

        const AVAssetRef asset = assetAt(path);
        ASSERT_TRUE(asset->isPlayable());
        EXPECT_NEAR(CMTimeGetSeconds(asset->duration()), timeline.duration, 0.002);
        const auto video = asset->tracksWithMediaType(AVMediaTypeVideo);
        ASSERT_EQ(video.size(), 1u);
        EXPECT_NEAR(CMTimeGetSeconds(video[0].timeRange().start), timeline.frameTimes[0], 0.002);

        auto generator = exactGenerator(asset);
        // Matroska keeps whole milliseconds: land well inside each frame's interval.
        const double inside = 0.002;
        EXPECT_EQ(indexAt(*generator, kCMTimeZero), 0) << "before the first picture: the first";
        for (int k : {0, 1, 12, 25, 49}) {
            CMTime actual = kCMTimeInvalid;
            EXPECT_EQ(indexAt(*generator, microseconds(timeline.frameTimes[k] + inside), &actual), k);
            EXPECT_NEAR(CMTimeGetSeconds(actual), timeline.frameTimes[k], 0.002);
            if (k > 0) {
                EXPECT_EQ(indexAt(*generator, microseconds(timeline.frameTimes[k] - inside)), k - 1);
            }
        }
        // With the default tolerances, a time on a keyframe answers that keyframe.
        auto nearby = AVAssetImageGenerator::assetImageGeneratorWithAsset(asset);
        EXPECT_EQ(indexAt(*nearby, microseconds(timeline.frameTimes[0] + inside)), 0);
    }
}

// A movie with two video tracks is one movie: every generator (and the player) shows its first
// enabled video track, the one the asset marks so, never another one that FFmpeg ranks first.
TEST(ImageGenerator, OneVideoTrackForTheAssetAndItsPictures)
{
    const std::filesystem::path both = fixturePath(FixtureMovie::TwoVideoTracks);
    // The same movie with its first track disabled: the second is then the movie's video.
    const std::filesystem::path secondOnly = MediaTest::sandboxFile("second-enabled.mp4");
    MediaTest::runFFmpeg({"-i", both.string(), "-map", "0", "-c", "copy", "-disposition:v:0", "0", "-disposition:v:1",
                          "default", secondOnly.string()});
    struct Case {
        std::filesystem::path path;
        std::size_t width, height;
        bool indexed; // the first track draws frame indices
    };
    for (const Case& c : {Case{both, 160, 120, true}, Case{secondOnly, 320, 240, false}}) {
        SCOPED_TRACE(c.path.filename().string());
        const AVAssetRef asset = assetAt(c.path);
        const auto video = asset->tracksWithMediaType(AVMediaTypeVideo);
        ASSERT_EQ(video.size(), 2u) << "the asset lists the tracks as the file has them";
        const auto shown =
            std::find_if(video.begin(), video.end(), [](const AVAssetTrack& t) { return t.isEnabled(); });
        ASSERT_NE(shown, video.end());
        EXPECT_EQ(shown->naturalSize().width, static_cast<double>(c.width));
        EXPECT_EQ(shown->naturalSize().height, static_cast<double>(c.height));
        for (CGSize box : {CGSizeZero, CGSizeMake(80, 80)}) {
            auto generator = exactGenerator(asset, box);
            const CGImageRef image = MediaTest::imageAt(*generator, CMTimeMake(20, 25));
            ASSERT_NE(image, nullptr);
            const double scale = box.width > 0 ? 80.0 / static_cast<double>(c.width) : 1.0;
            EXPECT_EQ(image->width(), static_cast<std::size_t>(std::lround(static_cast<double>(c.width) * scale)));
            EXPECT_EQ(image->height(), static_cast<std::size_t>(std::lround(static_cast<double>(c.height) * scale)));
            if (c.indexed && box.width == 0) {
                EXPECT_EQ(frameIndexFromPixels(image), 20);
            }
        }
        const MediaTest::BatchAnswers batch = MediaTest::runBatch(*exactGenerator(asset), {CMTimeMake(30, 25)});
        ASSERT_TRUE(batch.complete);
        if (c.indexed) {
            EXPECT_EQ(batch.answers[0].second, 30);
        }
    }
}

// Every frame of an all-intra movie is a keyframe: with the default (infinite) tolerances the
// nearest keyframe to a frame's time is that frame itself, the first one at zero.
TEST(ImageGenerator, AllIntraMoviesAnswerTheFrameAtTheTimeWithDefaultTolerances)
{
    for (FixtureMovie movie : {FixtureMovie::AllIntraMJPEG, FixtureMovie::AllIntraProRes}) {
        SCOPED_TRACE(fixtureName(movie));
        const FixtureFacts facts = fixtureFacts(movie);
        const AVAssetRef asset = fixtureAsset(movie);
        auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(asset);
        for (int k : {0, 1, 2, 7, 19, 3, 0}) {
            CMTime actual = kCMTimeInvalid;
            EXPECT_EQ(indexAt(*generator, frameTime(facts, k), &actual), k);
            EXPECT_EQ(CMTimeCompare(actual, frameTime(facts, k)), 0) << CMTimeCopyDescription(actual);
        }
        EXPECT_EQ(indexAt(*exactGenerator(asset), frameTime(facts, 13)), 13);
    }
}

// Files whose headers give no duration (zero, or none at all) last as long as their streams'
// times say; no duration reaches a caller as an unknown number.
TEST(Asset, DurationsFallBackToTheTimesOfTheStreams)
{
    struct Case {
        FixtureMovie movie;
        double seconds; // the last frame's end
        double slack; // how much later the end may be
    };
    for (const Case& c :
         {Case{FixtureMovie::ZeroDurations, 2.0, 0.002}, Case{FixtureMovie::StreamedMatroska, 2.0, 0.002},
          Case{FixtureMovie::PictureAsMov, 0.04, 0.04}}) {
        SCOPED_TRACE(fixtureName(c.movie));
        const FixtureFacts facts = fixtureFacts(c.movie);
        const AVAssetRef asset = fixtureAsset(c.movie);
        ASSERT_TRUE(asset->isPlayable());
        const double seconds = CMTimeGetSeconds(asset->duration());
        ASSERT_FALSE(std::isnan(seconds));
        EXPECT_GE(seconds, c.seconds - 0.002);
        EXPECT_LE(seconds, c.seconds + c.slack);
        auto generator = exactGenerator(asset);
        const CGImageRef last = MediaTest::imageAt(*generator, asset->duration());
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->width(), static_cast<std::size_t>(facts.width));
        if (facts.frameCount > 1) {
            EXPECT_EQ(frameIndexFromPixels(last), facts.frameCount - 1);
            EXPECT_EQ(indexAt(*generator, frameTime(facts, 17)), 17);
        }
    }
}

// A file cut short, before it was opened or while it is open: an exact request for a time past
// what can still be decoded answers an error, never an older picture; earlier times still answer.
TEST(ImageGenerator, ExactRequestsPastWhatACutFileHoldsAnswerAnError)
{
    const FixtureFacts facts = fixtureFacts(FixtureMovie::Index25);
    struct Case {
        const char* name;
        bool cutWhileOpen;
    };
    for (const Case& c : {Case{"cut before opening", false}, Case{"cut while open", true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::path path = fixturePath(FixtureMovie::Truncated);
        if (c.cutWhileOpen) {
            // With plain PCM sound the file is large enough that its second half is far more
            // than the reader keeps buffered.
            path = MediaTest::sandboxFile("cut-while-open.mov");
            MediaTest::runFFmpeg({"-i", fixturePath(FixtureMovie::Index25).string(), "-map", "0", "-c:v", "copy",
                                  "-c:a", "pcm_s16le", path.string()});
        }
        const AVAssetRef asset = assetAt(path);
        auto generator = exactGenerator(asset);
        EXPECT_EQ(indexAt(*generator, frameTime(facts, 3)), 3);
        if (c.cutWhileOpen) {
            EXPECT_EQ(indexAt(*generator, frameTime(facts, 110)), 110) << "whole until now";
            std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
            // Back to the start, away from pictures already read before the cut (those are
            // still the right ones).
            EXPECT_EQ(indexAt(*generator, frameTime(facts, 5)), 5);
        }
        for (int k : {124, 100, 200, 110}) {
            SCOPED_TRACE(k);
            NSError error;
            CMTime actual = kCMTimeInvalid;
            const CGImageRef image = generator->copyCGImageAtTime(frameTime(facts, k), &actual, &error);
            EXPECT_EQ(image, nullptr) << "answered frame " << frameIndexFromPixels(image);
            EXPECT_EQ(error.code, AVErrorNoImageAtTime);
            EXPECT_FALSE(error.localizedDescription.empty());
        }
        EXPECT_EQ(indexAt(*generator, frameTime(facts, 10)), 10);
        EXPECT_EQ(indexAt(*generator, frameTime(facts, 2)), 2);
    }
}

// Only regular files are movies: a FIFO, a socket, a device or a folder named like a movie is
// refused at once with an error (a FIFO would block the opening for ever). A link to a movie is
// the movie.
TEST(Asset, OnlyRegularFilesAreOpened)
{
    const std::filesystem::path fifo = MediaTest::sandboxFile("fifo.mov");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path folder = MediaTest::sandboxFile("folder.mov");
    std::filesystem::create_directory(folder);
    const std::filesystem::path socketPath = MediaTest::sandboxFile("socket.mov");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::filesystem::path linkToFifo = MediaTest::sandboxFile("link-to-fifo.mov");
    std::filesystem::create_symlink(fifo, linkToFifo);
    const std::filesystem::path linkToMovie = MediaTest::sandboxFile("link-to-movie.mp4");
    std::filesystem::create_symlink(std::filesystem::absolute(fixturePath(FixtureMovie::Index25)), linkToMovie);

    for (const std::filesystem::path& path : {fifo, linkToFifo, folder, socketPath, std::filesystem::path("/dev/null"),
                                              std::filesystem::path("/dev/zero")}) {
        SCOPED_TRACE(path.string());
        const AVAssetRef asset = assetAt(path);
        // Loaded on a thread: a blocked opening fails the test instead of hanging it, and is
        // then released by a writer that comes and goes.
        std::atomic<bool> loaded{false};
        std::thread loader([&] {
            asset->isPlayable();
            loaded = true;
        });
        for (int i = 0; i < 100 && !loaded; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(loaded) << "the opening blocked";
        if (!loaded) {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        loader.join();
        EXPECT_FALSE(asset->isPlayable());
        ASSERT_TRUE(asset->loadError().has_value());
        EXPECT_EQ(asset->loadError()->domain, AVFoundationErrorDomain);
        EXPECT_NE(asset->loadError()->localizedDescription.find(path.string()), std::string::npos)
            << asset->loadError()->localizedDescription;
        NSError error;
        EXPECT_EQ(exactGenerator(asset)->copyCGImageAtTime(kCMTimeZero, nullptr, &error), nullptr);
        EXPECT_FALSE(error.localizedDescription.empty());
    }
    ::close(listener);
    EXPECT_EQ(indexAt(*exactGenerator(assetAt(linkToMovie)), frameTime(fixtureFacts(FixtureMovie::Index25), 7)), 7);
}
