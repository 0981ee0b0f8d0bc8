// The engine's reader and converter as the player uses them: frame by frame, at the shown shape.
#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/Engine/FrameConverter.h"
#include "Platform/AVFoundation/Engine/MediaProbe.h"
#include "Platform/AVFoundation/Engine/VideoFrameReader.h"
#include "tests/Picture/PictureTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

using namespace MediaEngine;
using namespace OrbelTest;

namespace {

struct Opened {
    std::unique_ptr<VideoFrameReader> reader;
    std::int64_t startTicks = 0;
    AVRational timeBase{1, 1};
};

Opened openReader(const std::filesystem::path& path)
{
    const AVAssetRef asset = MediaTest::assetAt(path);
    const ProbeResult& probe = asset->probe();
    NSError error;
    Opened opened;
    opened.reader = VideoFrameReader::open(path.string(), probe.videoStream, {}, &error);
    EXPECT_NE(opened.reader, nullptr) << error.localizedDescription;
    if (opened.reader) {
        opened.startTicks = probe.streams[static_cast<std::size_t>(probe.videoStream)].startTicks;
        opened.timeBase = opened.reader->stream()->time_base;
    }
    return opened;
}

// A time `quarters` quarters of a frame into frame `frame` of a 25 fps movie (Matroska's
// millisecond times stay inside the frame off its boundaries).
std::int64_t ticksInFrame(const Opened& opened, int frame, int quarters)
{
    return opened.startTicks + av_rescale_q(16 * frame + 4 * quarters, AVRational{1, 400}, opened.timeBase);
}

int indexOf(FrameConverter& converter, const AVFrame* frame)
{
    return frame ? frameIndexFromPixels(converter.convert(frame)) : -1;
}

std::vector<std::pair<std::string, std::filesystem::path>> variableRateCopies()
{
    std::vector<std::pair<std::string, std::filesystem::path>> all;
    for (const char* container : {"mp4", "mkv", "ts"})
        all.emplace_back(container, MediaTest::fixtureInContainer(FixtureMovie::VariableFrameRate, container));
    return all;
}

} // namespace

TEST(FrameReader, StepsForwardAndBackThroughEveryRealFrame)
{
    // At 25 and then 12 frames per second, one step is one frame: never two, never none.
    for (const auto& [container, path] : variableRateCopies()) {
        SCOPED_TRACE(container);
        Opened opened = openReader(path);
        ASSERT_NE(opened.reader, nullptr);
        VideoFrameReader& reader = *opened.reader;
        FrameConverter converter;
        NSError error;
        const AVFrame* frame = reader.exactFrame(opened.startTicks, &error);
        ASSERT_EQ(indexOf(converter, frame), 0) << error.localizedDescription;
        std::int64_t shown = reader.presentationTicks(frame);
        const int frames = fixtureFacts(FixtureMovie::VariableFrameRate).frameCount;
        for (int k = 1; k < frames; ++k) {
            frame = reader.frameAfter(shown, &error);
            ASSERT_EQ(indexOf(converter, frame), k) << error.localizedDescription;
            ASSERT_GT(reader.presentationTicks(frame), shown);
            shown = reader.presentationTicks(frame);
        }
        EXPECT_EQ(reader.frameAfter(shown, &error), nullptr) << "nothing after the last frame";
        EXPECT_TRUE(error.localizedDescription.empty()) << error.localizedDescription;
        // Back: the frame shown just before the one on screen.
        for (int k = frames - 2; k >= 0; --k) {
            frame = reader.exactFrame(shown - 1, &error);
            ASSERT_EQ(indexOf(converter, frame), k) << error.localizedDescription;
            shown = reader.presentationTicks(frame);
        }
        // Before the first frame, the first frame follows.
        EXPECT_EQ(indexOf(converter, reader.frameAfter(opened.startTicks - 1000, &error)), 0);
    }
}

TEST(FrameReader, FramesCarryThePixelAspectPlayersShow)
{
    // The container's aspect is set on every frame, so that the converter alone gives the shown
    // shape (what the player hands its view).
    for (const char* extension : {"", "mkv", "ts"}) {
        SCOPED_TRACE(extension);
        Opened opened = openReader(MediaTest::fixtureInContainer(FixtureMovie::Anamorphic, extension));
        ASSERT_NE(opened.reader, nullptr);
        NSError error;
        const AVFrame* frame = opened.reader->exactFrame(opened.startTicks, &error);
        ASSERT_NE(frame, nullptr) << error.localizedDescription;
        const PictureSize shown = FrameConverter::displaySize(frame);
        EXPECT_EQ(shown.width, 1024);
        EXPECT_EQ(shown.height, 576);
        FrameConverter converter;
        const CGImageRef picture = converter.convert(frame);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width(), 1024u);
        EXPECT_EQ(picture->height(), 576u);
        const CGImageRef turned = converter.convert(frame, PictureTurn{1, false});
        ASSERT_NE(turned, nullptr);
        EXPECT_EQ(turned->width(), 576u);
        EXPECT_EQ(turned->height(), 1024u);
        EXPECT_EQ(frameIndexFromPixels(turned, 90), 0);
    }
}

TEST(FrameReader, APromisedNextTimeSkipsMorePicturesAndABrokenPromiseStillAnswersExactly)
{
    // Index25 has unreferenced B-frames; Matroska's millisecond times are kept off its boundaries.
    for (const char* container : {"mp4", "ts"}) {
        SCOPED_TRACE(container);
        const auto path = MediaTest::fixtureInContainer(FixtureMovie::Index25, container);
        NSError error;
        // A quarter of a frame in, to stay inside it.
        const auto at = [](const Opened& opened, int k) { return ticksInFrame(opened, k, 1); };
        FrameConverter converter;

        // Kept promises: far more pictures left undecoded than without them, every answer exact.
        std::int64_t skipped[2] = {0, 0};
        for (int promised = 0; promised < 2; ++promised) {
            Opened opened = openReader(path);
            ASSERT_NE(opened.reader, nullptr);
            for (int k = 3; k < 120; k += 9) {
                const std::int64_t next = promised && k + 9 < 120 ? at(opened, k + 9) : INT64_MIN;
                ASSERT_EQ(indexOf(converter, opened.reader->exactFrame(at(opened, k), &error, next)), k);
            }
            skipped[promised] = opened.reader->statistics().framesSkipped;
        }
        EXPECT_GT(skipped[1], skipped[0]);

        // Broken promises: the frame that follows, and a time before the promised one.
        for (int after : {11, 13, 15}) {
            Opened opened = openReader(path);
            ASSERT_NE(opened.reader, nullptr);
            ASSERT_EQ(indexOf(converter, opened.reader->exactFrame(at(opened, 10), &error, at(opened, 30))), 10);
            if (after == 11)
                EXPECT_EQ(indexOf(converter, opened.reader->frameAfter(at(opened, 10), &error)), 11);
            else
                EXPECT_EQ(indexOf(converter, opened.reader->exactFrame(at(opened, after), &error)), after);
        }
    }
}

TEST(FrameReader, PlayingOnFromAnExactAnswerGivesEveryPictureInOrder)
{
    // A seek then play: the decoder still holds pictures after the answer (frame threads and
    // reordering keep several in flight), and playing on from there must give every picture in
    // order, near the start, in the middle, at the end and past it, in every container.
    const int frames = fixtureFacts(FixtureMovie::Index25).frameCount;
    for (const char* container : {"mp4", "mkv", "ts"}) {
        SCOPED_TRACE(container);
        const auto path = MediaTest::fixtureInContainer(FixtureMovie::Index25, container);
        FrameConverter converter;
        NSError error;
        struct Case {
            int frame;
            int quarter; // quarters of a frame after its start (Matroska's milliseconds stay inside)
        };
        for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 3}, Case{7, 1}, Case{50, 2}, Case{99, 1},
                             Case{frames - 2, 1}, Case{frames - 1, 1}, Case{frames - 1, 40}}) {
            SCOPED_TRACE(c.frame);
            Opened opened = openReader(path);
            ASSERT_NE(opened.reader, nullptr);
            VideoFrameReader& reader = *opened.reader;
            const std::int64_t ticks = ticksInFrame(opened, c.frame, c.quarter);
            const AVFrame* frame = reader.exactFrame(ticks, &error);
            ASSERT_EQ(indexOf(converter, frame), c.frame) << error.localizedDescription;
            // Asked again: the same picture.
            ASSERT_EQ(indexOf(converter, reader.exactFrame(ticks, &error)), c.frame);
            std::int64_t shown = reader.presentationTicks(frame);
            for (int k = c.frame + 1; k < std::min(frames, c.frame + 6); ++k) {
                frame = reader.frameAfter(shown, &error);
                ASSERT_EQ(indexOf(converter, frame), k) << error.localizedDescription;
                shown = reader.presentationTicks(frame);
            }
            if (c.frame >= frames - 2) {
                EXPECT_EQ(reader.frameAfter(shown, &error), nullptr) << "nothing after the last frame";
                EXPECT_TRUE(error.localizedDescription.empty()) << error.localizedDescription;
            }
        }
    }
}

TEST(FrameReader, AnAnswerAloneIsTheExactFrameAndDecodingBackPlaysOnFromIt)
{
    // Answered alone, the decoder is drained after the picture: the same frame as the usual
    // answer, in any order of requests; stepping on from it, with or without decoding back
    // first, gives every following frame. Streams it does not suit are answered the usual way.
    const int frames = fixtureFacts(FixtureMovie::Index25).frameCount;
    // HEVC with a pyramid of B-frames, some of them referred to.
    const std::filesystem::path hevc = MediaTest::sandboxFile("index25-hevc.mp4");
    MediaTest::runFFmpeg({"-i", MediaTest::fixtureInContainer(FixtureMovie::Index25, "mp4").string(), "-an", "-c:v",
                          "libx265", "-preset", "ultrafast", "-crf", "12", "-x265-params",
                          "log-level=error:keyint=50:min-keyint=50:bframes=4:b-adapt=0:b-pyramid=1", hevc.string()});
    // H.264 whose groups of pictures are open (pictures before each keyframe decoded after it)
    // and whose P-frames may refer to three pictures, B-frames among them.
    const std::filesystem::path openGroups = MediaTest::sandboxFile("index25-open.mkv");
    MediaTest::runFFmpeg({"-i", MediaTest::fixtureInContainer(FixtureMovie::Index25, "mp4").string(), "-an", "-c:v",
                          "libx264", "-crf", "12", "-x264-params",
                          "keyint=50:min-keyint=50:scenecut=0:bframes=3:b-adapt=0:open-gop=1:ref=3:b-pyramid=normal",
                          openGroups.string()});
    struct Movie {
        const char* name;
        std::filesystem::path path;
        int fewestAlone, mostAlone; // of the answers
    };
    const std::vector<Movie> movies = {
        {"mp4", MediaTest::fixtureInContainer(FixtureMovie::Index25, "mp4"), 10, 100},
        {"mkv", MediaTest::fixtureInContainer(FixtureMovie::Index25, "mkv"), 10, 100},
        {"hevc", hevc, 10, 100},
        // Only its first group starts with an IDR picture: the others are answered the usual way.
        {"h264 open groups", openGroups, 1, 8},
        {"ts", MediaTest::fixtureInContainer(FixtureMovie::Index25, "ts"), 0, 0}};
    for (const Movie& movie : movies) {
        SCOPED_TRACE(movie.name);
        Opened opened = openReader(movie.path);
        ASSERT_NE(opened.reader, nullptr);
        VideoFrameReader& reader = *opened.reader;
        FrameConverter converter;
        NSError error;
        const auto at = [&](int frame, int quarter) { return ticksInFrame(opened, frame, quarter); };
        int step = 0, answeredAlone = 0;
        for (const int k : {7, 3, 49, 50, 51, 52, 98, 0, 1, 2, 75, 74, frames - 1, frames - 2, 26, 25, 99, 102, 54}) {
            SCOPED_TRACE(k);
            const AVFrame* frame = reader.exactFrameAlone(at(k, 1), &error);
            ASSERT_EQ(indexOf(converter, frame), k) << error.localizedDescription;
            // Targets a few frames ahead of the reader are decoded on to, as usual.
            answeredAlone += reader.needsReposition() ? 1 : 0;
            std::int64_t shown = reader.presentationTicks(frame);
            // Every other answer is decoded back to before stepping on.
            if (++step % 2 == 0) {
                EXPECT_TRUE(reader.reposition([] { return false; }));
                EXPECT_FALSE(reader.needsReposition());
            }
            for (int next = k + 1; next < std::min(frames, k + 4); ++next) {
                frame = reader.frameAfter(shown, &error);
                ASSERT_EQ(indexOf(converter, frame), next) << error.localizedDescription;
                shown = reader.presentationTicks(frame);
            }
        }
        EXPECT_GE(answeredAlone, movie.fewestAlone);
        EXPECT_LE(answeredAlone, movie.mostAlone);
        // Past the end: the last frame.
        EXPECT_EQ(indexOf(converter, reader.exactFrameAlone(at(frames + 10, 0), &error)), frames - 1);
    }
}

TEST(FrameReader, DecodingBackStoppedPartOfTheWayIsTakenUpAgainOrLeftToTheNextRequest)
{
    const auto path = MediaTest::fixtureInContainer(FixtureMovie::Index25, "mp4");
    Opened opened = openReader(path);
    ASSERT_NE(opened.reader, nullptr);
    VideoFrameReader& reader = *opened.reader;
    const auto at = [&](int frame) { return ticksInFrame(opened, frame, 1); };
    FrameConverter converter;
    NSError error;

    const AVFrame* frame = reader.exactFrameAlone(at(90), &error);
    ASSERT_EQ(indexOf(converter, frame), 90) << error.localizedDescription;
    const std::int64_t shown = reader.presentationTicks(frame);
    int asked = 0;
    EXPECT_FALSE(reader.reposition([&] { return ++asked > 3; }));
    EXPECT_TRUE(reader.needsReposition());
    // The frame answered is still the one at hand: the cheapest frame near it.
    EXPECT_EQ(indexOf(converter, reader.cheapFrameNear(at(91), at(80), at(100), &error)), 90);
    EXPECT_TRUE(reader.reposition([] { return false; }));
    EXPECT_EQ(indexOf(converter, reader.frameAfter(shown, &error)), 91) << error.localizedDescription;

    frame = reader.exactFrameAlone(at(60), &error);
    ASSERT_EQ(indexOf(converter, frame), 60) << error.localizedDescription;
    const std::int64_t shownThen = reader.presentationTicks(frame);
    EXPECT_FALSE(reader.reposition([] { return true; }));
    EXPECT_EQ(indexOf(converter, reader.frameAfter(shownThen, &error)), 61);
    EXPECT_FALSE(reader.needsReposition());
}
