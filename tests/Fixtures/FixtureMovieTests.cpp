/*
 * Checks that the fixture movies really have the properties that fixtureFacts() states for them,
 * and that the frame index drawn in their pictures can be read back. A movie comes from
 * fixturePath(); its streams and frames are then examined with ffprobe through probeStreams(),
 * probeFrames() and countStreams(), or its pictures are decoded by decodeFrames() and handed to
 * the index reader. The reader answers -1 when it finds no index, and several tests want exactly
 * that: for a wrong turn, a spoilt drawing or a foreign picture. Other tests can build on the
 * fixtures because the facts are proved here.
 */
#include "tests/Support/FfmpegTools.h"
#include "tests/Support/Fixtures.h"
#include "tests/Support/FrameIndex.h"
#include "tests/Support/Process.h"
#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

using namespace OrbelTest;

namespace {

// The result becomes the last part of the test's name, so fixture names have to be unique and made
// of letters, digits and underscores.
std::string printName(const ::testing::TestParamInfo<FixtureMovie>& info)
{
    return fixtureName(info.param);
}

// A half turn is left out because it keeps width and height as they are.
bool turnsSideways(const FixtureFacts& facts)
{
    return facts.rotationDegrees == 90 || facts.rotationDegrees == 270;
}

// The picture size once shown: the stored size, swapped by a quarter turn.
std::pair<std::size_t, std::size_t> shownSize(const FixtureFacts& facts)
{
    // A movie stored as 320 by 240 and turned by 90 or 270 degrees is shown as 240 by 320.
    const auto width = static_cast<std::size_t>(facts.width);
    const auto height = static_cast<std::size_t>(facts.height);
    return turnsSideways(facts) ? std::pair{height, width} : std::pair{width, height};
}

// Reads the index on the assumption that the picture was turned clockwise by the given angle.
// Decoded rows have four bytes a pixel and no padding, hence the row length of width * 4. The at()
// throws for a frame that was not decoded, which is why callers assert the number of frames first.
int readIndex(const DecodedFrames& decoded, std::size_t frame, int clockwiseDegrees)
{
    return frameIndexFromPixels(decoded.frames.at(frame).data(), decoded.width, decoded.height, decoded.width * 4,
                                clockwiseDegrees);
}

// Binary mode keeps every byte as it is, which matters because movie files are searched with this
// too. A file that cannot be opened gives an empty string.
std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(FixtureMovies, EachIsCachedInTheBuildTreeUnderItsRecipeKey)
{
    std::set<std::filesystem::path> seen;
    for (const auto movie : allFixtureMovies) {
        SCOPED_TRACE(fixtureName(movie));
        const auto path = fixturePath(movie);
        EXPECT_EQ(path.parent_path(), fixtureCacheDirectory());
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix. The dash belongs to it: without it, Index25 would also accept a name that
        // starts with Index25FastStart.
        EXPECT_EQ(path.filename().string().rfind(fixtureName(movie) + "-", 0), 0u) << path;
        EXPECT_TRUE(std::filesystem::is_regular_file(path));
        EXPECT_EQ(fixturePath(movie), path) << "a second request must reuse the cached file";
        // The second member is false when the set already held the path, so two movies with one
        // file would show up here.
        EXPECT_TRUE(seen.insert(path).second) << "two fixtures share " << path;
        if (movie == FixtureMovie::Empty)
            EXPECT_EQ(std::filesystem::file_size(path), 0u);
        else
            EXPECT_GT(std::filesystem::file_size(path), 0u);
    }
    EXPECT_EQ(fixturePath(FixtureMovie::AudioOnly).extension(), ".m4a");
    EXPECT_EQ(fixturePath(FixtureMovie::TextAsMov).extension(), ".mov");
    EXPECT_EQ(fixturePath(FixtureMovie::Empty).extension(), ".mov");
}

// The movies with a video track whose every frame shows its index.
class IndexedMovie : public ::testing::TestWithParam<FixtureMovie> {};

INSTANTIATE_TEST_SUITE_P(Fixtures, IndexedMovie,
                         ::testing::Values(FixtureMovie::Index25, FixtureMovie::Index2997, FixtureMovie::Rotated90,
                                           FixtureMovie::Rotated180, FixtureMovie::Rotated270, FixtureMovie::OddSize),
                         printName);

// Compares what ffprobe reports with the facts, mostly as text, since probeStreams() returns its
// values as strings.
TEST_P(IndexedMovie, StreamsAreWhatTheFactsPromise)
{
    const auto facts = fixtureFacts(GetParam());
    const auto path = fixturePath(GetParam());
    // nb_read_frames is counted by reading the stream to its end, unlike nb_frames, which repeats
    // the number in the header. The last argument goes with that count.
    const auto video = probeStreams(path, "v:0",
                                    "stream=codec_name,width,height,r_frame_rate,has_b_frames,nb_read_frames"
                                    ":stream_side_data=rotation",
                                    true);
    ASSERT_TRUE(video.has_value());
    // A property that ffprobe did not report turns into "(none)", so the comparison fails with a
    // readable message instead of an exception from at().
    auto value = [&](const char* key) { return video->count(key) ? video->at(key) : std::string("(none)"); };
    EXPECT_EQ(value("codec_name"), "h264");
    EXPECT_EQ(value("width"), std::to_string(facts.width));
    EXPECT_EQ(value("height"), std::to_string(facts.height));
    // ffprobe writes the rate as a reduced fraction, 25/1 for instance, so the facts have to hold
    // it in the same form.
    EXPECT_EQ(value("r_frame_rate"), std::to_string(facts.fpsNum) + "/" + std::to_string(facts.fpsDen));
    EXPECT_EQ(value("nb_read_frames"), std::to_string(facts.frameCount));
    EXPECT_GT(std::stoi(value("has_b_frames")), 0) << "the decoder must hold frames back for B-frames";

    // The display matrix counts counter-clockwise; the facts count the turn seen, clockwise.
    if (facts.rotationDegrees == 0) {
        // An unturned movie must carry no rotation entry at all; an entry of zero would fail too.
        EXPECT_EQ(video->count("rotation"), 0u);
    } else {
        ASSERT_EQ(video->count("rotation"), 1u);
        const int counterClockwise = static_cast<int>(std::lround(std::stod(video->at("rotation"))));
        // Both sides are brought into 0 to 359. For a clockwise turn of 90, ffprobe gives -90: the
        // remainder stays -90 in C++, adding 360 makes 270, and the right side is 360 - 90 = 270.
        EXPECT_EQ(((counterClockwise % 360) + 360) % 360, (360 - facts.rotationDegrees) % 360);
    }

    EXPECT_EQ(countStreams(path, "v"), 1);
    EXPECT_EQ(countStreams(path, "a"), facts.hasAudio ? 1 : 0);
    if (facts.hasAudio) {
        const auto audio = probeStreams(path, "a:0", "stream=codec_name,sample_rate");
        ASSERT_TRUE(audio.has_value());
        EXPECT_EQ(audio->at("codec_name"), "aac");
        EXPECT_EQ(audio->at("sample_rate"), "48000");
    }
}

// Seeking and frame reordering are worth testing only on movies with this structure, so the place
// of each keyframe is checked exactly and the B-frames by their number.
TEST_P(IndexedMovie, KeyframesComeEveryGopWithBFramesBetween)
{
    const auto facts = fixtureFacts(GetParam());
    const auto frames = probeFrames(fixturePath(GetParam()));
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(facts.frameCount));
    std::vector<int> keyframes;
    int bFrames = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].keyFrame)
            keyframes.push_back(static_cast<int>(i));
        bFrames += frames[i].pictureType == 'B' ? 1 : 0;
    }
    // With a gopLength of 25, a movie of 60 frames would have keyframes at 0, 25 and 50.
    std::vector<int> expected;
    for (int i = 0; i < facts.frameCount; i += facts.gopLength)
        expected.push_back(i);
    EXPECT_EQ(keyframes, expected);
    // Three B-frames to each reference make about three quarters of the frames. Asking for more
    // than half leaves room for the keyframes and the ends of the groups.
    EXPECT_GT(bFrames, facts.frameCount / 2) << "three B-frames between references";
}

// Decodes the whole movie small and reads each picture twice: once with the turn given, once with
// the reader finding the turn by itself.
TEST_P(IndexedMovie, EveryFrameShowsItsIndexAtAQuarterOfItsSize)
{
    const auto facts = fixtureFacts(GetParam());
    const auto [width, height] = shownSize(facts);
    DecodeRequest request;
    // The division drops the remainder, 161 / 4 = 40 for example, so the filter below is built
    // from these same numbers and the requested size cannot differ from the scaled one.
    request.width = width / 4;
    request.height = height / 4;
    request.filter = "scale=" + std::to_string(request.width) + ":" + std::to_string(request.height);
    const auto decoded = decodeFrames(fixturePath(GetParam()), request);
    ASSERT_EQ(decoded.frames.size(), static_cast<std::size_t>(facts.frameCount)) << decoded.error;
    for (std::size_t i = 0; i < decoded.frames.size(); ++i) {
        // An ASSERT, so that a movie with a shifted index stops at the first wrong frame instead
        // of reporting every one after it.
        ASSERT_EQ(readIndex(decoded, i, facts.rotationDegrees), static_cast<int>(i));
        const auto reading =
            frameIndexInAnyOrientation(decoded.frames[i].data(), decoded.width, decoded.height, decoded.width * 4);
        ASSERT_EQ(reading.frameIndex, static_cast<int>(i));
        ASSERT_EQ(reading.clockwiseDegrees, facts.rotationDegrees);
    }
}

// Decodes single frames at full size in both orientations. The stored picture has to read upright,
// and the shown one at the movie's own turn and at no other.
TEST_P(IndexedMovie, FirstMiddleAndLastFramesReadAsStoredAndAsShown)
{
    const auto facts = fixtureFacts(GetParam());
    const auto path = fixturePath(GetParam());
    const auto [shownWidth, shownHeight] = shownSize(facts);
    // A movie of 125 frames is checked at 0, 62 and 124. The last frame shows whether the decoder
    // gives up the pictures it held back at the end.
    for (const int frame : {0, facts.frameCount / 2, facts.frameCount - 1}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        DecodeRequest stored;
        stored.onlyFrame = frame;
        // Keeps the decoder from applying the display matrix, so the picture has the stored size
        // and its index reads with no turn.
        stored.honourRotation = false;
        stored.width = static_cast<std::size_t>(facts.width);
        stored.height = static_cast<std::size_t>(facts.height);
        const auto asStored = decodeFrames(path, stored);
        ASSERT_EQ(asStored.frames.size(), 1u) << asStored.error;
        // The list holds just the one requested frame, at position 0, while the number drawn in it
        // is still its place in the movie.
        EXPECT_EQ(readIndex(asStored, 0, 0), frame);

        DecodeRequest shown = stored;
        shown.honourRotation = true;
        shown.width = shownWidth;
        shown.height = shownHeight;
        const auto asShown = decodeFrames(path, shown);
        ASSERT_EQ(asShown.frames.size(), 1u) << asShown.error;
        // The three wrong turns must give -1 and not some other number, because
        // frameIndexInAnyOrientation() can tell the turn only if a single one fits.
        for (const int turn : {0, 90, 180, 270})
            EXPECT_EQ(readIndex(asShown, 0, turn), turn == facts.rotationDegrees ? frame : -1) << turn << " degrees";
    }
}

// Index25's frame 77 (1001101 in binary) after what a media engine may do to a picture.
struct Conversion {
    const char* name;
    // An ffmpeg filter, applied to the picture before it is read; empty for none.
    const char* filter;
    // The size that leaves the filter, so it has to change together with it: scale=80:60 needs 80
    // and 60 here.
    std::size_t width;
    std::size_t height;
    // The index to be read, or -1 where the change must make the picture unreadable.
    int expected;
};

void PrintTo(const Conversion& conversion, std::ostream* out)
{
    *out << conversion.name;
}

class IndexedFrameConversion : public ::testing::TestWithParam<Conversion> {};

// The index is drawn as a grid of 8 by 6 black and white cells with one white corner, at the top
// left. Each cell is 40 pixels wide and high at 320 by 240, and still 4 at 32 by 24, so scaling
// and a light blur leave its middle usable. Mirroring moves the white corner to the right, a
// negative makes three corners white, and 40 black rows above and below shift the cells off the
// grid.
INSTANTIATE_TEST_SUITE_P(Fixtures, IndexedFrameConversion,
                         ::testing::Values(Conversion{"Unchanged", "", 320, 240, 77},
                                           Conversion{"QuarterBicubic", "scale=80:60", 80, 60, 77},
                                           Conversion{"QuarterBilinear", "scale=80:60:flags=bilinear", 80, 60, 77},
                                           Conversion{"QuarterArea", "scale=80:60:flags=area", 80, 60, 77},
                                           Conversion{"TinyThumbnail", "scale=32:24", 32, 24, 77},
                                           Conversion{"AspectChanged", "scale=200:200", 200, 200, 77},
                                           Conversion{"Enlarged", "scale=1000:750", 1000, 750, 77},
                                           Conversion{"LimitedRangeReadAsFull", "scale=in_range=full", 320, 240, 77},
                                           Conversion{"SoftenedBlur", "boxblur=4", 320, 240, 77},
                                           Conversion{"Mirrored", "hflip", 320, 240, -1},
                                           Conversion{"Negative", "negate", 320, 240, -1},
                                           Conversion{"Letterboxed", "pad=320:320:0:40", 320, 320, -1}),
                         [](const ::testing::TestParamInfo<Conversion>& info) { return std::string(info.param.name); });

// Reads with no turn, so a picture that would fit another orientation does not count.
TEST_P(IndexedFrameConversion, ReadsOnlyWhileTheDrawingSurvives)
{
    DecodeRequest request;
    request.onlyFrame = 77;
    request.filter = GetParam().filter;
    request.width = GetParam().width;
    request.height = GetParam().height;
    const auto decoded = decodeFrames(fixturePath(FixtureMovie::Index25), request);
    ASSERT_EQ(decoded.frames.size(), 1u) << decoded.error;
    EXPECT_EQ(readIndex(decoded, 0, 0), GetParam().expected);
}

// Pictures that hold no index must not produce one.
struct Stranger {
    const char* name;
    // The description of a picture that ffmpeg's lavfi input generates itself, without an input
    // file.
    const char* source;
};

void PrintTo(const Stranger& stranger, std::ostream* out)
{
    *out << stranger.name;
}

class PictureWithoutIndex : public ::testing::TestWithParam<Stranger> {};

// All are 320 by 240, the size of a readable picture, so the content alone has to cause the
// refusal. The checkerboard's squares are 20 pixels wide, which puts two white and two black ones
// into every 40 pixel cell of the index grid.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, PictureWithoutIndex,
    ::testing::Values(Stranger{"Black", "color=c=black:s=320x240:d=1"},
                      Stranger{"White", "color=c=white:s=320x240:d=1"},
                      Stranger{"TestPattern", "testsrc2=s=320x240:d=1"},
                      Stranger{"Checkerboard",
                               "nullsrc=s=320x240:d=1,geq=lum='255*mod(floor(X/20)+floor(Y/20),2)':cb=128:cr=128"},
                      Stranger{"Noise", "color=c=gray:s=320x240:d=1,noise=alls=100:allf=u"}),
    [](const ::testing::TestParamInfo<Stranger>& info) { return std::string(info.param.name); });

TEST_P(PictureWithoutIndex, ReadsAsNoIndexInAnyTurn)
{
    // Made as a one-frame movie in the sandbox, then decoded like the fixtures.
    const auto movie = sandboxDirectory() / "stranger.mkv";
    // FFV1 is lossless, so the reader gets the picture as it was generated, without compression
    // blurring it. One frame is taken from the source's one second, and -nostdin keeps ffmpeg from
    // waiting for or swallowing the test's input.
    const auto made = runProcess({ffmpegExecutable().string(), "-hide_banner", "-nostdin", "-v", "error", "-y", "-f",
                                  "lavfi", "-i", GetParam().source, "-frames:v", "1", "-c:v", "ffv1", movie.string()});
    ASSERT_TRUE(made.succeeded()) << made.standardError;
    DecodeRequest request;
    // No filter is set, so this must be the size that each source asks for with s=320x240.
    request.width = 320;
    request.height = 240;
    const auto decoded = decodeFrames(movie, request);
    ASSERT_EQ(decoded.frames.size(), 1u) << decoded.error;
    for (const int turn : {0, 90, 180, 270})
        EXPECT_EQ(readIndex(decoded, 0, turn), -1) << turn;
    // Searching all turns must come to the same answer as the four single readings above.
    EXPECT_EQ(frameIndexInAnyOrientation(decoded.frames[0].data(), 320, 240, 320 * 4).frameIndex, -1);
}

TEST(NonVideoFixtures, AudioOnlyHasOneAacTrackAndNoVideo)
{
    const auto path = fixturePath(FixtureMovie::AudioOnly);
    EXPECT_EQ(countStreams(path, "v"), 0);
    EXPECT_EQ(countStreams(path, "a"), 1);
    const auto audio = probeStreams(path, "a:0", "stream=codec_name,sample_rate,duration");
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ(audio->at("codec_name"), "aac");
    // AAC codes sound in blocks of 1024 samples, about 21 ms at 48000 a second, so the length need
    // not be exactly three seconds.
    EXPECT_NEAR(std::stod(audio->at("duration")), 3.0, 0.1);
    EXPECT_TRUE(fixtureFacts(FixtureMovie::AudioOnly).hasAudio);
    EXPECT_EQ(fixtureFacts(FixtureMovie::AudioOnly).frameCount, 0);
}

// ffprobe lists the cover as a video stream, so counting streams cannot tell it from a movie
// track; the attached_pic flag does.
TEST(NonVideoFixtures, CoverArtIsAnAttachedPictureBesideTheAudio)
{
    const auto path = fixturePath(FixtureMovie::CoverArt);
    EXPECT_EQ(countStreams(path, "a"), 1);
    ASSERT_EQ(countStreams(path, "v"), 1);
    const auto picture = probeStreams(path, "v:0", "stream=codec_name,width,height:stream_disposition=attached_pic");
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->at("codec_name"), "png");
    EXPECT_EQ(picture->at("width"), "64");
    EXPECT_EQ(picture->at("height"), "64");
    // ffprobe puts DISPOSITION: before the names of these flags, so the key differs from the name
    // in the request.
    EXPECT_EQ(picture->at("DISPOSITION:attached_pic"), "1");
    EXPECT_EQ(fixtureFacts(FixtureMovie::CoverArt).frameCount, 0) << "a cover is no movie track";
}

// A file whose header promises more than its data holds: it opens normally, and reading runs out
// part of the way through.
TEST(NonVideoFixtures, TruncatedOpensButHoldsOnlyAboutHalfItsFrames)
{
    const auto path = fixturePath(FixtureMovie::Truncated);
    const auto whole = std::filesystem::file_size(fixturePath(FixtureMovie::Index25));
    const auto size = std::filesystem::file_size(path);
    // The size may be off by 2 percent of the whole file: for a whole of 100000 bytes, 48000 to
    // 52000 would pass.
    EXPECT_NEAR(static_cast<double>(size), whole / 2.0, whole * 0.02) << "moving the header first keeps the size";

    const auto video = probeStreams(path, "v:0", "stream=nb_frames,nb_read_frames", true);
    ASSERT_TRUE(video.has_value()) << "the header comes first, so the cut file still opens";
    EXPECT_EQ(video->at("nb_frames"), "125") << "the header still claims every frame";
    // Counted by reading, so this number shows what is really there, while nb_frames above comes
    // from the header.
    const int readable = std::stoi(video->at("nb_read_frames"));
    // Half of 125 would be about 62, but frames differ much in size, so half the bytes need not
    // hold half the frames. The limits are wide for that reason.
    EXPECT_GT(readable, 20);
    EXPECT_LT(readable, 110);
}

TEST(NonVideoFixtures, TextAndEmptyFilesAreNoMovies)
{
    const auto text = fixturePath(FixtureMovie::TextAsMov);
    EXPECT_NE(fileText(text).find("plain text"), std::string::npos);
    // -1 means that the file could not be probed at all; a readable file without such a stream
    // gives 0, as the video count of AudioOnly does.
    EXPECT_EQ(countStreams(text, "v"), -1) << "ffprobe must refuse it";

    const auto empty = fixturePath(FixtureMovie::Empty);
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
    EXPECT_EQ(countStreams(empty, "v"), -1);

    for (const auto movie : {FixtureMovie::TextAsMov, FixtureMovie::Empty}) {
        const auto facts = fixtureFacts(movie);
        EXPECT_EQ(facts.frameCount, 0);
        EXPECT_FALSE(facts.hasAudio);
    }
}

// The movies from the world are what their recipes promise, as ffprobe reads them: the oddity
// each one carries is really in the file.
TEST(TroubleFixtures, EachCarriesItsOddity)
{
    // A value that is absent or "N/A" becomes NaN. NaN fails EXPECT_EQ, EXPECT_NEAR and EXPECT_GT
    // alike, so a missing number cannot pass for a right one, and a duration of zero stays
    // distinct from none.
    const auto number = [](const std::map<std::string, std::string>& entries, const std::string& key) {
        const auto found = entries.find(key);
        return found == entries.end() || found->second == "N/A" ? std::nan("") : std::stod(found->second);
    };
    for (const FixtureMovie movie : troubleFixtureMovies) {
        SCOPED_TRACE(fixtureName(movie));
        const auto path = fixturePath(movie);
        const FixtureFacts facts = fixtureFacts(movie);
        // These checks hold for every movie in the list; the switch below adds the one that is
        // special to each.
        const auto video =
            probeStreams(path, "v:0", "stream=codec_name,width,height,start_time,duration,nb_read_frames", true);
        ASSERT_TRUE(video.has_value());
        EXPECT_EQ(std::stoi(video->at("width")), facts.width);
        EXPECT_EQ(std::stoi(video->at("height")), facts.height);
        EXPECT_EQ(std::stoi(video->at("nb_read_frames")), facts.frameCount);
        EXPECT_EQ(countStreams(path, "a"), facts.hasAudio ? 1 : 0);
        switch (movie) {
        case FixtureMovie::TwoVideoTracks: {
            ASSERT_EQ(countStreams(path, "v"), 2);
            const auto first = probeStreams(path, "v:0", "stream=bit_rate:stream_disposition=default");
            const auto second = probeStreams(path, "v:1", "stream=width,bit_rate:stream_disposition=default");
            ASSERT_TRUE(first && second);
            // Both tracks carry the default flag, so the flag cannot settle which one a player
            // takes, and the bit rate becomes the difference that counts.
            EXPECT_EQ(first->at("DISPOSITION:default"), "1");
            EXPECT_EQ(second->at("DISPOSITION:default"), "1");
            EXPECT_EQ(second->at("width"), "320");
            EXPECT_GT(number(*second, "bit_rate"), number(*first, "bit_rate")) << "FFmpeg's pick is the second";
            break;
        }
        case FixtureMovie::DelayedVideo: {
            // The constant is in milliseconds and ffprobe answers in seconds.
            EXPECT_NEAR(number(*video, "start_time"), kDelayedVideoMilliseconds / 1000.0, 1e-6);
            const auto audio = probeStreams(path, "a:0", "stream=start_time,duration");
            ASSERT_TRUE(audio.has_value());
            EXPECT_EQ(number(*audio, "start_time"), 0.0);
            EXPECT_NEAR(number(*audio, "duration"), kDelayedVideoSoundMilliseconds / 1000.0, 0.03);
            // The delay is an edit list whose first entry is empty (media time -1).
            const std::string bytes = fileText(path);
            const auto elst = bytes.find("elst");
            ASSERT_NE(elst, std::string::npos);
            // Counted from the "e" of elst: 4 bytes of name, 4 of version and flags, 4 for the
            // number of entries and 4 for the first entry's duration, so its media time starts at
            // 16. That is the layout of version 0, where -1 is four bytes of ff.
            EXPECT_EQ(bytes.substr(elst + 16, 4), std::string(4, '\xff'));
            break;
        }
        case FixtureMovie::AllIntraMJPEG:
        case FixtureMovie::AllIntraProRes: {
            EXPECT_EQ(video->at("codec_name"), movie == FixtureMovie::AllIntraMJPEG ? "mjpeg" : "prores");
            const auto frames = probeFrames(path);
            // The number is asserted first, because an empty list would pass the loop below
            // without checking anything.
            ASSERT_EQ(frames.size(), static_cast<std::size_t>(facts.frameCount));
            for (const ProbedFrame& frame : frames)
                EXPECT_TRUE(frame.keyFrame);
            break;
        }
        case FixtureMovie::OutOfRangeColour: {
            EXPECT_EQ(video->at("codec_name"), "mpeg2video");
            // The sequence display extension (start code 00 00 01 B5, identifier 2) with the colour
            // description flag, then primaries 129, transfer 243 and matrix 200.
            const std::string bytes = fileText(path);
            // In hexadecimal the three labels are 129 = 81, 243 = f3 and 200 = c8, stored one byte
            // each and next to each other.
            const std::string labels = {'\x81', '\xf3', '\xc8'};
            // The length has to be given, since the pattern begins with a zero byte and would
            // otherwise end there as an empty string. Other extensions share this start code, so
            // the labels are searched for from the first one onwards and not at a fixed distance.
            const auto extension = bytes.find(std::string("\x00\x00\x01\xb5", 4));
            ASSERT_NE(extension, std::string::npos);
            EXPECT_NE(bytes.find(labels, extension), std::string::npos);
            break;
        }
        // The frames are there, as the count above showed, yet track and file both state a length
        // of zero. A length left out would be NaN and fail.
        case FixtureMovie::ZeroDurations: {
            EXPECT_EQ(number(*video, "duration"), 0.0);
            const auto format = probeStreams(path, "v:0", "format=duration");
            ASSERT_TRUE(format.has_value());
            EXPECT_EQ(number(*format, "duration"), 0.0);
            break;
        }
        // Here the missing length is itself the oddity, so this is the one case that wants NaN.
        case FixtureMovie::StreamedMatroska: EXPECT_TRUE(std::isnan(number(*video, "duration"))); break;
        // ffprobe calls a JPEG picture mjpeg, so content and file extension contradict each other,
        // which is the point of this fixture.
        case FixtureMovie::PictureAsMov:
            EXPECT_EQ(video->at("codec_name"), "mjpeg");
            EXPECT_EQ(path.extension(), ".mov");
            break;
        // A movie added to troubleFixtureMovies fails here until it gets a case of its own.
        default: ADD_FAILURE() << "no check for this movie";
        }
    }
}
